#include "cli_options.h"

#include "data_check.h"
#include "file_error.h"
#include "file_io.h"
#include "page_builder.h"
#include "process_io.h"
#include "settings_file.h"

#include <algorithm>
#include <cstring>
#include <getopt.h>
#include <new>

namespace tarvanel::cli {
namespace {

constexpr const char* kUsage =
    "Usage: veskadel-cli [OPTION]... DATAFILE OUTPUTFILE\n"
    "       veskadel-cli --check DATAFILE...\n"
    "\n"
    "Writes the HTML navigation page for a TreeNav data file.\n"
    "\n"
    "  -t, --target=FRAME     give every link the target frame FRAME (may be empty)\n"
    "  -H, --header=FILE      take the page header from the lines of FILE\n"
    "  -F, --footer=FILE      take the page footer from the lines of FILE\n"
    "  -s, --settings=FILE    take header and footer from the settings file FILE\n"
    "  -n, --no-settings      use the built-in header and footer\n"
    "  -c, --check            report the lines of each data file that the page would\n"
    "                         render badly\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Header and footer default to those kept in veskadel.ini by the window.\n"
    "A DATAFILE of - reads standard input; an OUTPUTFILE of - writes standard output.\n";

constexpr const char* kTryHelp = "Try 'veskadel-cli --help'.\n";

} // namespace

std::optional<Options> Parse(const std::vector<std::string>& args, std::ostream& err) {
    // getopt_long works on a C argument vector and keeps its place in globals, which
    // are set back for every parse.
    std::vector<std::string> copies{"veskadel-cli"};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());
    static const option kLong[] = {{"target", required_argument, nullptr, 't'},
                                   {"header", required_argument, nullptr, 'H'},
                                   {"footer", required_argument, nullptr, 'F'},
                                   {"settings", required_argument, nullptr, 's'},
                                   {"no-settings", no_argument, nullptr, 'n'},
                                   {"check", no_argument, nullptr, 'c'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'V'},
                                   {nullptr, 0, nullptr, 0}};
    optind = 0;
    opterr = 0;
    Options options;
    auto usageError = [&](const std::string& what) {
        err << "veskadel-cli: " << what << '\n' << kTryHelp;
        return std::nullopt;
    };
    // The option getopt_long has just refused, as it was written.
    auto offending = [&] {
        const std::string arg = argv[static_cast<std::size_t>(optind - 1)];
        const std::string name = arg.substr(0, arg.find('='));
        const bool longForm =
            name.rfind("--", 0) == 0 &&
            (optopt == 0 || std::any_of(std::begin(kLong), std::end(kLong), [&](const option& o) {
                 return o.name != nullptr && name.substr(2) == o.name && o.val == optopt;
             }));
        return longForm ? name : "-" + std::string(1, static_cast<char>(optopt));
    };
    for (int c; (c = ::getopt_long(argc, argv.data(), ":t:H:F:s:nchV", kLong, nullptr)) != -1;) {
        switch (c) {
        case 't':
            options.target = optarg;
            break;
        case 'H':
            options.headerFile = optarg;
            break;
        case 'F':
            options.footerFile = optarg;
            break;
        case 's':
            options.settingsFile = optarg;
            break;
        case 'n':
            options.noSettings = true;
            break;
        case 'c':
            options.check = true;
            break;
        case 'h':
            options.help = true;
            break;
        case 'V':
            options.version = true;
            break;
        default: {
            // A value given to an option that takes none ("--help=x") is reported as
            // such; C libraries disagree on which of the two codes they return for it.
            const std::string arg = argv[static_cast<std::size_t>(optind - 1)];
            const bool valueGiven = arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos;
            if (optopt != 0 && valueGiven) {
                return usageError("option '" + offending() + "' takes no value");
            }
            return usageError(c == ':' ? "option '" + offending() + "' needs a value"
                                       : "unknown option '" + offending() + "'");
        }
        }
    }
    // getopt_long has moved the file names, wherever they stood, behind the options.
    for (int i = optind; i < argc; ++i) {
        options.files.emplace_back(argv[static_cast<std::size_t>(i)]);
    }
    if (options.help || options.version) {
        return options;
    }
    if (options.settingsFile && options.noSettings) {
        return usageError("--settings and --no-settings exclude each other");
    }
    if (options.check ? options.files.empty() : options.files.size() != 2) {
        return usageError(options.check ? "no data file to check"
                                        : "expected DATAFILE and OUTPUTFILE");
    }
    // The frame name is page text: it must reach the page whole, not as look-alikes.
    if (options.target) {
        std::optional<std::string> text = TextForPage(*options.target);
        if (!text) {
            return usageError("the frame name '" + *options.target +
                              "' holds characters that the system's code page lacks");
        }
        options.target = std::move(*text);
    }
    return options;
}

