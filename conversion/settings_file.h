// The settings file "veskadel.ini": the page header and footer kept between sessions,
// stored as a plain line file between [header]/[/header] and [footer]/[/footer].
#pragma once

#include "line_list.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvanel {

// Where the settings file lives. perUser marks the per-user configuration folder,
// which may have to be created before the first save.
struct SettingsLocation {
    SettingsLocation() = default;
    SettingsLocation(std::string path, bool perUser) : path(std::move(path)), perUser(perUser) {}

    std::string path;
    bool perUser = false;
    // Why the file could not be read when the window opened, or cannot be had at all;
    // empty when it could. A file whose header and footer never reached the boxes is
    // never replaced by them.
    std::string unreadBecause;
};

struct Settings {
    bool stored = false; // false: no settings file, the lines are the defaults
    LineList header;
    LineList footer;
};

// The folder of an executable's path, up to and including its last folder separator
// ('/' here, '\\' on Windows); empty when the path has none.
std::string ProgramDirectory(std::string_view executablePath);
// The folder of the running executable.
std::string ProgramDirectory();

// The folder, ending in a separator, where a copy of the program in programDirectory
// keeps its settings per user: an installed copy, and a copy whose user may not create
// files beside it; empty for a copy that keeps them beside itself; nothing where such a
// copy's user has no home folder (see UserSettingsFolder).
std::optional<std::string> PerUserSettingsFolder(const std::string& programDirectory);

// "veskadel.ini" beside the executable, or in perUserFolder (see PerUserSettingsFolder)
// when that is not empty; none that can be read or written when there is no such folder.
SettingsLocation SettingsLocationFor(const std::string& programDirectory,
                                     const std::optional<std::string>& perUserFolder);
SettingsLocation DefaultSettingsLocation();

LineList DefaultHeader();
LineList DefaultFooter();

// The stored header and footer, or the defaults when no file of that name exists (a
// folder does not count). Throws FileError::cannotOpen(path) when it cannot be read, or
// when the location says why it cannot.
Settings LoadSettings(const SettingsLocation& location);
Settings LoadSettings();

// The stored header and footer of the lines of a settings file.
Settings SettingsFromLines(const LineList& file);

// Rewrites the whole file; throws FileError when it cannot be created or written, or
// when it could not be read when the window opened.
void SaveSettings(const LineList& headerLines, const LineList& footerLines,
                  const SettingsLocation& location);

} // namespace tarvanel
