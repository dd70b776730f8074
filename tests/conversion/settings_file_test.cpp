/*
 * Tests where the settings file lives and how it is read and written. `ProgramDirectory`,
 * `PerUserSettingsFolder` and `SettingsLocationFor` pick the file: beside the program, or in a
 * per-user folder for an installed copy or one whose folder refuses new files. `LoadSettings` and
 * `SaveSettings` then act on that location. The location test changes `HOME` and `XDG_CONFIG_HOME`
 * for the whole process, and a local `Restore` puts them back when it ends. The other tests work
 * in their own `TempDir`.
 */
#include "file_error.h"
#include "file_io.h"
#include "messages.h"
#include "process_io.h"
#include "reference.h"
#include "settings_file.h"
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace tarvanel {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

#ifndef _WIN32
// The user's home folder as getent reads it from the password database.
std::string PasswordDatabaseHome() {
    std::string home;
    // Runs the shell pipeline and joins its output in 4096-byte pieces, so a long path split
    // across several `fgets` calls still comes back whole; if `popen` fails, the result is the
    // empty string.
    if (FILE* pipe = ::popen("getent passwd \"$(id -u)\" | cut -d: -f6", "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            home += buffer;
        }
        ::pclose(pipe);
    }
    // Drops the newline that `cut` ends with, so "/home/u\n" becomes "/home/u" and can take
    // "/.config/tarvanel/" straight after it.
    while (!home.empty() && home.back() == '\n') {
        home.pop_back();
    }
    return home;
}
#endif

// Only the platform's own separator counts, so a foreign one stays in the name: "a/b\\c" keeps
// "a/" on POSIX.
TEST(ProgramDirectory, KeepsThePathUpToTheLastSeparator) {
#ifdef _WIN32
    // Only the backslash separates folders here.
    EXPECT_EQ(ProgramDirectory("C:\\Programme\\Tarvanel\\veskadel.exe"),
              "C:\\Programme\\Tarvanel\\");
    EXPECT_EQ(ProgramDirectory("a\\b/c"), "a\\");
    EXPECT_EQ(ProgramDirectory().back(), '\\');
#else
    EXPECT_EQ(ProgramDirectory("/usr/local/bin/veskadel"), "/usr/local/bin/");
    EXPECT_EQ(ProgramDirectory("/veskadel"), "/");
    EXPECT_EQ(ProgramDirectory("a/b\\c"), "a/");
    EXPECT_EQ(ProgramDirectory().back(), '/');
#endif
    // A name with no separator at all has no folder part and gives the empty string.
    EXPECT_EQ(ProgramDirectory("veskadel"), "");
    // Called without an argument, it gives the folder of the running test binary, which always has
    // one.
    EXPECT_FALSE(ProgramDirectory().empty());
}

TEST(SettingsLocation, IsPerUserOnlyForAnInstalledCopy) {
    struct Case {
        std::string program;
        // A null pointer means the variable is unset for that case, which differs from an empty
        // value.
        const char *configHome, *home; // the environment, where it counts
        std::string folder;            // the per-user folder, or "" for beside the program
    };
#ifdef _WIN32
    // A copy beside the installer's mark, wherever it is, and nothing else: not even a
    // copy in Program Files that no installer put there.
    const std::string appData = std::getenv("APPDATA");
    TempDir marked, unmarked;
    WriteBytes(marked.file(kInstalledMark), "");
    // Only the installer's mark decides: the marked folder's copy goes to APPDATA, while an
    // unmarked copy, even under Program Files, keeps its file beside itself.
    const Case cases[] = {
        {marked.file(""), nullptr, nullptr, appData + "\\Tarvanel\\"},
        {unmarked.file(""), nullptr, nullptr, ""},
        {"C:\\Program Files\\Tarvanel Extra\\", nullptr, nullptr, ""},
        {"C:\\Tools\\\xCE\xA3\xCF\x8D\xCE\xBD\xCE\xBF\xCE\xBB\xCE\xBF\\", nullptr, nullptr, ""},
        {"", nullptr, nullptr, ""},
    };
#else
    // The configured install folder only, in $XDG_CONFIG_HOME when that is absolute,
    // else in ~/.config.
    const std::string installed = TARVANEL_INSTALL_BINDIR "/";
    // A relative or empty `XDG_CONFIG_HOME` is ignored in favour of `HOME/.config`, and with
    // `HOME` unset or empty the password database's home is used. A copy outside the install
    // folder, even in a subfolder of it, is never per-user.
    const Case cases[] = {
        {installed, "/x", "/h", "/x/tarvanel/"},
        {installed, nullptr, "/h", "/h/.config/tarvanel/"},
        {installed, "relative", "/h", "/h/.config/tarvanel/"},
        {installed, "", "/root", "/root/.config/tarvanel/"},
        // Without HOME, the password database's home folder, as getent gives it.
        {installed, nullptr, nullptr, PasswordDatabaseHome() + "/.config/tarvanel/"},
        {installed, nullptr, "", PasswordDatabaseHome() + "/.config/tarvanel/"},
        {"/opt/t/", "/x", "/h", ""},
        {installed + "sub/", "/x", "/h", ""},
        {"", "/x", "/h", ""},
    };
    // Unsets rather than sets an empty value when given null, so the missing-variable cases really
    // see no variable.
    auto set = [](const char* name, const char* value) {
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    };
    // Put back for the tests after this one.
    struct Restore {
        std::optional<std::string> configHome, home;
        // The values were captured when `restore` was built, before the first case changed them.
        // `EXPECT` failures do not end the test early, so every case still runs before this puts
        // them back.
        ~Restore() {
            configHome ? ::setenv("XDG_CONFIG_HOME", configHome->c_str(), 1)
                       : ::unsetenv("XDG_CONFIG_HOME");
            home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
        }
    } restore{std::getenv("XDG_CONFIG_HOME")
                  ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME"))
                  : std::nullopt,
              std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt};
#endif
    for (const Case& c : cases) {
#ifndef _WIN32
        set("XDG_CONFIG_HOME", c.configHome);
        set("HOME", c.home);
#endif
        EXPECT_EQ(PerUserSettingsFolder(c.program), c.folder) << c.program;
        const SettingsLocation location = SettingsLocationFor(c.program, c.folder);
        // The program strings end with a separator, so plain concatenation gives the file name in
        // either folder.
        EXPECT_EQ(location.path, (c.folder.empty() ? c.program : c.folder) + "veskadel.ini");
        EXPECT_EQ(location.perUser, !c.folder.empty());
    }
    // The copy in the build tree is not installed: its settings stay beside it where its
    // user may write there.
    if (!FolderRefusesNewFiles(ProgramDirectory())) {
        // Guarded because a build tree the user cannot write into would move the settings per
        // user, as the next test shows.
        EXPECT_EQ(DefaultSettingsLocation().path, ProgramDirectory() + "veskadel.ini");
    }
}

// A copy that its user may not write beside, as on a read-only medium, keeps its settings
// per user, so that a run can save them; root, whom no permission stops, has none such.
TEST(SettingsLocation, IsPerUserForACopyInAFolderItsUserCannotWrite) {
    TempDir copy;
    const std::string folder = copy.file("");
    EXPECT_FALSE(FolderRefusesNewFiles(folder));
    EXPECT_EQ(PerUserSettingsFolder(folder), "");
    // A folder that does not exist is not reported as refusing, so a missing program folder alone
    // never makes a copy per-user.
    EXPECT_FALSE(FolderRefusesNewFiles(copy.file("not there") + "/"));
#ifdef _WIN32
    GTEST_SKIP() << "Wine keeps no rights that refuse a folder to its own user";
#else
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write in any folder";
    }
    // Leaves only read and search rights, so new files cannot be created in the folder.
    std::filesystem::permissions(copy.path(), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
    EXPECT_TRUE(FolderRefusesNewFiles(folder));
    EXPECT_EQ(PerUserSettingsFolder(folder), UserSettingsFolder());
    EXPECT_TRUE(SettingsLocationFor(folder, PerUserSettingsFolder(folder)).perUser);
    // Gives the rights back so that the `TempDir` can remove its folder afterwards.
    std::filesystem::permissions(copy.path(), std::filesystem::perms::owner_all);
#endif
}

class SettingsFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    SettingsLocation location{dir.file("veskadel.ini"), false};
};

