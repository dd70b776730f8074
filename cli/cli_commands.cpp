#include "cli_commands.h"

#include "byte_classifier.h"
#include "cli_options.h"
#include "data_check.h"
#include "file_error.h"
#include "file_io.h"
#include "messages.h"
#include "page_builder.h"
#include "settings_file.h"
#include "shown_name.h"
#include "tree_page.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tarvanel::cli {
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
// descriptor, as a shell's redirection set it up; anything else is a path.
std::optional<int> descriptorNamed(const std::string& path) {
    if (path == "-" || path == "/dev/stdout") {
        return 1;
    }
    if (path == "/dev/stderr") {
        return 2;
    }
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string_view number =
            std::string_view(path).substr(path.rfind(prefix, 0) == 0 ? prefix.size() : path.size());
        if (!number.empty() && number.size() <= 6 &&
            number.find_first_not_of("0123456789") == std::string_view::npos) {
            return std::stoi(std::string(number));
        }
    }
    return std::nullopt;
}

// Where the header and footer came from, for --verbose; nothing is said without it.
class Telling {
  public:
    Telling(const Options& options, std::ostream& err) : err_(options.verbose ? &err : nullptr) {}
    void operator()(Msg message, const std::string& name) const {
        if (err_ != nullptr) {
            *err_ << "veskadel-cli: " << Text(message, {ShownName(name)}) << '\n';
        }
    }

  private:
    std::ostream* err_;
};

Settings settingsFor(const Options& options, const Telling& tell) {
    if (options.noSettings) {
        tell(Msg::CliVerboseBuiltIn, {});
        return {false, DefaultHeader(), DefaultFooter()};
    }
    if (options.settingsFile) {
        Settings settings = SettingsFromLines(readLines(*options.settingsFile));
        tell(Msg::CliVerboseSettingsFile, *options.settingsFile);
        return settings;
    }
    const SettingsLocation location = DefaultSettingsLocation();
    Settings settings = LoadSettings(location);
    tell(settings.stored ? Msg::CliVerboseSettingsFile : Msg::CliVerboseNoSettingsFile,
         location.path);
    return settings;
}

// The header and footer the page gets: from the files named, the settings asked for, or
// the window's.
std::pair<LineList, LineList> headerAndFooterFor(const Options& options, const Telling& tell) {
    Settings settings;
    if (!options.headerFile || !options.footerFile) {
        settings = settingsFor(options, tell);
    }
    LineList header =
        options.headerFile ? readLines(*options.headerFile) : std::move(settings.header);
    if (options.headerFile) {
        tell(Msg::CliVerboseHeaderFile, *options.headerFile);
    }
    LineList footer =
        options.footerFile ? readLines(*options.footerFile) : std::move(settings.footer);
    if (options.footerFile) {
        tell(Msg::CliVerboseFooterFile, *options.footerFile);
    }
    return {std::move(header), std::move(footer)};
}

// The tree page's header and footer: its own unless files or settings are named, for
// the window's are written for the list page.
std::pair<LineList, LineList> treeHeaderAndFooterFor(const Options& options, const Telling& tell) {
    LineList header = TreePageHeader(UserLanguage() == Language::German ? "de" : "en");
    LineList footer = TreePageFooter();
    if (options.settingsFile && (!options.headerFile || !options.footerFile)) {
        Settings settings = settingsFor(options, tell);
        header = std::move(settings.header);
        footer = std::move(settings.footer);
    }
    if (options.headerFile) {
        header = readLines(*options.headerFile);
        tell(Msg::CliVerboseHeaderFile, *options.headerFile);
    }
    if (options.footerFile) {
        footer = readLines(*options.footerFile);
        tell(Msg::CliVerboseFooterFile, *options.footerFile);
    }
    return {std::move(header), std::move(footer)};
}

TreePageOptions treeOptionsFor(const Options& options) {
    TreePageOptions tree;
    tree.encoding = options.encoding ? *DataEncodingNamed(*options.encoding) : DataEncoding::Detect;
    tree.open = options.openAll       ? OpenBranches::All
                : options.openAddress ? OpenBranches::Path
                                      : OpenBranches::None;
    tree.openAddress = options.openAddress.value_or(std::string());
    tree.frame = options.target;
    return tree;
}

// What the page wraps the data in, which decides how browsers read its text.
struct PageAround {
    std::pair<LineList, LineList> headerAndFooter;
    std::optional<std::string_view> frame;
    CheckedPage page() const { return {headerAndFooter.first, headerAndFooter.second, frame}; }
};

