// veskadel-cli: converts a TreeNav data file to the HTML navigation page without the
// window, for scripts and site builds.
#include "cli_commands.h"
#include "messages.h"
#include "process_io.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>

namespace {

// The program's text on standard output or error, through the platform's file layer,
// which gives a console the text in its own code page. Remembers a write that failed.
class TextStream : public std::streambuf {
  public:
    explicit TextStream(int fd) : fd_(fd) {}
    ~TextStream() override { sync(); }
    // The errno of the first write that failed; 0 when none did.
    int failure() const { return failure_; }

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
        if (!pending_.empty() && !tarvanel::WriteText(fd_, pending_) && failure_ == 0) {
            failure_ = errno != 0 ? errno : EIO;
        }
        pending_.clear();
        return 0;
    }

  private:
    const int fd_;
    std::string pending_;
    int failure_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    tarvanel::UseBinaryStandardStreams();
    tarvanel::EndQuietlyWhenTheReaderGoes();
    tarvanel::RemoveTemporaryFilesOn(tarvanel::Interruptions::Terminal);
    TextStream errors(2);
    std::ostream err(&errors);
    TextStream output(1);
    std::ostream out(&output);
    const auto arguments = tarvanel::CommandLineArguments(argc, argv);
    if (!arguments) {
        err << "veskadel-cli: " << tarvanel::Text(tarvanel::Msg::CliNotUnicode) << '\n'
            << tarvanel::Text(tarvanel::Msg::CliTryHelp) << '\n';
        err.flush();
        return 2;
    }
    const int code = tarvanel::cli::Run(*arguments, out, err);
    // Output that could not be written is a failure, even of --help, as for any tool
    // whose output is its work; a reader that went away ends it quietly.
    out.flush();
    if (output.failure() == EPIPE) {
        return tarvanel::kReaderGoneExitCode;
    }
    if (output.failure() != 0) {
        err << "veskadel-cli: "
            << tarvanel::Text(tarvanel::Msg::CliWriteError, {std::strerror(output.failure())})
            << "\n";
        err.flush();
        return 1;
    }
    err.flush();
    return code;
}