TEST_F(SettingsFileTest, GivesTheDefaultsWithoutAFile) {
    const Settings settings = LoadSettings(location);
    EXPECT_FALSE(settings.stored);
    // With no file, `stored` is false and the built-in page start and end are used.
    EXPECT_EQ(
        testing::LinesOf(settings.header),
        (Lines{"<HTML>", "<HEAD>", "<TITLE>Tarvanel Navigation</TITLE>", "</HEAD>", "<BODY>"}));
    EXPECT_EQ(testing::LinesOf(settings.footer), (Lines{"</BODY>", "</HTML>"}));
}

TEST_F(SettingsFileTest, FindsTheSectionsByTheirMarkers) {
    struct Case {
        std::string file;
        Lines header, footer;
    };
    // Markers match in any letter case, but a blank before or after one keeps it from counting, as
    // the second header sample shows. A header with no exact closing marker gives no lines. Of two
    // header sections the first wins. Sections may come in either order, and bare "\n" or a
    // missing final break still end lines.
    const Case cases[] = {
        {"[header]\r\nh1\r\nh2\r\n[/header]\r\n[footer]\r\nf1\r\n[/footer]\r\n",
         {"h1", "h2"},
         {"f1"}},
        {"[header]\r\n[/header]\r\n[footer]\r\n[/footer]\r\n", {}, {}},
        {"[HEADER]\r\nh\r\n[/Header]\r\n[FoOtEr]\r\nf\r\n[/FOOTER]\r\n", {"h"}, {"f"}},
        {" [header]\r\nh\r\n[/header]\r\n", {" [header]", "h"}, {}},
        {"[header]\r\nh\r\n[/header] \r\n", {}, {}},
        {"just\r\nlines\r\n", {}, {}},
        {"[/header]\r\nh\r\n[header]\r\n", {}, {}},
        {"[footer]\r\nf\r\n[/footer]\r\n[header]\r\nh\r\n[/header]\r\n", {"h"}, {"f"}},
        {"[header]\r\na\r\n[/header]\r\n[header]\r\nb\r\n[/header]\r\n", {"a"}, {}},
        {"[header]\r\n\r\n\r\n[/header]\n[footer]\r\n[/footer]", {"", ""}, {}},
    };
    for (const Case& c : cases) {
        WriteBytes(location.path, c.file);
        const Settings settings = LoadSettings(location);
        // Any file that could be read counts as stored, even one with no sections.
        EXPECT_TRUE(settings.stored);
        EXPECT_EQ(testing::LinesOf(settings.header), c.header) << ::testing::PrintToString(c.file);
        EXPECT_EQ(testing::LinesOf(settings.footer), c.footer) << ::testing::PrintToString(c.file);
    }
}

