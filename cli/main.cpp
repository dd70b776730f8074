// veskadel-cli: converts a TreeNav data file to the HTML navigation page without the
// window, for scripts and site builds.
#include "cli_options.h"
#include "process_io.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

namespace {

// Standard error through the platform's file layer, which gives a console the text in
// its own code page.
class ErrorStream : public std::streambuf {
  public:
    ~ErrorStream() override { sync(); }

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            pending_ += traits_type::to_char_type(c);
        }
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        pending_.append(text, static_cast<std::size_t>(size));
        return size;
    }
    int sync() override {
        tarvanel::WriteText(2, pending_);
        pending_.clear();
        return 0;
    }

  private:
    std::string pending_;
};

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    tarvanel::UseBinaryStandardStreams();
    tarvanel::EndQuietlyWhenTheReaderGoes();
    tarvanel::RemoveTemporaryFilesOn(tarvanel::Interruptions::Terminal);
    ErrorStream errors;
    std::ostream err(&errors);
    const auto arguments = tarvanel::CommandLineArguments(argc, argv);
    if (!arguments) {
        err << "veskadel-cli: an argument holds a character that is not Unicode\n"
            << "Try 'veskadel-cli --help'.\n";
        err.flush();
        return 2;
    }
    const int code = tarvanel::cli::Run(*arguments, std::cout, err);
    // Output that could not be written is a failure, even of --help, as for any tool
    // whose output is its work; a reader that went away ends it quietly.
    std::cout.flush();
    if (!std::cout && errno == EPIPE) {
        return tarvanel::kReaderGoneExitCode;
    }
    if (!std::cout) {
        err << "veskadel-cli: write error: " << std::strerror(errno) << "\n";
        err.flush();
        return 1;
    }
    err.flush();
    return code;
}
