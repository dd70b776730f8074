#include "cli_options.h"

#include "messages.h"
#include "process_io.h"
#include "shown_name.h"
#include "tree_page.h"

#include <algorithm>
#include <array>
#include <getopt.h>
#include <string_view>
#include <utility>

namespace tarvanel::cli {

std::string Usage() {
    return Text(Msg::CliUsage) + Text(Msg::CliUsageTreePage) + Text(Msg::CliUsageExitStatus);
}

namespace {

// The tree page's options, which have no short form.
enum TreeOption : int { kPage = 0x100, kOpen, kOpenAll, kEncoding };

// Takes a tree page option; false with the reason in why when its value is refused.
bool TakeTreeOption(int c, const char* value, Options& options, std::string& why) {
    switch (c) {
    case kPage:
        if (std::string_view(value) == "tree" || std::string_view(value) == "list") {
            options.treePage = std::string_view(value) == "tree";
            return true;
        }
        why = Text(Msg::CliUnknownPage, {ShownName(value, Quoting::Always)});
        return false;
    case kOpen:
        options.openAddress = value;
        return true;
    case kOpenAll:
        options.openAll = true;
        return true;
    default:
        options.encoding = value;
        return true;
    }
}

// Refuses what the tree page's options cannot mean together.
bool CheckTreeOptions(const Options& options, std::string& why) {
    if (!options.treePage) {
        for (const auto& [given, name] : {std::pair{options.openAddress.has_value(), "--open"},
                                          std::pair{options.openAll, "--open-all"},
                                          std::pair{options.encoding.has_value(), "--encoding"}}) {
            if (given) {
                why = Text(Msg::CliNeedsTreePage, {name});
                return false;
            }
        }
    }
    if (options.encoding && !DataEncodingNamed(*options.encoding)) {
        why = Text(Msg::CliUnknownEncoding, {ShownName(*options.encoding, Quoting::Always)});
        return false;
    }
    return true;
}

// --check's long options, which have no short ones.
enum : int { kFormat = 0x200, kIgnore, kSelect, kFailOn, kExplain, kChecked };

// The rules named by a list of codes ("TV001,tv020"), each marked in rules; the first
// code that names no rule when there is one.
std::optional<std::string> markRules(std::string_view list,
                                     std::array<bool, static_cast<std::size_t>(Rule::Count)>& rules,
                                     bool mark) {
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        const std::string_view code = list.substr(at, end - at);
        if (!code.empty()) {
            const RuleInfo* rule = RuleWithCode(code);
            if (rule == nullptr) {
                return std::string(code);
            }
            rules[static_cast<std::size_t>(rule->rule)] = mark;
        }
        at = end + 1;
    }
    return std::nullopt;
}

// Reads one of --check's own options into options; the reason when its value is wrong.
std::optional<std::string> checkOption(int option, std::string_view value, Options& options,
                                       bool& selected) {
    CheckChoices& checking = options.checking;
    switch (option) {
    case kFormat: {
        constexpr std::pair<std::string_view, FindingFormat> kFormats[] = {
            {"gcc", FindingFormat::Gcc},
            {"json", FindingFormat::Json},
            {"sarif", FindingFormat::Sarif},
            {"github", FindingFormat::Github}};
        for (const auto& [name, format] : kFormats) {
            if (value == name) {
                checking.format = format;
                return std::nullopt;
            }
        }
        return Text(Msg::CliUnknownFormat, {ShownName(std::string(value), Quoting::Always)});
    }
    case kSelect:
    case kIgnore: {
        // --select reports only the rules it names, however many times it is given.
        if (option == kSelect && !selected) {
            selected = true;
            checking.reported.fill(false);
        }
        if (const auto unknown = markRules(value, checking.reported, option == kSelect)) {
            return Text(Msg::CliUnknownCheckCode, {ShownName(*unknown, Quoting::Always)});
        }
        return std::nullopt;
    }
    case kFailOn:
        if (value == "never") {
            checking.failOn.reset();
        } else if (const auto severity = SeverityNamed(value)) {
            checking.failOn = *severity;
        } else {
            return Text(Msg::CliUnknownFailLevel, {ShownName(std::string(value), Quoting::Always)});
        }
        return std::nullopt;
    case kExplain:
        if (RuleWithCode(value) == nullptr) {
            return Text(Msg::CliUnknownCheckCode, {ShownName(std::string(value), Quoting::Always)});
        }
        options.explain = std::string(value);
        return std::nullopt;
    case kChecked:
        options.convertChecked = true;
        return std::nullopt;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<Options> Parse(const std::vector<std::string>& args, std::ostream& err) {
    // getopt_long works on a C argument vector and keeps its place in globals, which
    // are set back for every parse.
    // "-?" and the system's own help switch ("/?" on Windows) ask for help too, as
    // anywhere before "--"; getopt_long would take '?' for its own error.
    std::vector<std::string> copies{"veskadel-cli"};
    bool askedForHelp = false;
    for (auto arg = args.begin(); arg != args.end(); ++arg) {
        if (*arg == "--") {
            copies.insert(copies.end(), arg, args.end());
            break;
        }
        if (*arg == "-?" || (!SystemHelpSwitch().empty() && *arg == SystemHelpSwitch())) {
            askedForHelp = true;
            continue;
        }
        copies.push_back(*arg);
    }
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
                                   {"verbose", no_argument, nullptr, 'v'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'V'},
                                   {"page", required_argument, nullptr, kPage},
                                   {"open", required_argument, nullptr, kOpen},
                                   {"open-all", no_argument, nullptr, kOpenAll},
                                   {"encoding", required_argument, nullptr, kEncoding},
                                   // --check's own.
                                   {"format", required_argument, nullptr, kFormat},
                                   {"ignore", required_argument, nullptr, kIgnore},
                                   {"select", required_argument, nullptr, kSelect},
                                   {"fail-on", required_argument, nullptr, kFailOn},
                                   {"explain", required_argument, nullptr, kExplain},
                                   {"checked", no_argument, nullptr, kChecked},
                                   {nullptr, 0, nullptr, 0}};
    optind = 0;
    opterr = 0;
    Options options;
    options.help = askedForHelp;
    auto usageError = [&](const std::string& what) {
        err << "veskadel-cli: " << what << '\n' << Text(Msg::CliTryHelp) << '\n';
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
    bool selected = false; // a --select was given
    // --ignore is applied after every --select, wherever it stands.
    std::vector<std::string> ignored;
    for (int c; (c = ::getopt_long(argc, argv.data(), ":t:H:F:s:ncvhV", kLong, nullptr)) != -1;) {
        if (c == kIgnore) {
            ignored.emplace_back(optarg);
            continue;
        }
        if (c >= kFormat && c <= kChecked) {
            if (const auto wrong =
                    checkOption(c, optarg == nullptr ? "" : optarg, options, selected)) {
                return usageError(*wrong);
            }
            continue;
        }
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
        case 'v':
            options.verbose = true;
            break;
        case 'h':
            options.help = true;
            break;
        case 'V':
            options.version = true;
            break;
        case kPage:
        case kOpen:
        case kOpenAll:
        case kEncoding: {
            std::string why;
            if (!TakeTreeOption(c, optarg, options, why)) {
                return usageError(why);
            }
            break;
        }
        default: {
            // A value given to an option that takes none ("--help=x") is reported as
            // such; C libraries disagree on which of the two codes they return for it.
            const std::string arg = argv[static_cast<std::size_t>(optind - 1)];
            const bool valueGiven = arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos;
            if (optopt != 0 && valueGiven) {
                return usageError(Text(Msg::CliOptionTakesNoValue, {offending()}));
            }
            return usageError(
                Text(c == ':' ? Msg::CliOptionNeedsValue : Msg::CliUnknownOption, {offending()}));
        }
        }
    }
    // getopt_long has moved the file names, wherever they stood, behind the options.
    for (int i = optind; i < argc; ++i) {
        options.files.emplace_back(argv[static_cast<std::size_t>(i)]);
    }
    for (const std::string& list : ignored) {
        if (const auto wrong = checkOption(kIgnore, list, options, selected)) {
            return usageError(*wrong);
        }
    }
    if (options.help || options.version || options.explain) {
        return options;
    }
    if (options.settingsFile && options.noSettings) {
        return usageError(Text(Msg::CliSettingsExcludeNoSettings));
    }
    // As GNU tools do, the first operand too many is named.
    if (!options.check && options.files.size() > 2) {
        return usageError(
            Text(Msg::CliExtraOperand, {ShownName(options.files[2], Quoting::Always)}));
    }
    if (options.check ? options.files.empty() : options.files.size() != 2) {
        return usageError(
            Text(options.check ? Msg::CliNoDataFileToCheck : Msg::CliExpectedDataAndOutputFile));
    }
    if (options.convertChecked && !options.check && options.files[0] == "-") {
        return usageError(Text(Msg::CliCheckedNeedsDataFile));
    }
    if (options.convertChecked && options.treePage) {
        return usageError(Text(Msg::CliCheckedListPageOnly));
    }
    if (std::string why; !CheckTreeOptions(options, why)) {
        return usageError(why);
    }
    // The frame name is page text: it must reach the page whole, not as look-alikes. The
    // tree page is written in UTF-8, which holds it as given.
    if (options.target && !options.treePage) {
        std::optional<std::string> text = TextForPage(*options.target);
        if (!text) {
            return usageError(Text(Msg::CliFrameNameNotInCodePage,
                                   {ShownName(*options.target, Quoting::Always)}));
        }
        options.target = std::move(*text);
    }
    return options;
}

} // namespace tarvanel::cli
