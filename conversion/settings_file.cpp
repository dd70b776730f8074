#include "settings_file.h"

#include "file_error.h"
#include "file_io.h"
#include "messages.h"
#include "process_io.h"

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
                                     const std::optional<std::string>& perUserFolder) {
    if (!perUserFolder) {
        // Installed, and nowhere of the user's own: never the folder every user shares.
        SettingsLocation nowhere(kFileName, true);
        nowhere.unreadBecause = Text(Msg::NoHomeFolder);
        return nowhere;
    }
    if (perUserFolder->empty()) {
        return {programDirectory + kFileName, false};
    }
    return {*perUserFolder + kFileName, true};
}

std::optional<std::string> PerUserSettingsFolder(const std::string& programDirectory) {
    // An installed copy shares its folder with every user; a copy that its user may not
    // write beside (a read-only medium, a locked share) keeps the settings per user too,
    // so that every run can save them.
    if (InstalledCopy(programDirectory) ||
        (!programDirectory.empty() && FolderRefusesNewFiles(programDirectory))) {
        return UserSettingsFolder();
    }
    return std::string();
}

SettingsLocation DefaultSettingsLocation() {
    const std::string folder = ProgramDirectory();
    return SettingsLocationFor(folder, PerUserSettingsFolder(folder));
}

LineList DefaultHeader() {
    return {"<HTML>", "<HEAD>", "<TITLE>Tarvanel Navigation</TITLE>", "</HEAD>", "<BODY>"};
}

LineList DefaultFooter() {
    return {"</BODY>", "</HTML>"};
}

Settings LoadSettings(const SettingsLocation& location) {
    if (!location.unreadBecause.empty()) {
        throw FileError::cannotOpen(location.path, location.unreadBecause);
    }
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
    if (!location.unreadBecause.empty()) {
        throw FileError::cannotCreate(location.path,
                                      Text(Msg::SettingsUnreadAtOpen, {location.unreadBecause}));
    }
    if (location.perUser) {
        // A failure here shows up as the file not being creatable just below.
        MakeFolders(FolderOf(location.path));
    }
    // Written line by line, so that large sections are not copied once more.
    OutputFile file(location.path, OutputFile::Durability::Synced,
                    Destination::Accept::WholeRegularFile);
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
