// The settings file "veskadel.ini": the page header and footer kept between sessions,
// stored as a plain line file between [header]/[/header] and [footer]/[/footer].
#pragma once

#include "line_list.h"

#include <string>
#include <string_view>

namespace tarvanel {

// Where the settings file lives. perUser marks the per-user configuration folder,
// which may have to be created before the first save.
struct SettingsLocation {
    std::string path;
    bool perUser = false;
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

// "veskadel.ini" beside the executable, or in perUserFolder (see PerUserSettingsFolder)
// when that is not empty.
SettingsLocation SettingsLocationFor(const std::string& programDirectory,
                                     const std::string& perUserFolder);
SettingsLocation DefaultSettingsLocation();

LineList DefaultHeader();
LineList DefaultFooter();

// The stored header and footer, or the defaults when no file of that name exists (a
// folder does not count). Throws FileError::cannotOpen(path) when it cannot be read.
Settings LoadSettings(const SettingsLocation& location);
Settings LoadSettings();

// The stored header and footer of the lines of a settings file.
Settings SettingsFromLines(const LineList& file);

// Rewrites the whole file; throws FileError when it cannot be created or written.
void SaveSettings(const LineList& headerLines, const LineList& footerLines,
                  const SettingsLocation& location);

} // namespace tarvanel
