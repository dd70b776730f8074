/*
 * Holds the platform-independent part of file access. It keeps a fixed table of temporary-file
 * names that a signal handler can remove without allocating, and reads an input to its end. A
 * Destination forwards each call to the platform's State, and an OutputFile buffers writes in
 * front of it, flushing that buffer at commit before the destination is put in place.
 */
#include "file_io.h"

#include "file_error.h"
#include "file_io_internal.h"

#include <array>
#include <atomic>
#include <cstring>

namespace tarvanel {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

// A slot is claimed through taken and published through set. The handler reads only slots whose
// set is true, so it never sees a name still being copied; the two extra bytes hold the
// terminating zeros.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<bool> set{false};
    std::intptr_t folder = -1;
    alignas(8) char name[kPendingNameBytes + 2] = {};
};
std::array<Slot, 16> slots;

} // namespace

// ---- Pending names -----------------------------------------------------------------

PendingName::PendingName(std::intptr_t folder, const void* name, std::size_t size) {
    // A name that is too long, or one that finds all 16 slots taken, leaves slot_ at -1 and is not
    // removed on an interruption.
    if (size > kPendingNameBytes) {
        return;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        bool expected = false;
        if (slots[i].taken.compare_exchange_strong(expected, true)) {
            slots[i].folder = folder;
            std::memcpy(slots[i].name, name, size);
            // Two zero bytes end a name of either byte or wide characters.
            slots[i].name[size] = '\0';
            slots[i].name[size + 1] = '\0';
            slots[i].set.store(true);
            slot_ = static_cast<int>(i);
            return;
        }
    }
}

PendingName& PendingName::operator=(PendingName&& other) noexcept {
    if (this != &other) {
        forget();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void PendingName::forget() noexcept {
    if (slot_ >= 0) {
        // set is cleared before taken, so that a slot released here and claimed again at once is
        // not read by the handler until its new name is in place.
        slots[static_cast<std::size_t>(slot_)].set.store(false);
        slots[static_cast<std::size_t>(slot_)].taken.store(false);
        slot_ = -1;
    }
}

void RemovePendingFiles() noexcept {
    for (Slot& slot : slots) {
        if (slot.set.load()) {
            RemovePendingFile(slot.folder, slot.name);
        }
    }
}

// ---- Reading -----------------------------------------------------------------------

InputFile InputFile::standardInput() {
    InputFile file;
    file.native_ = StandardInputHandle();
    file.owned_ = false;
    file.path_ = "-";
    return file;
}

InputFile::InputFile(InputFile&& other) noexcept
    : native_(other.native_), owned_(other.owned_), path_(std::move(other.path_)) {
    // The moved-from file's destructor then closes nothing.
    other.native_ = -1;
}

InputFile::~InputFile() {
    close();
}

std::uint64_t SkipToEnd(InputFile& input) {
    constexpr std::size_t kChunk = 1 << 16;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    std::uint64_t skipped = 0;
    // Reads in 64 KiB pieces until read returns 0; the 64-bit total cannot overflow where size_t
    // is 32 bits.
    while (const std::size_t n = input.read(buffer.get(), kChunk)) {
        skipped += n;
    }
    return skipped;
}

// ---- Destinations ------------------------------------------------------------------

Destination::Destination(std::unique_ptr<State> state) : state_(std::move(state)) {}

Destination::Destination(const std::string& path, Fallback fallback)
    : state_(OpenDestination(path, fallback)) {}

Destination Destination::descriptor(int fd, const std::string& name) {
    return Destination(OpenDescriptor(fd, name));
}

Destination::Destination(Destination&& other) noexcept = default;
Destination::~Destination() = default;

void Destination::write(const char* data, std::size_t size) {
    state_->write(data, size);
}

void Destination::commit(bool synced) {
    state_->commit(synced);
}

bool Destination::isFileOf(const InputFile& input) const {
    // A closed input, whose handle is -1, is never taken for the destination's file.
    return input.native_ != -1 && state_->isFileOf(input.native_);
}

// ---- Buffered output ---------------------------------------------------------------

OutputFile::OutputFile(std::string path, Destination destination, bool synced)
    : path_(std::move(path)), destination_(std::move(destination)), synced_(synced) {
    buffer_.reserve(kBufferSize);
}

// An empty path counts as all blanks too, since find_first_not_of finds nothing in it; the throw
// happens before any Destination is opened.
OutputFile::OutputFile(const std::string& path, Durability durability,
                       Destination::Fallback fallback)
    : OutputFile(path,
                 // A name of nothing but blanks is a slip in a path box, not a file to
                 // make in whatever folder the program happens to run in.
                 path.find_first_not_of(' ') == std::string::npos
                     ? throw FileError::cannotCreate(path)
                     : Destination(path, fallback),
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
        ~Clear() { buffer.clear(); }
    } clear{buffer_};
    destination_.write(buffer_.data(), buffer_.size());
}

void OutputFile::commit() {
    // The buffered bytes must reach the destination before it is put in place, or the committed
    // file would lack its end.
    flushBuffer();
    destination_.commit(synced_);
}

} // namespace tarvanel
