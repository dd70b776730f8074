// veskadel-cli: converts a TreeNav data file to the HTML navigation page without the
// window, for scripts and site builds.
#include "cli_options.h"
#include "file_io.h"

#include <clocale>
#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // A closed pipe on standard output becomes a write failure, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    tarvanel::RemoveTemporaryFilesOn(tarvanel::Interruptions::Terminal);
    return tarvanel::cli::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                              std::cerr);
}