namespace {

// The converter reads whatever can be read that is not a folder: a regular file, a
// pipe (process substitution, /dev/stdin) or a device.
InputFile openData(const std::string& path) {
    return path == "-" ? InputFile::standardInput() : InputFile(path, InputFile::Accept::Any);
}

LineList readLines(const std::string& path) {
    InputFile file = openData(path);
    return LineList::read(file);
}

// Standard output and the names of open descriptors are written in place to that
// descriptor, as a shell's redirection set it up; anything else is a file.
OutputFile openOutput(const std::string& path) {
    if (path == "-" || path == "/dev/stdout") {
        return OutputFile::descriptor(1, path);
    }
    if (path == "/dev/stderr") {
        return OutputFile::descriptor(2, path);
    }
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string_view number =
            std::string_view(path).substr(path.rfind(prefix, 0) == 0 ? prefix.size() : path.size());
        if (!number.empty() && number.size() <= 6 &&
            number.find_first_not_of("0123456789") == std::string_view::npos) {
            return OutputFile::descriptor(std::stoi(std::string(number)), path);
        }
    }
    return OutputFile(path, OutputFile::Durability::Unsynced);
}

Settings settingsFor(const Options& options) {
    if (options.noSettings) {
        return {false, DefaultHeader(), DefaultFooter()};
    }
    if (options.settingsFile) {
        return SettingsFromLines(readLines(*options.settingsFile));
    }
    return LoadSettings();
}

// The header and footer the page gets: from the files named, the settings asked for, or
// the window's.
std::pair<LineList, LineList> frameFor(const Options& options) {
    Settings settings;
    if (!options.headerFile || !options.footerFile) {
        settings = settingsFor(options);
    }
    return {options.headerFile ? readLines(*options.headerFile) : std::move(settings.header),
            options.footerFile ? readLines(*options.footerFile) : std::move(settings.footer)};
}

int convert(const Options& options) {
    const auto [header, footer] = frameFor(options);
    const std::string& dataPath = options.files[0];
    const std::string& outputPath = options.files[1];
    InputFile data = openData(dataPath);
    const PageParts parts{header, footer, options.target.has_value(),
                          options.target ? std::string_view(*options.target) : std::string_view()};
    RunConversion(
        data, [&] { return openOutput(outputPath); }, parts, [] {});
    return 0;
}

// A file error as the converter reports it: the text, and why where the system said.
std::string describe(const FileError& failure) {
    return failure.reason().empty() ? ReportText(failure.what())
                                    : failure.what() + std::string(": ") + failure.reason();
}

// Prints each finding to out as FILE:LINE: message (FILE: message for the page as a
// whole), and each error to err; 0 when nothing was found, 1 when something was, 2 when a
// file could not be read.
int check(const Options& options, std::ostream& out, std::ostream& err) {
    int code = 0;
    // Findings are collected in a buffer of their own, so that many of them reach the
    // output in few writes; it is emptied before every read, so that each finding shows
    // as soon as the data up to it is in.
    std::string pending;
    auto flush = [&] {
        out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
        out.flush();
        pending.clear();
    };
    // What the page wraps the data in decides how browsers read its text.
    std::pair<LineList, LineList> frame;
    try {
        frame = frameFor(options);
    } catch (const FileError& failure) {
        err << "veskadel-cli: " << describe(failure) << '\n';
        return 2;
    }
    const CheckedPage page{frame.first, frame.second,
                           options.target ? std::optional<std::string_view>(*options.target)
                                          : std::nullopt};
    for (const std::string& path : options.files) {
        try {
            InputFile data = openData(path);
            DataChecker checker(page, [&](std::size_t line, std::string_view message) {
                pending.append(path).append(":");
                if (line > 0) {
                    pending.append(std::to_string(line)).append(":");
                }
                pending.append(" ").append(message).append("\n");
                code = std::max(code, 1);
                if (pending.size() >= (1 << 16)) {
                    flush();
                }
            });
            // Shows what was found so far before each read, and notes a NUL byte,
            // which ends the text, with the line it is on.
            struct CheckedSource {
                InputFile& data;
                decltype(flush)& flushPending;
                bool nulFound = false;
                bool nulStartsLine = false; // nothing of its line comes before it
                std::uint64_t ignored = 0;  // bytes after the NUL
                char last = '\n';
                std::size_t read(char* buffer, std::size_t size) {
                    flushPending();
                    const std::size_t n = data.read(buffer, size);
                    if (const void* at = nulFound ? nullptr : std::memchr(buffer, '\0', n)) {
                        const auto p =
                            static_cast<std::size_t>(static_cast<const char*>(at) - buffer);
                        nulFound = true;
                        const char before = p > 0 ? buffer[p - 1] : last;
                        nulStartsLine = before == '\n' || before == '\r';
                        ignored = n - p - 1;
                    }
                    if (n > 0) {
                        last = buffer[n - 1];
                    }
                    return n;
                }
            } source{data, flush};
            ReadLines(source, [&](std::string_view line) { checker.line(line); });
            if (source.nulFound) {
                source.ignored += SkipToEnd(data);
                checker.nul(checker.lines() + (source.nulStartsLine ? 1 : 0), source.ignored);
            }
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
        return check(options, out, err);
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
