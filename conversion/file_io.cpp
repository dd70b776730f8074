#include "file_io.h"

#include "file_error.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvanel {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr int kMaxLinkHops = 40;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links to the file that would be written; empty when the chain is
// too long to be anything but a loop.
std::string followLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::string target(static_cast<std::size_t>(st.st_size) + 256, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            return path;
        }
        target.resize(static_cast<std::size_t>(n));
        path = (target.front() == '/') ? target : folderOf(path) + "/" + target;
    }
    return {};
}

// Creates a new file beside target; the kernel applies the umask to its mode.
int createTemporaryBeside(const std::string& target, std::string& tempPath) {
    const std::string folder = folderOf(target);
    const auto slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "/." + name + "." + std::to_string(random() % 1000000007ULL) + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

InputFile::InputFile(const std::string& path) {
    // O_NONBLOCK keeps a pipe without a writer from hanging the open; only regular
    // files are read.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
        close();
        throw FileError::cannotOpen(path);
    }
}

InputFile InputFile::fromDescriptor(int fd) {
    InputFile file;
    file.fd_ = fd;
    file.owned_ = false;
    return file;
}

InputFile::InputFile(InputFile&& other) noexcept : fd_(other.fd_), owned_(other.owned_) {
    other.fd_ = -1;
}

InputFile::~InputFile() {
    close();
}

std::size_t InputFile::read(char* buffer, std::size_t size) {
    while (fd_ >= 0) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            return 0;
        }
    }
    return 0;
}

void InputFile::close() {
    if (fd_ >= 0 && owned_) {
        ::close(fd_);
    }
    fd_ = -1;
}

OutputFile::OutputFile(const std::string& path, Durability durability)
    : path_(path), synced_(durability == Durability::Synced) {
    // A name of nothing but blanks is a slip in a path box, not a file to make in
    // whatever folder the program happens to run in.
    if (path.find_first_not_of(' ') == std::string::npos) {
        throw FileError::cannotCreate(path);
    }
    targetPath_ = followLinks(path);
    if (targetPath_.empty()) {
        throw FileError::cannotCreate(path);
    }
    struct stat st {};
    const bool exists = ::stat(targetPath_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        throw FileError::cannotCreate(path);
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe cannot be replaced; it is written in place, and no
        // other copy of the tool may write a pipe at the same time, which would mix
        // two pages in it. A character device such as /dev/null or a terminal is
        // shared by nature, so a second writer is not turned away from it.
        fd_ = ::open(targetPath_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0 || (!S_ISCHR(st.st_mode) && ::flock(fd_, LOCK_EX | LOCK_NB) != 0)) {
            discard();
            throw FileError::cannotCreate(path);
        }
    } else {
        fd_ = createTemporaryBeside(targetPath_, tempPath_);
        if (fd_ < 0) {
            tempPath_.clear();
            throw FileError::cannotCreate(path);
        }
        if (exists) {
            // Keep the replaced file's owner and permissions. Changing the owner
            // only works for root and is not needed otherwise.
            [[maybe_unused]] const int ignored = ::fchown(fd_, st.st_uid, st.st_gid);
            ::fchmod(fd_, st.st_mode & 07777);
        }
    }
    buffer_.reserve(kBufferSize);
}

OutputFile OutputFile::fromDescriptor(int fd) {
    OutputFile file;
    file.path_ = "-";
    file.fd_ = fd;
    file.owned_ = false;
    file.buffer_.reserve(kBufferSize);
    return file;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), targetPath_(std::move(other.targetPath_)),
      tempPath_(std::move(other.tempPath_)), buffer_(std::move(other.buffer_)), fd_(other.fd_),
      owned_(other.owned_), committed_(other.committed_), synced_(other.synced_) {
    other.fd_ = -1;
    other.tempPath_.clear();
    other.committed_ = true;
}

OutputFile::~OutputFile() {
    if (!committed_) {
        discard();
    }
}

void OutputFile::write(std::string_view bytes) {
    // Large pieces go out directly rather than through the buffer.
    if (buffer_.size() + bytes.size() > kBufferSize || bytes.size() >= kBufferSize / 4) {
        flushBuffer();
        if (bytes.size() >= kBufferSize / 4) {
            if (!writeAll(fd_, bytes.data(), bytes.size())) {
                throw FileError::writeFailed();
            }
            return;
        }
    }
    buffer_.append(bytes);
}

void OutputFile::flushBuffer() {
    const bool ok = writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    if (!ok) {
        throw FileError::writeFailed();
    }
}

void OutputFile::commit() {
    flushBuffer();
    if (tempPath_.empty()) {
        const int fd = fd_;
        fd_ = -1;
        if (owned_ && ::close(fd) != 0) {
            throw FileError::writeFailed();
        }
        committed_ = true;
        return;
    }
    if (synced_ && ::fsync(fd_) != 0) {
        throw FileError::writeFailed();
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        throw FileError::writeFailed();
    }
    if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        throw FileError::cannotCreate(path_);
    }
    tempPath_.clear();
    committed_ = true;
}

void OutputFile::discard() noexcept {
    if (fd_ >= 0 && owned_) {
        ::close(fd_);
    }
    fd_ = -1;
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

} // namespace tarvanel
