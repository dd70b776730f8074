// veskadel-cli: converts a TreeNav data file to the HTML navigation page without the
// window, for scripts and site builds.
#include "cli_options.h"
#include "file_io.h"

#include <clocale>
#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // A reader that goes away, as head does, ends the converter quietly, as it ends
    // cat, even when the caller had the signal ignored.
    std::signal(SIGPIPE, SIG_DFL);
    tarvanel::RemoveTemporaryFilesOn(tarvanel::Interruptions::Terminal);
    return tarvanel::cli::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                              std::cerr);
}