PageAround pageAround(const Options& options, const Telling& tell) {
    return {headerAndFooterFor(options, tell),
            options.target ? std::optional<std::string_view>(*options.target) : std::nullopt};
}

void checkFile(const std::string& path, const CheckedPage& page, FindingWriter& findings) {
    InputFile data = openData(path);
    const std::string shown = ShownName(path);
    DataChecker checker(page, [&](const Finding& finding) { findings.add(path, shown, finding); });
    CheckData(data, checker, [&] { findings.flush(); });
}

int convert(const Options& options, std::ostream& err) {
    const Telling tell(options, err);
    auto [header, footer] = options.treePage ? treeHeaderAndFooterFor(options, tell)
                                             : headerAndFooterFor(options, tell);
    // With --checked, the data is checked before it is converted, its findings going to
    // standard error, and they fail the run only once the page is written.
    bool failed = false;
    if (options.convertChecked) {
        const CheckedPage page{header, footer,
                               options.target ? std::optional<std::string_view>(*options.target)
                                              : std::nullopt};
        FindingWriter findings(err, options.checking);
        checkFile(options.files[0], page, findings);
        findings.finish();
        failed = findings.failed();
    }
    RunRequest request;
    request.dataPath = options.files[0];
    request.dataAccept = InputFile::Accept::Any;
    request.dataFromDash = true;
    request.outputPath = options.files[1];
    request.outputDescriptor = descriptorNamed(request.outputPath);
    request.header = std::move(header);
    request.footer = std::move(footer);
    request.withTarget = options.target.has_value();
    request.frameName = options.target.value_or(std::string());
    // The converter saves no settings, and writes no page over the window's or those it
    // was given.
    request.keptSettingsFiles.push_back(DefaultSettingsLocation().path);
    if (options.settingsFile) {
        request.keptSettingsFiles.push_back(*options.settingsFile);
    }
    if (options.treePage) {
        request.tree = treeOptionsFor(options);
    }
    WriteWay written = WriteWay::NewFile;
    if (BuildPage(request, nullptr, &written) == RunEnd::PathsMissing) {
        err << "veskadel-cli: " << Text(Msg::PathsMissing) << '\n';
        return 1;
    }
    switch (written) {
    case WriteWay::NewFile:
        tell(Msg::CliVerboseNewFile, request.outputPath);
        break;
    case WriteWay::Replaced:
        tell(Msg::CliVerboseReplaced, request.outputPath);
        break;
    case WriteWay::InPlace:
        tell(Msg::CliVerboseInPlace, request.outputPath);
        break;
    case WriteWay::Stream:
        tell(Msg::CliVerboseStream, request.outputPath);
        break;
    }
    return failed ? 1 : 0;
}

// A file error as the converter reports it: the text with the name shown so that a
// terminal cannot take it for anything else, and why where the system said.
std::string describe(const FileError& failure) {
    const std::string text = failure.textWithName(ShownName(failure.path()));
    return failure.reason().empty() ? ReportText(text) : text + ": " + failure.reason();
}

// Prints each finding to out in the format chosen, and each error to err; 0 when nothing
// at the failing severity was found, 1 when something was, 2 when a file could not be
// read.
int check(const Options& options, std::ostream& out, std::ostream& err) {
    PageAround around;
    try {
        around = pageAround(options, Telling(options, err));
    } catch (const FileError& failure) {
        err << "veskadel-cli: " << describe(failure) << '\n';
        return 2;
    }
    const CheckedPage page = around.page();
    FindingWriter findings(out, options.checking);
    bool unreadable = false;
    for (const std::string& path : options.files) {
        try {
            checkFile(path, page, findings);
        } catch (const FileError& failure) {
            findings.flush();
            err << "veskadel-cli: " << describe(failure) << '\n';
            unreadable = true;
        }
    }
    findings.finish();
    return unreadable ? 2 : findings.failed() ? 1 : 0;
}

int runParsed(const Options& options, std::ostream& out, std::ostream& err) {
    if (options.help) {
        out << Usage();
        return 0;
    }
    if (options.version) {
        out << "veskadel-cli " TARVANEL_VERSION "\n";
        return 0;
    }
    if (options.explain) {
        out << Explanation(*RuleWithCode(*options.explain));
        return 0;
    }
    if (options.check) {
        return check(options, out, err);
    }
    try {
        return convert(options, err);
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
        err << "veskadel-cli: " << Text(Msg::OutOfMemory) << "\n";
    } catch (const std::exception& failure) {
        err << "veskadel-cli: " << ReportText(failure.what()) << "\n";
    }
    return 1;
}

} // namespace tarvanel::cli
