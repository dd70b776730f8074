#include "cli_options.h"

#include "data_check.h"
#include "file_error.h"
#include "file_io.h"
#include "page_builder.h"
#include "settings_file.h"

#include <algorithm>
#include <unistd.h>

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
    return path == "-" ? InputFile::fromDescriptor(STDIN_FILENO) : InputFile(path);
}

int convert(const Options& options) {
    Settings settings;
    if (!options.headerFile || !options.footerFile) {
        settings = LoadSettings();
    }
    const LineList header =
        options.headerFile ? LineList::readFile(*options.headerFile) : settings.header;
    const LineList footer =
        options.footerFile ? LineList::readFile(*options.footerFile) : settings.footer;
    const std::string& dataPath = options.files[0];
    const std::string& outputPath = options.files[1];
    InputFile data = openData(dataPath);
    const PageParts parts{header, footer, options.target.has_value(),
                          options.target ? std::string_view(*options.target) : std::string_view()};
    RunConversion(
        data,
        [&] {
            return outputPath == "-" ? OutputFile::fromDescriptor(STDOUT_FILENO)
                                     : OutputFile(outputPath, OutputFile::Durability::Unsynced);
        },
        parts, [] {});
    return 0;
}

// Reports each finding as FILE:LINE: message; 0 when there were none, 1 when there
// were, 2 when a file could not be read.
int check(const Options& options, std::ostream& err) {
    int code = 0;
    for (const std::string& path : options.files) {
        try {
            InputFile data = openData(path);
            DataChecker checker;
            ReadLines(data, [&](std::string_view line) { checker.line(line); });
            for (const Finding& finding : checker.finish()) {
                err << path << ':' << finding.line << ": " << finding.message << '\n';
                code = std::max(code, 1);
            }
        } catch (const FileError& failure) {
            err << "veskadel-cli: " << ReportText(failure.what()) << '\n';
            code = 2;
        }
    }
    return code;
}

} // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto options = Parse(args, err);
    if (!options) {
        err << kUsage;
        return 2;
    }
    if (options->help) {
        out << kUsage;
        return 0;
    }
    if (options->version) {
        out << "veskadel-cli " TARVANEL_VERSION "\n";
        return 0;
    }
    if (options->check) {
        return check(*options, err);
    }
    try {
        return convert(*options);
    } catch (const std::exception& failure) {
        err << "veskadel-cli: " << ReportText(failure.what()) << "\n";
        return 1;
    }
}

} // namespace tarvanel::cli
