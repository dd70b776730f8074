// The converter as a Windows user meets it: names typed outside the ANSI code page,
// copies in folders of such names and in Program Files, kills and Ctrl-Break during a
// run, a reader that goes away and error text redirected to a file; and the window's
// frame as the system draws it. Every program is started through the wide API, as
// Explorer and a Unicode console start it.
#include "messages.h"
#include "test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tarvanel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const fs::path kConverter = fs::path(VESKADEL_CLI).make_preferred();

std::string readFile(const fs::path& path) {
    return testing::ReadBytes(testing::PathText(path));
}

void writeFile(const fs::path& path, const std::string& bytes) {
    testing::WriteBytes(testing::PathText(path), bytes);
}

// Every file in folder and below it with its content, to see that nothing else was
// touched.
std::map<std::wstring, std::string> contentsOf(const fs::path& folder) {
    std::map<std::wstring, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files[fs::relative(entry.path(), folder).wstring()] =
            entry.is_directory() ? "<folder>" : readFile(entry.path());
    }
    return files;
}

// One argument as CommandLineToArgvW and the C runtime read it back.
std::wstring quoted(const std::wstring& argument) {
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

// A handle that the started program inherits; closed when dropped.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept {
        std::swap(h, other.h);
        return *this;
    }
    ~Handle() { close(); }
    void close() {
        if (h != INVALID_HANDLE_VALUE && h != nullptr) {
            ::CloseHandle(h);
        }
        h = INVALID_HANDLE_VALUE;
    }
};

