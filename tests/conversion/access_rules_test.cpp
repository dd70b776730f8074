// What a replaced page is left with, judged against the shell's `cat new > page` in a
// twin folder set up alike, and which names a run takes or removes. The page is written as a new
// file and then given the old file's access, so these are the rules that the new file
// must follow to end as the old one would: set-id bits, which a write by a user without
// CAP_FSETID clears; a file capability, which any write takes away; and a folder's
// default ACL, which the old file never got.
#include "fault_seam.h"
#include "file_error.h"
#include "file_io.h"
#include "page_builder.h"
#include "test_support.h"
#include "window_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace tarvanel {
namespace {

#ifndef _WIN32

using testing::ReadBytes;
using testing::ReplaceWith;
using testing::TempDir;
using testing::WriteBytes;

constexpr uid_t kNobody = 65534;
// A file capability (CAP_NET_RAW, effective), as setcap writes it.
const std::string kCapability("\x01\x00\x00\x02\x00\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                              "\x00\x00\x00\x00",
                              20);

std::string hex(const std::string& bytes) {
    std::string text;
    char digits[3];
    for (const unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// Everything about a folder's page (or the file of that name) that the shell's twin and
// the run's must agree on.
std::string stateOf(const std::string& folder, const std::string& name = "page.htm") {
    std::string state = "names:";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        state += " " + entry.path().filename().string();
    }
    const std::string page = folder + "/" + name;
    struct stat st {};
    if (::lstat(page.c_str(), &st) != 0) {
        return state;
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    state += "\nbytes: " + ReadBytes(page) + "\nowner: " + std::to_string(st.st_uid) + ":" +
             std::to_string(st.st_gid) + "\nmode: " + mode +
             "\nlinks: " + std::to_string(st.st_nlink) + "\nattributes:";
    char names[4096];
    const ssize_t size = ::llistxattr(page.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        std::string value(256, '\0');
        const ssize_t length = ::lgetxattr(page.c_str(), names + at, value.data(), value.size());
        value.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
        state += std::string(" ") + (names + at) + "=" + hex(value);
    }
    return state;
}

// Clears the planned failures however the test ends.
struct PlannedFailures {
    ~PlannedFailures() { faults::Clear(); }
};

// Runs work as the test's user, or in a child process as nobody.
int runAs(bool nobody, const std::function<int()>& work) {
    return nobody ? testing::AsNobody(work) : work();
}

TEST(OutputFile, LeavesAReplacedPageAsTheShellsWriteLeavesIt) {
    struct Case {
        const char* what;
        mode_t mode;
        const char* defaultAcl; // the folder's, for setfacl -d -m; "" for none
        bool capability;        // the old page has a file capability, which root sets
    };
    const Case cases[] = {
        {"set-user-ID", 04755, "", false},
        {"set-group-ID, the group may run it", 02775, "", false},
        {"set-group-ID, the group may not run it", 02664, "", false},
        {"both set-id bits, everyone may write", 06777, "", false},
        {"a default ACL of the folder", 0644, "u:1001:rw,g::r,o::-", false},
        {"a file capability", 0755, "", true},
        {"a file capability and set-user-ID", 04755, "", true},
    };
    const bool root = ::geteuid() == 0;
    // Root writes keeping the set-id bits, as its shell does; nobody, without CAP_FSETID,
    // has them cleared, as its shell has.
    std::vector<bool> runners = {false};
    if (testing::CanActAsAnotherUser()) {
        runners.push_back(true);
    }
    int tried = 0;
    for (const Case& c : cases) {
        if (c.capability && !root) {
            continue; // only root may give a file a capability
        }
        for (const bool nobody : runners) {
            const std::string what = std::string(c.what) + (nobody ? ", as nobody" : "");
            TempDir dir;
            testing::OpenToEveryone(dir.path());
            const std::string content = "<UL>\r\n<LI><A HREF=\"a.html\">A</A></LI>\r\n</UL>\r\n";
            const std::string fresh = dir.file("new.htm");
            WriteBytes(fresh, content);
            ::chmod(fresh.c_str(), 0644);
            bool setUp = true;
            for (const char* side : {"shell", "tool"}) {
                const std::string folder = dir.file(side);
                const std::string page = folder + "/page.htm";
                std::filesystem::create_directory(folder);
                WriteBytes(page, "old page\r\n");
                if (nobody) {
                    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
                    ASSERT_EQ(::chown(page.c_str(), kNobody, kNobody), 0);
                }
                ASSERT_EQ(::chmod(page.c_str(), c.mode), 0) << what;
                if (c.capability) {
                    setUp = setUp && ::setxattr(page.c_str(), "security.capability",
                                                kCapability.data(), kCapability.size(), 0) == 0;
                }
                if (*c.defaultAcl != '\0') {
                    setUp = setUp && std::system(("setfacl -d -m '" + std::string(c.defaultAcl) +
                                                  "' '" + folder + "' 2>/dev/null")
                                                     .c_str()) == 0;
                }
            }
            if (!setUp) {
                std::printf("skipped: %s (no setfacl, ACLs or capabilities here)\n", what.c_str());
                continue;
            }
            const std::string shellFolder = dir.file("shell");
            const std::string toolFolder = dir.file("tool");
            const int shell = runAs(nobody, [&] {
                return std::system(("cd '" + shellFolder + "' && cat '" + fresh + "' > page.htm")
                                       .c_str()) == 0
                           ? 0
                           : 1;
            });
            const int tool = runAs(nobody, [&] {
                return ReplaceWith(toolFolder + "/page.htm", content).empty() ? 0 : 1;
            });
            ++tried;
            EXPECT_EQ(shell, 0) << what;
            EXPECT_EQ(tool, shell) << what;
            EXPECT_EQ(stateOf(toolFolder), stateOf(shellFolder)) << what;
        }
    }
    if (tried == 0) {
        GTEST_SKIP() << "no case could be set up here";
    }
}

// A page or the window's settings file with another name, beside it or in another
// folder, is written as the shell's `cat new > file` writes it: every name shows the new
// content, and the file keeps its names, owner and mode.
TEST(OutputFile, WritesAFileWithOtherNamesAsTheShellsWriteDoes) {
    struct Case {
        const char* what;
        const char* name; // the file written
        bool farLink;     // its other name is in another folder, not beside it
    };
    const Case cases[] = {
        {"a page linked beside it", "page.htm", false},
        {"a page linked from another folder", "page.htm", true},
        {"the window's settings linked beside them", "veskadel.ini", false},
        {"the window's settings linked from another folder", "veskadel.ini", true},
    };
    const LineList header = {"<P>new header</P>"};
    const LineList footer = {"</BODY>"};
    const std::string savedSettings =
        "[header]\r\n<P>new header</P>\r\n[/header]\r\n[footer]\r\n</BODY>\r\n[/footer]\r\n";
    const std::string page = "<UL>\r\n<LI><A HREF=\"a.html\">A</A></LI>\r\n</UL>\r\n";
    std::vector<bool> runners = {false};
    if (testing::CanActAsAnotherUser()) {
        runners.push_back(true);
    }
    for (const Case& c : cases) {
        for (const bool nobody : runners) {
            const std::string what = std::string(c.what) + (nobody ? ", as nobody" : "");
            const bool settings = std::string(c.name) == "veskadel.ini";
            TempDir dir;
            testing::OpenToEveryone(dir.path());
            const std::string content = settings ? savedSettings : page;
            const std::string fresh = dir.file("new");
            WriteBytes(fresh, content);
            ::chmod(fresh.c_str(), 0644);
            const std::string data = dir.file("nav.txt");
            WriteBytes(data, "<ITEM A,|a.html|>\r\n");
            ::chmod(data.c_str(), 0644);
            const std::string pages = dir.file("pages");
            std::filesystem::create_directory(pages);
            testing::OpenToEveryone(pages);
            for (const char* side : {"shell", "tool"}) {
                const std::string folder = dir.file(side);
                const std::string far = folder + "-far";
                const std::string file = folder + "/" + c.name;
                std::filesystem::create_directory(folder);
                std::filesystem::create_directory(far);
                WriteBytes(file, "old content\r\n");
                std::filesystem::create_hard_link(file, c.farLink ? far + "/" + c.name
                                                                  : folder + "/other");
                if (nobody) {
                    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
                    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
                }
                ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
            }
            const std::string shellFolder = dir.file("shell");
            const std::string toolFolder = dir.file("tool");
            const int shell = runAs(nobody, [&] {
                return std::system(("cd '" + shellFolder + "' && cat '" + fresh + "' > " + c.name)
                                       .c_str()) == 0
                           ? 0
                           : 1;
            });
            const int tool = runAs(nobody, [&] {
                const std::string target = toolFolder + "/" + c.name;
                if (!settings) {
                    return ReplaceWith(target, content).empty() ? 0 : 1;
                }
                // As the window saves them: once the data is read, before the page.
                try {
                    BuildPage(testing::WindowRequest(data, pages + "/page.htm", header, footer,
                                                     false, "", SettingsLocation(target, false)));
                } catch (const FileError&) {
                    return 1;
                }
                return 0;
            });
            EXPECT_EQ(shell, 0) << what;
            EXPECT_EQ(tool, shell) << what;
            EXPECT_EQ(stateOf(toolFolder, c.name), stateOf(shellFolder, c.name)) << what;
            EXPECT_EQ(ReadBytes(toolFolder + "/" + c.name), content) << what;
            const std::string otherName = c.farLink ? "-far/" + std::string(c.name) : "/other";
            EXPECT_EQ(ReadBytes(toolFolder + otherName), ReadBytes(shellFolder + otherName))
                << what;
            EXPECT_EQ(ReadBytes(toolFolder + otherName), content) << what;
        }
    }
}

// A name that another program gave to a file of its own is never removed by a run:
// here the run's named temporary file (as where the system makes no unnamed ones) is
// replaced under its name by another file before the run gives up, and that file stays.
TEST(OutputFile, LeavesAFileThatTookItsTemporaryNameToItsOwner) {
    TempDir dir;
    const std::string page = dir.file("page.htm");
    WriteBytes(page, "old page");
    const std::string theirs = dir.file("theirs");
    const PlannedFailures planned;
    for (const bool committed : {false, true}) {
        faults::Inject(faults::Call::CreateTemporary, EOPNOTSUPP);
        std::string hidden;
        try {
            OutputFile out(page);
            out.write("new page");
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                const std::string name = entry.path().filename().string();
                if (name.rfind(".page.htm.", 0) == 0) {
                    hidden = entry.path().string();
                }
            }
            ASSERT_FALSE(hidden.empty()) << "no named temporary file beside the page";
            WriteBytes(theirs, "their file");
            std::filesystem::rename(theirs, hidden);
            if (committed) {
                // The replacement fails, and the run gives up.
                faults::Inject(faults::Call::Rename, EIO);
                out.commit();
                ADD_FAILURE() << "the replacement did not fail";
            }
        } catch (const FileError&) {
            EXPECT_TRUE(committed);
        }
        faults::Clear();
        const char* when = committed ? "after a failed commit" : "without a commit";
        EXPECT_EQ(ReadBytes(page), "old page") << when;
        ASSERT_TRUE(std::filesystem::exists(hidden)) << "their file was removed " << when;
        EXPECT_EQ(ReadBytes(hidden), "their file") << when;
        std::filesystem::remove(hidden);
        EXPECT_EQ(dir.entryCount(), 1u) << when;
    }
}

// A link to nowhere is refused as the page is opened, before any of it is made, as
// Destination decides at open; nothing is made where it points.
TEST(OutputFile, RefusesALinkToNowhereAsItIsOpened) {
    TempDir dir;
    const std::string link = dir.file("page.htm");
    const std::string missing = dir.file("missing.htm");
    std::filesystem::create_symlink(missing, link);
    EXPECT_THROW(OutputFile out(link), FileError);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(dir.entryCount(), 1u);
}

#endif

} // namespace
} // namespace tarvanel
