#include "cli_options.h"

#include "data_check.h"
#include "file_error.h"
#include "file_io.h"
#include "page_builder.h"
#include "settings_file.h"

#include <algorithm>
#include <new>

namespace tarvanel::cli {
namespace {

constexpr const char* kUsage =
    "Usage: veskadel-cli [--target FRAME] [--header FILE] [--footer FILE] DATAFILE OUTPUTFILE\n"
    "       veskadel-cli --check DATAFILE...\n"
    "\n"
    "Writes the HTML navigation page for a TreeNav data file.\n"
    "\n"
    "  --target FRAME  give every link the target frame FRAME (may be empty)\n"
    "  --header FILE   take the page header from the lines of FILE\n"
    "  --footer FILE   take the page footer from the lines of FILE\n"
    "  --check         report the lines of each data file that the page would render badly\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Header and footer default to those kept in veskadel.ini by the window.\n"
    "A DATAFILE of - reads standard input; an OUTPUTFILE of - writes standard output.\n";

} // namespace

std::optional<Options> Parse(const std::vector<std::string>& args, std::ostream& err) {
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg == "-" || arg.rfind("--", 0) != 0) {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        auto value = [&]() -> std::optional<std::string> {
            if (equals != std::string::npos) {
                return arg.substr(equals + 1);
            }
            if (i + 1 < args.size()) {
                return args[++i];
            }
            err << "veskadel-cli: option " << name << " needs a value\n";
            return std::nullopt;
        };
        if (name == "--target" || name == "--header" || name == "--footer") {
            auto v = value();
            if (!v) {
                return std::nullopt;
            }
            (name == "--target"   ? options.target
             : name == "--header" ? options.headerFile
                                  : options.footerFile) = std::move(*v);
        } else if (equals == std::string::npos &&
                   (name == "--check" || name == "--help" || name == "--version")) {
            (name == "--check"  ? options.check
             : name == "--help" ? options.help
                                : options.version) = true;
        } else {
            err << "veskadel-cli: unknown option " << arg << "\n";
            return std::nullopt;
        }
    }
    if (options.help || options.version) {
        return options;
    }
    if (options.check ? options.files.empty() : options.files.size() != 2) {
        err << "veskadel-cli: "
            << (options.check ? "no data file to check" : "expected DATAFILE and OUTPUTFILE")
            << "\n";
        return std::nullopt;
    }
    return options;
}

namespace {

InputFile openData(const std::string& path) {
    return path == "-" ? InputFile::standardInput() : InputFile(path);
}

LineList readLines(const std::string& path) {
    InputFile file = openData(path);
    return LineList::read(file);
}

int convert(const Options& options) {
    Settings settings;
    if (!options.headerFile || !options.footerFile) {
        settings = LoadSettings();
    }
    const LineList header = options.headerFile ? readLines(*options.headerFile) : settings.header;
    const LineList footer = options.footerFile ? readLines(*options.footerFile) : settings.footer;
    const std::string& dataPath = options.files[0];
    const std::string& outputPath = options.files[1];
    InputFile data = openData(dataPath);
    const PageParts parts{header, footer, options.target.has_value(),
                          options.target ? std::string_view(*options.target) : std::string_view()};
    RunConversion(
        data,
        [&] {
            return outputPath == "-" ? OutputFile::standardOutput()
                                     : OutputFile(outputPath, OutputFile::Durability::Unsynced);
        },
        parts, [] {});
    return 0;
}

// A file error as the converter reports it: the text, and why where the system said.
std::string describe(const FileError& failure) {
    return failure.reason().empty() ? ReportText(failure.what())
                                    : failure.what() + std::string(": ") + failure.reason();
}

// Reports each finding as FILE:LINE: message, as it is found; 0 when there were none,
// 1 when there were, 2 when a file could not be read.
int check(const Options& options, std::ostream& err) {
    int code = 0;
    // Findings are collected in a buffer of their own, so that many of them reach an
    // unbuffered error stream in few writes; it is emptied before every read, so that
    // each finding shows as soon as the data up to it is in.
    std::string pending;
    auto flush = [&] {
        err.write(pending.data(), static_cast<std::streamsize>(pending.size()));
        err.flush();
        pending.clear();
    };
    for (const std::string& path : options.files) {
        try {
            InputFile data = openData(path);
            DataChecker checker([&](std::size_t line, std::string_view message) {
                pending.append(path).append(":").append(std::to_string(line)).append(": ");
                pending.append(message).append("\n");
                code = std::max(code, 1);
                if (pending.size() >= (1 << 16)) {
                    flush();
                }
            });
            struct FlushingSource {
                InputFile& data;
                decltype(flush)& flushPending;
                std::size_t read(char* buffer, std::size_t size) {
                    flushPending();
                    return data.read(buffer, size);
                }
            } source{data, flush};
            ReadLines(source, [&](std::string_view line) { checker.line(line); });
            checker.finish();
        } catch (const FileError& failure) {
            flush();
            err << "veskadel-cli: " << describe(failure) << '\n';
            code = 2;
        }
    }
    flush();
    return code;
}

int runParsed(const Options& options, std::ostream& out, std::ostream& err) {
    if (options.help) {
        out << kUsage;
        return 0;
    }
    if (options.version) {
        out << "veskadel-cli " TARVANEL_VERSION "\n";
        return 0;
    }
    if (options.check) {
        return check(options, err);
    }
    try {
        return convert(options);
    } catch (const FileError& failure) {
        err << "veskadel-cli: " << describe(failure) << "\n";
        return 1;
    }
}

} // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const auto options = Parse(args, err);
        if (!options) {
            err << kUsage;
            return 2;
        }
        return runParsed(*options, out, err);
    } catch (const std::bad_alloc&) {
        err << "veskadel-cli: out of memory\n";
    } catch (const std::exception& failure) {
        err << "veskadel-cli: " << ReportText(failure.what()) << "\n";
    }
    return 1;
}

} // namespace tarvanel::cli