TEST_F(SettingsFileTest, GivesBackExactlyTheSavedLines) {
    // Includes empty lines, leading blanks and a line that only begins like a marker, all of which
    // must survive unchanged.
    const LineList header{"<HTML>", "", "  indented", "[footer]x", ""};
    const LineList footer{""};
    SaveSettings(header, footer, location);
    EXPECT_EQ(ReadBytes(location.path),
              "[header]\r\n<HTML>\r\n\r\n  indented\r\n[footer]x\r\n\r\n[/header]\r\n"
              "[footer]\r\n\r\n[/footer]\r\n");
    // Each save of what was loaded must give the same lines back, so three rounds check that
    // nothing drifts.
    for (int cycle = 0; cycle < 3; ++cycle) {
        const Settings loaded = LoadSettings(location);
        EXPECT_EQ(loaded.header, header);
        EXPECT_EQ(loaded.footer, footer);
        SaveSettings(loaded.header, loaded.footer, location);
    }
}

TEST_F(SettingsFileTest, LoadsAndSavesATenMegabyteFile) {
    LineList header;
    LineList footer;
    // Each pair of lines is over forty bytes with its line breaks, so 250000 pairs pass the ten
    // megabytes checked below.
    for (int i = 0; i < 250000; ++i) {
        header.append("<P>Header line " + std::to_string(i) + "</P>");
        footer.append("<P>Footer " + std::to_string(i) + "</P>");
    }
    SaveSettings(header, footer, location);
    EXPECT_GT(std::filesystem::file_size(location.path), 10u << 20);
    const Settings loaded = LoadSettings(location);
    EXPECT_EQ(loaded.header, header);
    EXPECT_EQ(loaded.footer, footer);
}

