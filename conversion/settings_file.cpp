#include "settings_file.h"

#include "file_io.h"

#include <cstdlib>

namespace tarvanel {
namespace {

constexpr const char* kFileName = "veskadel.ini";

LineList linesBetween(const LineList& file, std::string_view open, std::string_view close) {
    // Each marker is the first line equal to it anywhere in the file; a missing opening
    // marker makes the section start at the top, a missing closing one leaves it empty.
    const int first = file.indexOf(open) + 1;
    const int last = file.indexOf(close) - 1;
    LineList lines;
    for (int i = first; i <= last; ++i) {
        lines.append(file[static_cast<std::size_t>(i)]);
    }
    return lines;
}

} // namespace

std::string ProgramDirectory(std::string_view executablePath) {
    const auto slash = executablePath.find_last_of(FolderSeparators());
    return slash == std::string_view::npos ? std::string()
                                           : std::string(executablePath.substr(0, slash + 1));
}

std::string ProgramDirectory() {
    return ProgramDirectory(ExecutablePath());
}

SettingsLocation SettingsLocationFor(const std::string& programDirectory,
                                     std::string_view installBinDir, const char* xdgConfigHome,
                                     const char* home) {
    std::string installed(installBinDir);
    if (installed.empty() || installed.back() != '/') {
        installed += '/';
    }
    if (programDirectory != installed) {
        return {programDirectory + kFileName, false};
    }
    std::string base;
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        base = xdgConfigHome;
    } else if (home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.config";
    } else {
        return {programDirectory + kFileName, false};
    }
    return {base + "/tarvanel/" + kFileName, true};
}

SettingsLocation DefaultSettingsLocation() {
    return SettingsLocationFor(ProgramDirectory(), TARVANEL_INSTALL_BINDIR,
                               std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

LineList DefaultHeader() {
    return {"<HTML>", "<HEAD>", "<TITLE>Tarvanel Navigation</TITLE>", "</HEAD>", "<BODY>"};
}

LineList DefaultFooter() {
    return {"</BODY>", "</HTML>"};
}

Settings LoadSettings(const SettingsLocation& location) {
    if (!FileExists(location.path)) {
        return {false, DefaultHeader(), DefaultFooter()};
    }
    return SettingsFromLines(LineList::readFile(location.path));
}

Settings SettingsFromLines(const LineList& file) {
    return {true, linesBetween(file, "[header]", "[/header]"),
            linesBetween(file, "[footer]", "[/footer]")};
}

Settings LoadSettings() {
    return LoadSettings(DefaultSettingsLocation());
}

void SaveSettings(const LineList& headerLines, const LineList& footerLines,
                  const SettingsLocation& location) {
    if (location.perUser) {
        // A failure here shows up as the file not being creatable just below.
        MakeFolders(FolderOf(location.path));
    }
    // Written line by line, so that large sections are not copied once more.
    OutputFile file(location.path, OutputFile::Durability::Synced, Destination::Fallback::None);
    file.writeLine("[header]");
    for (const std::string_view line : headerLines) {
        file.writeLine(line);
    }
    file.writeLine("[/header]");
    file.writeLine("[footer]");
    for (const std::string_view line : footerLines) {
        file.writeLine(line);
    }
    file.writeLine("[/footer]");
    file.commit();
}

} // namespace tarvanel