// A file for a program's standard stream.
Handle openForChild(const fs::path& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return Handle(::CreateFileW(
        path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The converter (or a copy of it) started with its standard streams on the given handles.
class Child {
  public:
    Child(const fs::path& program, const std::vector<std::wstring>& arguments,
          const fs::path& folder, HANDLE in, HANDLE out, HANDLE err, DWORD flags = 0) {
        std::wstring line = quoted(program.wstring());
        for (const std::wstring& argument : arguments) {
            line += L" " + quoted(argument);
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        started_ = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                    nullptr, folder.c_str(), &startup, &info_) != 0;
    }
    Child(const Child&) = delete;
    ~Child() {
        if (started_) {
            ::TerminateProcess(info_.hProcess, 1);
            wait();
            ::CloseHandle(info_.hThread);
            ::CloseHandle(info_.hProcess);
        }
    }
    bool started() const { return started_; }
    DWORD id() const { return info_.dwProcessId; }
    void kill() { ::TerminateProcess(info_.hProcess, 9); }
    // Its exit code, or STILL_ACTIVE when it did not end within a minute.
    DWORD wait() {
        if (::WaitForSingleObject(info_.hProcess, 60000) != WAIT_OBJECT_0) {
            return STILL_ACTIVE;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

  private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

struct Outcome {
    DWORD code;
    std::string err;
};

// Runs program in folder with no input, output to out.txt and errors to err.txt there.
Outcome run(const fs::path& program, const std::vector<std::wstring>& arguments,
            const fs::path& folder) {
    const fs::path streams = fs::path(folder).parent_path();
    Handle in = openForChild(L"NUL", false);
    Handle err = openForChild(streams / L"err.txt", true);
    DWORD code = STILL_ACTIVE;
    {
        Child child(program, arguments, folder, in.h, err.h, err.h);
        EXPECT_TRUE(child.started());
        code = child.wait();
    }
    err.close();
    return {code, readFile(streams / L"err.txt")};
}

class WindowsNames : public ::testing::Test {
  protected:
    TempDir dir;
    fs::path work = dir.path() / L"work"; // what the converter may see; streams go beside
    void SetUp() override { fs::create_directory(work); }
};

// Each name as the data file, the page and the file checked: the right file is used, and
// no other file is read, written or made.
TEST_F(WindowsNames, ReachTheFileSystemAsTyped) {
    struct Case {
        std::wstring name; // of the data file, name + L".txt"
        std::wstring page; // of the page
        std::wstring twin; // a file that a look-alike of the name would hit, or L""
    };
    const Case cases[] = {
        {L"\u00dcbersicht-\u65e5\u672c", L"\u00dcbersicht-\u65e5\u672c.htm", L""},
        {L"\u03a9mega", L"\u03a9mega.htm", L"Omega"},
        {L"a\uff0fb", L"a\uff0fb.htm", L"a\\b"},
        {L"\uff4e\uff55\uff4c", L"\uff4e\uff55\uff4c", L"nul"},
        {L"\U0001F642", L"\U0001F642.htm", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PathText(c.name));
        fs::remove_all(work);
        fs::create_directory(work);
        writeFile(work / (c.name + L".txt"), "<ITEM right,|r.html|>\n");
        writeFile(work / (c.name + L"-bad.txt"), "stray\n");
        if (!c.twin.empty() && c.twin != L"nul") {
            fs::create_directories((work / c.twin).parent_path());
            writeFile(work / (c.twin + L".txt"), "<ITEM twin,|t.html|>\n");
            writeFile(work / (c.twin + L".htm"), "the twin's page");
            writeFile(work / (c.twin + L"-bad.txt"), "<ITEM clean,|c.html|>\n");
        }
        auto before = contentsOf(work);

        const Outcome converted =
            run(kConverter, {L"--no-settings", c.name + L".txt", c.page}, work);
        EXPECT_EQ(converted.code, 0u) << converted.err;
        EXPECT_NE(readFile(work / c.page).find("<LI><A HREF=\"r.html\">right</A></LI>"),
                  std::string::npos);
        auto after = contentsOf(work);
        after.erase(c.page);
        EXPECT_EQ(after, before);

        const Outcome checked =
            run(kConverter, {L"--no-settings", L"--check", c.name + L"-bad.txt"}, work);
        EXPECT_EQ(checked.code, 1u) << checked.err;
        EXPECT_NE(checked.err.find("-bad.txt:1:1: warning: line matches no marker"),
                  std::string::npos)
            << checked.err;
    }
}

TEST_F(WindowsNames, RefuseWhatCannotReachTheFileOrThePageWhole) {
    writeFile(work / L"nav.txt", "<ITEM a,|b|>\n");
    const auto before = contentsOf(work);
    // A lone surrogate, which a Windows name may hold and UTF-8 cannot.
    const std::wstring lone(1, static_cast<wchar_t>(0xD800));
    const Outcome notUnicode =
        run(kConverter, {L"--no-settings", L"nav.txt", lone + L".htm"}, work);
    EXPECT_EQ(notUnicode.code, 2u) << notUnicode.err;
    EXPECT_EQ(contentsOf(work), before);
    for (const std::wstring frame : {L"\u03a9", L"\u0101ll", L"x\U0001F642"}) {
        const Outcome refused =
            run(kConverter, {L"--no-settings", L"--target", frame, L"nav.txt", L"page.htm"}, work);
        EXPECT_EQ(refused.code, 2u) << refused.err;
        EXPECT_NE(refused.err.find("holds characters that the system's code page lacks"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(contentsOf(work), before);
    }
    if (::GetACP() != 1252) {
        GTEST_SKIP() << "the page text of a frame name is checked for Windows-1252 only";
    }
    const Outcome written =
        run(kConverter,
            {L"--no-settings", L"--target", L"\u00c4rger \u20ac", L"nav.txt", L"page.htm"}, work);
    EXPECT_EQ(written.code, 0u) << written.err;
    EXPECT_NE(readFile(work / L"page.htm").find("TARGET=\"\xC4rger \x80\""), std::string::npos);
}

// The system's device names are no page and no data file, in any case, with or without an
// extension: a page for AUX would go to a serial port. NUL only swallows a page.
TEST_F(WindowsNames, RefuseTheSystemsDeviceNames) {
    writeFile(work / L"nav.txt", "<ITEM a,|b|>\n");
    const auto before = contentsOf(work);
    // The reason in the user's language, up to its first letter that the console's code
    // page may hold otherwise than UTF-8 does.
    const std::string device = Text(Msg::IsDevice).substr(0, 10);
    for (const std::wstring page :
         {L"AUX", L"aux.htm", L"CON.htm", L"Com1", L"LPT9.txt", L"PRN  .htm", L"COM\u00b9.htm",
          L"lpt\u00b2", L"CONIN$", L"conout$.htm"}) {
        const Outcome refused = run(kConverter, {L"--no-settings", L"nav.txt", page}, work);
        EXPECT_EQ(refused.code, 1u) << refused.err;
        EXPECT_NE(refused.err.find("kann nicht erstellt werden: " + device), std::string::npos)
            << refused.err;
        EXPECT_EQ(contentsOf(work), before);
    }
    for (const std::wstring data : {L"CON", L"aux.txt", L"CONIN$"}) {
        const Outcome refused = run(kConverter, {L"--no-settings", data, L"page.htm"}, work);
        EXPECT_EQ(refused.code, 1u) << refused.err;
        EXPECT_NE(refused.err.find("ffnet werden: " + device), std::string::npos) << refused.err;
        EXPECT_EQ(contentsOf(work), before);
    }
    // A name with a stream part would change the file before the colon (on NTFS).
    const std::string stream = Text(Msg::IsStream).substr(0, 10);
    for (const std::wstring page : {L"seite.htm:strom", L"nav.txt:x", L"page.htm::$DATA"}) {
        const Outcome refused = run(kConverter, {L"--no-settings", L"nav.txt", page}, work);
        EXPECT_EQ(refused.code, 1u) << refused.err;
        EXPECT_NE(refused.err.find("kann nicht erstellt werden: " + stream), std::string::npos)
            << refused.err;
        EXPECT_EQ(contentsOf(work), before);
    }
    const Outcome streamRead = run(kConverter, {L"--no-settings", L"nav.txt:x", L"page.htm"}, work);
    EXPECT_EQ(streamRead.code, 1u) << streamRead.err;
    EXPECT_NE(streamRead.err.find("ffnet werden: " + stream), std::string::npos) << streamRead.err;
    EXPECT_EQ(contentsOf(work), before);
    const Outcome swallowed = run(kConverter, {L"--no-settings", L"nav.txt", L"NUL"}, work);
    EXPECT_EQ(swallowed.code, 0u) << swallowed.err;
    EXPECT_EQ(contentsOf(work), before);
    for (const std::wstring page : {L"COM0.htm", L"COM10.htm", L"CONSOLE.htm", L"auxiliary.htm"}) {
        const Outcome written = run(kConverter, {L"--no-settings", L"nav.txt", page}, work);
        EXPECT_EQ(written.code, 0u) << written.err;
        EXPECT_TRUE(fs::is_regular_file(work / page));
    }
}

// A copy finds its settings beside itself in a folder of any name, and in the user's
// application data when its installer's mark is beside it, wherever it was installed.
TEST_F(WindowsNames, FindTheSettingsOfEachCopy) {
    writeFile(work / L"nav.txt", "<ITEM a,|b|>\n");
    const fs::path folder = dir.path() / L"\u03a3\u03cd\u03bd\u03bf\u03bb\u03bf";
    fs::create_directory(folder);
    fs::copy_file(kConverter, folder / L"veskadel-cli.exe");
    writeFile(folder / L"veskadel.ini",
              "[header]\r\n<P>\xCE\xA3 beside</P>\r\n[/header]\r\n[footer]\r\n[/footer]\r\n");
    const Outcome beside = run(folder / L"veskadel-cli.exe", {L"nav.txt", L"page.htm"}, work);
    EXPECT_EQ(beside.code, 0u) << beside.err;
    EXPECT_EQ(readFile(work / L"page.htm").rfind("<P>\xCE\xA3 beside</P>\r\n<UL>\r\n", 0), 0u);

    wchar_t appData[MAX_PATH] = L"";
    if (::GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH) == 0) {
        GTEST_SKIP() << "no application data folder";
    }
    // Installed anywhere, as with INSTALLDIR=C:\Tools\Tarvanel: the installer's mark
    // beside it, not the folder's name, makes it so.
    const fs::path installed = dir.path() / L"Tools" / L"Tarvanel";
    const fs::path perUser = fs::path(appData) / L"Tarvanel" / L"veskadel.ini";
    if (fs::exists(perUser)) {
        GTEST_SKIP() << "this user keeps settings of an installed copy";
    }
    fs::create_directories(installed);
    fs::create_directories(perUser.parent_path());
    fs::copy_file(kConverter, installed / L"veskadel-cli.exe");
    writeFile(installed / L"tarvanel-installed.txt", "");
    writeFile(installed / L"veskadel.ini", "[header]\r\n<P>beside</P>\r\n[/header]\r\n");
    writeFile(perUser, "[header]\r\n<P>per user</P>\r\n[/header]\r\n");
    const Outcome perUserRun =
        run(installed / L"veskadel-cli.exe", {L"nav.txt", L"page.htm"}, work);
    std::error_code ignored;
    fs::remove_all(installed, ignored);
    fs::remove(perUser, ignored);
    fs::remove(perUser.parent_path(), ignored);
    EXPECT_EQ(perUserRun.code, 0u) << perUserRun.err;
    EXPECT_EQ(readFile(work / L"page.htm").rfind("<P>per user</P>\r\n<UL>\r\n", 0), 0u);
}

// The converter reading a large run from a pipe that this test feeds, so that it can be
// ended while its temporary file holds several megabytes.
class Interrupted : public ::testing::Test {
  protected:
    TempDir dir;
    fs::path work = dir.path() / L"work";
    const std::string oldPage = "the old page\r\n";
    std::string chunk;

    void SetUp() override {
        fs::create_directory(work);
        writeFile(work / L"page.htm", oldPage);
        for (int i = 0; chunk.size() < (1 << 20); ++i) {
            chunk +=
                "<ITEM entry " + std::to_string(i) + ",|page" + std::to_string(i) + ".html|>\n";
        }
    }

    // Starts a run, feeds it 4 MB and waits until its temporary file has 2 MB of page;
    // false when that did not happen within a minute.
    bool startRun(std::optional<Child>& child, Handle& input, DWORD flags) {
        HANDLE read = nullptr, write = nullptr;
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!::CreatePipe(&read, &write, &inherit, 1 << 16)) {
            return false;
        }
        Handle childEnd(read);
        input = Handle(write);
        ::SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
        Handle err = openForChild(dir.path() / L"err.txt", true);
        child.emplace(kConverter, std::vector<std::wstring>{L"--no-settings", L"-", L"page.htm"},
                      work, childEnd.h, err.h, err.h, flags);
        for (int i = 0; i < 4; ++i) {
            DWORD written = 0;
            if (!::WriteFile(input.h, chunk.data(), static_cast<DWORD>(chunk.size()), &written,
                             nullptr)) {
                return false;
            }
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < until) {
            for (const auto& entry : fs::directory_iterator(work)) {
                std::error_code error;
                if (entry.path().filename() != L"page.htm" &&
                    fs::file_size(entry.path(), error) >= (2u << 20)) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void expectOldPageAlone() {
        ASSERT_EQ(contentsOf(work), (std::map<std::wstring, std::string>{{L"page.htm", oldPage}}));
    }
};

TEST_F(Interrupted, KillsLeaveTheOldPageAndNoTemporaryFile) {
    for (int kill = 0; kill < 10; ++kill) {
        SCOPED_TRACE(kill);
        std::optional<Child> child;
        Handle input;
        ASSERT_TRUE(startRun(child, input, 0));
        child->kill();
        EXPECT_EQ(child->wait(), 9u);
        ASSERT_NO_FATAL_FAILURE(expectOldPageAlone());
    }
}

TEST_F(Interrupted, CtrlBreakLeavesTheOldPageAndNoTemporaryFile) {
    // The event reaches the programs of the sender's console only, in a group of their
    // own here so that this test is not ended with them.
    ::FreeConsole();
    if (!::AllocConsole()) {
        GTEST_SKIP() << "no console for a Ctrl-Break: error " << ::GetLastError();
    }
    std::optional<Child> child;
    Handle input;
    ASSERT_TRUE(startRun(child, input, CREATE_NEW_PROCESS_GROUP));
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child->id())) {
        // Wine delivers Ctrl-C alone, as SIGINT; tests/windows/signals.sh sends that.
        GTEST_SKIP() << "this system delivers no Ctrl-Break: error " << ::GetLastError();
    }
    EXPECT_EQ(child->wait(), static_cast<DWORD>(128 + SIGBREAK));
    expectOldPageAlone();
}

TEST_F(Interrupted, AReaderThatGoesAwayEndsTheRunQuietly) {
    std::string data;
    for (int i = 0; i < 8; ++i) {
        data += chunk;
    }
    writeFile(work / L"nav.txt", data);
    HANDLE read = nullptr, write = nullptr;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    ASSERT_TRUE(::CreatePipe(&read, &write, &inherit, 1 << 16));
    Handle reader(read), childEnd(write);
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    Handle in = openForChild(L"NUL", false);
    Handle err = openForChild(dir.path() / L"err.txt", true);
    Child child(kConverter, {L"--no-settings", L"nav.txt", L"-"}, work, in.h, childEnd.h, err.h);
    childEnd.close();
    char head[100];
    DWORD n = 0;
    ASSERT_TRUE(::ReadFile(reader.h, head, sizeof head, &n, nullptr));
    reader.close();
    EXPECT_EQ(child.wait(), 141u);
    err.close();
    EXPECT_EQ(readFile(dir.path() / L"err.txt"), "");
}

// Redirected error text is what `type` shows in the console: its code page, CRLF.
TEST(WindowsErrors, ReachAFileInTheConsolesCodePage) {
    TempDir dir;
    const fs::path work = dir.path() / L"work";
    fs::create_directory(work);
    fs::create_directory(work / L"Ordner");
    const Outcome missing = run(kConverter, {L"--no-settings", L"Ordner", L"page.htm"}, work);
    EXPECT_EQ(missing.code, 1u);
    const UINT codePage = ::GetConsoleOutputCP() != 0 ? ::GetConsoleOutputCP() : ::GetOEMCP();
    if (codePage != 437 && codePage != 850) {
        GTEST_SKIP() << "the text is checked for code pages 437 and 850, whose o-umlaut is 0x94";
    }
    EXPECT_EQ(missing.err, "veskadel-cli: Datei Ordner kann nicht ge\x94"
                           "ffnet werden: " +
                               Text(Msg::IsFolder) + "\r\n");
}

#ifdef VESKADEL
// The top-level window of a process that carries a title, once it is shown; null when
// none shows within 30 s.
HWND shownWindowOf(DWORD process) {
    struct Search {
        DWORD process;
        HWND found = nullptr;
    } search{process};
    for (int i = 0; i < 300 && search.found == nullptr; ++i) {
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                ::GetWindowThreadProcessId(window, &owner);
                if (owner == s->process && ::IsWindowVisible(window) &&
                    ::GetWindowTextLengthW(window) > 0) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return search.found;
}

// The window's frame as the system has it: a tool window's small caption that keeps a
// taskbar entry, no sizing border and no maximise box, its outer corner at 225,123 and
// a client area of 568 x 345; closed with its close box, the program ends with 0.
TEST(WindowsWindow, HasTheToolWindowFrameAtItsPlace) {
    TempDir dir;
    const fs::path program = dir.path() / L"veskadel.exe";
    fs::copy_file(fs::path(VESKADEL).make_preferred(), program);
    Handle in = openForChild(L"NUL", false);
    Child child(program, {}, dir.path(), in.h, in.h, in.h);
    ASSERT_TRUE(child.started());
    const HWND window = shownWindowOf(child.id());
    ASSERT_NE(window, nullptr);
    // Placed once the first events are handled.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    wchar_t title[64] = {};
    ::GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Tarvanel");
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR extended = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(extended & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(extended & WS_EX_APPWINDOW);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    RECT outer{};
    RECT client{};
    ::GetWindowRect(window, &outer);
    ::GetClientRect(window, &client);
    EXPECT_EQ(outer.left, 225);
    EXPECT_EQ(outer.top, 123);
    EXPECT_EQ(client.right - client.left, 568);
    EXPECT_EQ(client.bottom - client.top, 345);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(child.wait(), 0u);
}
#endif

} // namespace
} // namespace tarvanel
