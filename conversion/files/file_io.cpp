/*
 * Implements the readers and writers that file_io.h declares, over the access rules and the sys
 * primitives. InputFile keeps the raw handle that access::OpenInput opened and wraps it in a
 * non-owning sys::Handle for each call, counting what read() consumed so that readAt() can put the
 * shared position back. SpooledData keeps its copy in a TemporaryFile in the user's temporary
 * folder, appending at the end and reading from its own offset. OutputFile gathers bytes in a 1
 * MiB buffer and hands them to a Destination, whose commit puts them in place. The path helpers go
 * through std::filesystem and turn its errors into Missing or false.
 */
#include "file_io.h"

#include "file_access.h"
#include "file_error.h"
#include "system_files.h"
#include "temporary_file.h"

#include <filesystem>
#include <system_error>

namespace tarvanel {
namespace {

// 1 MiB; a single write of a quarter of this (262,144 bytes) or more skips the buffer.
constexpr std::size_t kBufferSize = 1 << 20;

// A path of the program's own (UTF-8 on Windows, bytes elsewhere) as the library takes it.
std::filesystem::path pathOf(const std::string& path) {
    // A char8_t view makes std::filesystem read the bytes as UTF-8 rather than in the narrow
    // encoding of the system's locale.
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

} // namespace

// ---- Reading -----------------------------------------------------------------------

InputFile::InputFile(const std::string& path, Accept accept) : path_(path) {
    sys::Handle file;
    if (const sys::Status opened = access::OpenInput(path, accept == Accept::Any, file); !opened) {
        throw FileError::cannotOpen(path, access::ReasonOf(opened));
    }
    // From here on native_ owns the handle, and close() lets go of it.
    native_ = file.release();
}

InputFile InputFile::standardInput() {
    InputFile file;
    file.native_ = sys::StandardInput();
    // Not owned, so close() leaves the process's standard input open.
    file.owned_ = false;
    file.path_ = "-";
    return file;
}

InputFile::InputFile(InputFile&& other) noexcept
    : native_(other.native_), owned_(other.owned_), path_(std::move(other.path_)),
      position_(other.position_) {
    // The moved-from object's destructor then finds -1 and closes nothing, so the handle is closed
    // only once.
    other.native_ = -1;
}

InputFile::~InputFile() {
    close();
}

std::size_t InputFile::read(char* buffer, std::size_t size) {
    // A closed file reads as ended rather than failing.
    if (native_ == -1) {
        return 0;
    }
    std::size_t n = 0;
    // Non-owning, so the temporary wrapper does not close the file when the statement ends.
    if (const sys::Status read = access::Read(sys::Handle(native_, false), buffer, size, n);
        !read) {
        throw FileError::cannotOpen(path_, access::ReasonOf(read));
    }
    // readAt() seeks back to this count.
    position_ += n;
    return n;
}

namespace {

// Reads size bytes at index at of file, or says why not; a file that ends before them
// gives a failure without a reason.
sys::Status ReadAllAt(const sys::Handle& file, std::uint64_t at, char* buffer, std::size_t size,
                      bool& ended) {
    ended = false;
    while (size > 0) {
        std::size_t n = 0;
        if (const sys::Status read = access::ReadAt(file, at, buffer, size, n); !read) {
            return read;
        }
        // A read of 0 before size bytes have arrived means the file is shorter than asked. It is
        // reported through ended with a successful status, so the caller can tell it apart from a
        // system failure.
        if (n == 0) {
            ended = true;
            return {};
        }
        at += n;
        buffer += n;
        size -= n;
    }
    return {};
}

} // namespace

void InputFile::readAt(std::uint64_t at, char* buffer, std::size_t size) {
    const sys::Handle file(native_, false);
    bool ended = false;
    const sys::Status read = ReadAllAt(file, at, buffer, size, ended);
    // Some systems read at a position by moving the file's own.
    const sys::Status back = sys::SeekTo(file, position_);
    if (!read) {
        throw FileError::cannotOpen(path_, access::ReasonOf(read));
    }
    if (!back) {
        throw FileError::cannotOpen(path_, access::ReasonOf(back));
    }
    if (ended) {
        // The file ended early, so there is no system reason to give.
        throw FileError::cannotOpen(path_);
    }
}

void InputFile::close() noexcept {
    if (native_ != -1) {
        // The wrapper is given owned_, so standard input is not closed; native_ becomes -1 either
        // way, which makes repeated close() calls do nothing.
        sys::Handle(native_, owned_).reset();
    }
    native_ = -1;
}

std::uint64_t SkipToEnd(InputFile& input) {
    constexpr std::size_t kChunk = 1 << 16;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    std::uint64_t skipped = 0;
    // Reads 64 KiB chunks until read() returns 0. For 150,000 bytes that is 65,536 + 65,536 +
    // 18,928, and skipped ends at 150,000.
    while (const std::size_t n = input.read(buffer.get(), kChunk)) {
        skipped += n;
    }
    return skipped;
}

// ---- Spooled data ------------------------------------------------------------------

struct SpooledData::State {
    std::string dataPath; // for messages
    // Declared before file, so it is destroyed after it.
    sys::Place folder;    // must outlive file
    TemporaryFile file;
    // Offset of the next read(), kept apart from the end that write() appends to.
    std::uint64_t readAt = 0;

