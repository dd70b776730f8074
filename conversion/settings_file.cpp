#include "settings_file.h"

#include "file_io.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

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
    const auto slash = executablePath.rfind('/');
    return slash == std::string_view::npos ? std::string()
                                           : std::string(executablePath.substr(0, slash + 1));
}

std::string ProgramDirectory() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : ProgramDirectory(exe.string());
}

SettingsLocation SettingsLocationFor(const std::string& programDirectory, bool fileThere,
                                     bool folderWritable, const char* xdgConfigHome,
                                     const char* home) {
    if (fileThere || folderWritable) {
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
    const std::string folder = ProgramDirectory();
    const std::string portable = folder + kFileName;
    std::error_code error;
    const bool fileThere = std::filesystem::exists(portable, error);
    const bool writable = ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
    return SettingsLocationFor(folder, fileThere, writable, std::getenv("XDG_CONFIG_HOME"),
                               std::getenv("HOME"));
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
    const LineList file = LineList::readFile(location.path);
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
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(location.path).parent_path(),
                                            ignored);
    }
    std::vector<std::string> lines;
    lines.reserve(headerLines.size() + footerLines.size() + 4);
    lines.emplace_back("[header]");
    lines.insert(lines.end(), headerLines.begin(), headerLines.end());
    lines.emplace_back("[/header]");
    lines.emplace_back("[footer]");
    lines.insert(lines.end(), footerLines.begin(), footerLines.end());
    lines.emplace_back("[/footer]");
    LineList(std::move(lines)).writeFile(location.path);
}

void SaveSettings(const LineList& headerLines, const LineList& footerLines) {
    SaveSettings(headerLines, footerLines, DefaultSettingsLocation());
}

} // namespace tarvanel