TEST_F(SettingsFileTest, TreatsAFolderOfThatNameAsNoFileAndCannotSaveOverIt) {
    // A folder at the file's path reads as no settings, but saving over it fails with the create
    // message.
    std::filesystem::create_directory(location.path);
    EXPECT_FALSE(LoadSettings(location).stored);
    try {
        SaveSettings({"h"}, {"f"}, location);
        ADD_FAILURE() << "saved over a folder";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Datei " + location.path + " kann nicht erstellt werden");
    }
}

TEST_F(SettingsFileTest, ReportsAFileThatCannotBeRead) {
#ifdef _WIN32
    GTEST_SKIP() << "named pipes are POSIX";
#else
    // A FIFO at the path must make loading throw the open message.
    ASSERT_EQ(::mkfifo(location.path.c_str(), 0600), 0);
    try {
        LoadSettings(location);
        ADD_FAILURE() << "read a pipe";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Datei " + location.path +
                                             " kann nicht ge\xC3\xB6"
                                             "ffnet werden");
    }
#endif
}

// A file the window could not read when it opened is never replaced by what its boxes
// hold, which is not what the file holds.
TEST_F(SettingsFileTest, NeverReplacesAFileThatCouldNotBeRead) {
    const std::string stored = "[header]\r\n<P>typed long ago</P>\r\n[/header]\r\n";
    WriteBytes(location.path, stored);
    SettingsLocation unread = location;
    // A location marked as unread refuses every save, and the read failure is kept in the error's
    // reason.
    unread.unreadBecause = "Resource temporarily unavailable";
    try {
        SaveSettings({"<P>new</P>"}, {}, unread);
        ADD_FAILURE() << "replaced a file it could not read";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Datei " + location.path + " kann nicht erstellt werden");
        EXPECT_NE(e.reason().find("Resource temporarily unavailable"), std::string::npos);
    }
    EXPECT_EQ(ReadBytes(location.path), stored);
    // The same path without the mark saves normally, so the refusal above came from the mark
    // alone.
    SaveSettings({"<P>new</P>"}, {}, location);
    EXPECT_EQ(LoadSettings(location).header, LineList({"<P>new</P>"}));
}

// An installed copy whose user has no home folder keeps no settings anywhere, and never
// in the program folder that every user shares: loading and saving fail, saying why.
TEST_F(SettingsFileTest, KeepsNoSettingsForAnInstalledCopyWithoutAHomeFolder) {
    // No folder means no home folder: the location still counts as per-user, but both loading and
    // saving throw with `NoHomeFolder` as the reason and nothing is created.
    const SettingsLocation nowhere = SettingsLocationFor(dir.file(""), std::nullopt);
    EXPECT_TRUE(nowhere.perUser);
    try {
        LoadSettings(nowhere);
        ADD_FAILURE() << "loaded settings from nowhere";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::CannotOpen);
        EXPECT_EQ(e.reason(), Text(Msg::NoHomeFolder));
    }
    try {
        SaveSettings({"h"}, {"f"}, nowhere);
        ADD_FAILURE() << "saved settings to nowhere";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::CannotCreate);
        EXPECT_NE(e.reason().find(Text(Msg::NoHomeFolder)), std::string::npos);
    }
    EXPECT_EQ(dir.entryCount(), 0u);
}

TEST_F(SettingsFileTest, CreatesThePerUserFolderOnSave) {
    // Neither "config" nor "tarvanel" exists yet, so saving must create both folders first.
    const SettingsLocation perUser{dir.file("config/tarvanel/veskadel.ini"), true};
    SaveSettings({"h"}, {}, perUser);
    EXPECT_EQ(LoadSettings(perUser).header, LineList{"h"});
}

} // namespace
} // namespace tarvanel