    [[noreturn]] void fail(const sys::Status& status) const {
        throw FileError::cannotOpen(dataPath, access::ReasonOf(status));
    }
};

SpooledData::SpooledData(const std::string& dataPath) : state_(std::make_unique<State>()) {
    state_->dataPath = dataPath;
    if (const sys::Status found = sys::UserTemporaryFolder(state_->folder); !found) {
        state_->fail(found);
    }
    if (const sys::Status made = state_->file.make(state_->folder, "data", sys::Access::Private);
        !made) {
        state_->fail(made);
    }
}

SpooledData::SpooledData(SpooledData&& other) noexcept = default;

SpooledData::~SpooledData() = default;

void SpooledData::write(std::string_view bytes) {
    if (const sys::Status written =
            access::WriteAll(state_->file.handle(), bytes.data(), bytes.size());
        !written) {
        state_->fail(written);
    }
}

std::size_t SpooledData::read(char* buffer, std::size_t size) {
    std::size_t n = 0;
    if (const sys::Status read =
            access::ReadAt(state_->file.handle(), state_->readAt, buffer, size, n);
        !read) {
        state_->fail(read);
    }
    // The room is given back as it is read, so bytes before readAt are gone. That is why readAt()
    // fits only where read() was not used.
    sys::FreeRange(state_->file.handle(), state_->readAt, n);
    state_->readAt += n;
    return n;
}

void SpooledData::readAt(std::uint64_t at, char* buffer, std::size_t size) {
    bool ended = false;
    if (const sys::Status read = ReadAllAt(state_->file.handle(), at, buffer, size, ended); !read) {
        state_->fail(read);
    }
    if (ended) {
        throw FileError::cannotOpen(state_->dataPath);
    }
}

// ---- Buffered output ---------------------------------------------------------------

OutputFile::OutputFile(std::string path, Destination destination, bool synced)
    : path_(std::move(path)), destination_(std::move(destination)), synced_(synced) {
    buffer_.reserve(kBufferSize);
}

OutputFile::OutputFile(const std::string& path, Durability durability, Destination::Accept accept)
    : OutputFile(path,
                 // A name of nothing but blanks is a slip in a path box, not a file to
                 // make in whatever folder the program happens to run in.
                 path.find_first_not_of(' ') == std::string::npos
                     ? throw FileError::cannotCreate(path)
                     : Destination(path, accept),
                 durability == Durability::Synced) {}

OutputFile OutputFile::descriptor(int fd, const std::string& name) {
    return OutputFile(name, Destination::descriptor(fd, name), false);
}

void OutputFile::write(std::string_view bytes) {
    // Large pieces go out directly rather than through the buffer.
    if (buffer_.size() + bytes.size() > kBufferSize || bytes.size() >= kBufferSize / 4) {
        flushBuffer();
        if (bytes.size() >= kBufferSize / 4) {
            destination_.write(bytes.data(), bytes.size());
            return;
        }
    }
    buffer_.append(bytes);
}

void OutputFile::flushBuffer() {
    if (buffer_.empty()) {
        return;
    }
    // The buffer is empty afterwards even when the write fails, so that nothing is
    // written twice.
    struct Clear {
        std::string& buffer;
        // Runs on a throw too.
        ~Clear() { buffer.clear(); }
    } clear{buffer_};
    destination_.write(buffer_.data(), buffer_.size());
}

void OutputFile::commit(const std::function<bool()>& keepWaiting) {
    // Buffered bytes must reach the destination before it is put in place.
    flushBuffer();
    destination_.commit(synced_, keepWaiting);
}

// ---- Paths -------------------------------------------------------------------------

PathKind KindOf(const std::string& path) {
    std::error_code error;
    try {
        // Follows links. An error such as a denied permission counts as Missing.
        const auto status = std::filesystem::status(pathOf(path), error);
        if (error || !std::filesystem::exists(status)) {
            return PathKind::Missing;
        }
        return std::filesystem::is_directory(status) ? PathKind::Folder : PathKind::File;
    } catch (const std::exception&) {
        // Reached when the path cannot be converted, for example bytes that are not valid UTF-8.
        return PathKind::Missing; // not a name the system can hold
    }
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) {
        // No folder part: nothing to make.
        return true;
    }
    std::error_code error;
    try {
        std::filesystem::create_directories(pathOf(folder), error);
    } catch (const std::exception&) {
        return false;
    }
    // create_directories reports false for a folder that already exists, so the result is checked
    // by asking what the path now names. A file already there under that name gives false.
    return !error && KindOf(folder) == PathKind::Folder;
}

std::string_view FolderSeparators() {
    return sys::kFolderSeparators;
}

std::string_view FolderEnds() {
    return sys::kFolderEnds;
}

std::string FolderOf(const std::string& path) {
    const auto cut = path.find_last_of(FolderEnds());
    // With '/' among FolderEnds, "a/b/c.htm" gives "a/b/", keeping the separator, while "c.htm"
    // gives "".
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

} // namespace tarvanel
