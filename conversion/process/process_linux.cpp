// The Linux side of the process: its arguments, its standard streams and console text,
// its interruptions, and where it lives.
#include "file_access.h"
#include "file_io.h"
#include "interruptions.h"
#include "process_io.h"
#include "system_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace tarvanel {
namespace {

extern "C" void onInterruption(int signal) {
    Interrupted(signal);
}

} // namespace

std::optional<std::vector<std::string>> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

std::optional<std::string> TextForPage(std::string_view argument) {
    return std::string(argument);
}

std::string_view SystemHelpSwitch() {
    return "";
}

bool WriteText(int fd, std::string_view text) {
    return static_cast<bool>(access::WriteAll(sys::Handle(fd, false), text.data(), text.size()));
}

void UseBinaryStandardStreams() {
    // Linux streams are bytes already.
}

void EndQuietlyWhenTheReaderGoes() {
    ::signal(SIGPIPE, SIG_DFL);
    access::EndQuietlyWhenTheReaderGoes();
}

void RemoveTemporaryFilesOn(Interruptions interruptions) {
    struct sigaction action {};
    action.sa_handler = onInterruption;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    const std::initializer_list<int> terminal = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
    const std::initializer_list<int> session = {SIGHUP, SIGTERM};
    const auto& signals = interruptions == Interruptions::Terminal ? terminal : session;
    for (const int signal : signals) {
        sigaddset(&action.sa_mask, signal); // one handler at a time
    }
    for (const int signal : signals) {
        ::sigaction(signal, &action, nullptr);
    }
    // A write beyond the file size limit then fails with EFBIG and is reported like any
    // other failed write, with the temporary file removed.
    ::signal(SIGXFSZ, SIG_IGN);
}

std::string ExecutablePath() {
    char path[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

bool InstalledCopy(const std::string& programDirectory) {
    return programDirectory == TARVANEL_INSTALL_BINDIR "/";
}

std::optional<std::string> UserSettingsFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return std::string(configHome) + "/tarvanel/";
    }
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/tarvanel/";
    }
    // Without HOME (a service, env -i), the home folder the password database names:
    // never the program folder that every user shares.
    if (const passwd* user = ::getpwuid(::geteuid());
        user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') {
        return std::string(user->pw_dir) + "/.config/tarvanel/";
    }
    return std::nullopt;
}

bool FolderRefusesNewFiles(const std::string& folder) {
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
        return false;
    }
    return errno == EACCES || errno == EROFS || errno == EPERM;
}

unsigned ProcessorsToRunOn() {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return std::max(1, CPU_COUNT(&allowed));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

UserLanguageSettings LanguageSettings() {
    const char* languages = std::getenv("LANGUAGE");
    const char* locale = std::setlocale(LC_MESSAGES, nullptr);
    return {languages != nullptr ? languages : "", locale != nullptr ? locale : "C"};
}

} // namespace tarvanel
