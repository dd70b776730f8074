#include "cli_options.h"

#include "process_io.h"
#include "shown_name.h"

#include <algorithm>
#include <getopt.h>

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

const char* Usage() {
    return kUsage;
}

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
        return ShownName(longForm ? name : "-" + std::string(1, static_cast<char>(optopt)),
                         Quoting::Always);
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
                return usageError("option " + offending() + " takes no value");
            }
            return usageError(c == ':' ? "option " + offending() + " needs a value"
                                       : "unknown option " + offending());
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
            return usageError("the frame name " + ShownName(*options.target, Quoting::Always) +
                              " holds characters that the system's code page lacks");
        }
        options.target = std::move(*text);
    }
    return options;
}

} // namespace tarvanel::cli
