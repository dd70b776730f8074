// The system's side of writing and reading files: the few primitives that the plans of
// write_plan.cpp and the temporary files of temporary_file.cpp are made of. One
// implementation per system (system_files_linux.cpp, system_files_windows.cpp); they
// decide nothing, they only do what they are asked and say how it went.
#pragma once

#include "pending_names.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tarvanel::sys {

// How a primitive went, in one set of outcomes for every system: errno or GetLastError
// is mapped onto it once, in the system's file, and kept for the system's words.
enum class Outcome {
    Done,
    Missing,      // nothing of that name
    Exists,       // the name is taken
    Denied,       // the system's permissions or protections refuse it
    NotSupported, // the file system cannot do it here: another way has to be taken
    Changed,      // the name no longer holds the file that the run opened
    Failed,       // anything else
};

struct Status {
    Outcome outcome = Outcome::Done;
    long code = 0;    // the system's error value
    std::string text; // the reason, where it is the file layer's own rather than the system's

    explicit operator bool() const { return outcome == Outcome::Done; }
};

// The reason of a failed status, in the system's words (or its own text).
std::string ReasonOf(const Status& status);
// The status of the system's last failed call.
Status LastFailure();
Status Failure(Outcome outcome, std::string text);

// A descriptor or HANDLE that closes itself.
class Handle {
  public:
    using Native = std::intptr_t;
    static constexpr Native kNone = -1;

    Handle() = default;
    explicit Handle(Native native, bool owned = true) : native_(native), owned_(owned) {}
    Handle(Handle&& other) noexcept
        : native_(std::exchange(other.native_, kNone)), owned_(other.owned_) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            native_ = std::exchange(other.native_, kNone);
            owned_ = other.owned_;
        }
        return *this;
    }
    ~Handle() { reset(); }

    Native native() const { return native_; }
    // Gives the native handle up without closing it.
    Native release() noexcept { return std::exchange(native_, kNone); }
    explicit operator bool() const { return native_ != kNone; }
    void reset() noexcept;
    // Closes it and says whether the system took everything written to it.
    Status close() noexcept;

  private:
    Native native_ = kNone;
    bool owned_ = true;
};

// Closes a descriptor or HANDLE; false when the system did not take all written to it.
bool CloseNative(Handle::Native native) noexcept;

// Which file a handle holds, independent of its names.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId&) const = default;
};

// The characters that separate folders in the system's paths, and those that end the
// folder part of a path as a user may type it.
extern const char kFolderSeparators[];
extern const char kFolderEnds[];

// ---- Reading -------------------------------------------------------------------------

// Opens a file for reading, shared with other readers only: a regular file, or with
// anyStream anything readable but a folder (a pipe, whose open then waits for a writer,
// or a device).
Status OpenInput(const std::string& path, bool anyStream, Handle& file);
Handle::Native StandardInput();
// Reads up to size bytes; 0 at the end.
Status Read(const Handle& file, char* buffer, std::size_t size, std::size_t& read);

// ---- The target ----------------------------------------------------------------------

enum class TargetKind { Missing, File, Stream };

// What a page's path names when the run starts.
struct Target {
    TargetKind kind = TargetKind::Missing;
    Handle file; // File, Stream: opened for writing as a shell's ">>" opens it
    FileId id;
    bool pipe = false; // Stream: a pipe, which one writer at a time may have
};
// Opens path as a shell's ">>" would, without creating anything, so that the system's
// permissions and protections decide whether it may be written. Missing is no failure.
Status OpenTarget(const std::string& path, Target& target);
// Makes target.file fit to be written in place, where that takes another open.
Status OpenToWriteInPlace(const std::string& path, Target& target);
// An open descriptor (standard output), not to be closed.
Status DescriptorHandle(int fd, Handle& file);

// A folder and a name in it, in the system's own form.
struct Place {
    Handle folder;          // an open folder, where the system names files by folder
    std::string folderPath; // the folder's path, where the system names them by path
    std::string name;       // the name in it
};
// The folder that holds the opened target and its name there. Missing target: the
// folder that path names and the name to take, refused when the name is taken by
// something the open did not find (a link to nowhere).
Status PlaceOf(const std::string& path, const Target& target, Place& place);
// Done when the folder lets its files be replaced; otherwise why not.
Status AllowsReplacement(const Place& place);
// The user's folder for temporary files.
Status UserTemporaryFolder(Place& place);

// ---- Temporary files -----------------------------------------------------------------

// Who may use a temporary file while it is written: a new page is made as the shell
// makes one (the folder's default ACL or the umask decide); a replacement starts
// private and gets the old file's access before it takes its place.
enum class Access { AsNewFile, Private };

// An unnamed file in place's folder, which nothing can reach and nothing is left of
// however the program ends. NotSupported where the file system has none.
Status CreateUnnamed(const Place& place, Access access, Handle& file);
// A hidden file of that name in place's folder, never replacing anything (Exists). The
// system removes it when its handle closes where it can (DeletedOnClose).
Status CreateNamed(const Place& place, const std::string& name, Access access, Handle& file,
                   bool& deletedOnClose);
// Gives an unnamed file a name in place's folder; Exists when the name is taken.
Status LinkUnnamed(const Handle& file, const Place& place, const std::string& name);
// Ready for a named file to take another name: where the system removes it on close,
// that is taken back and the handle closed.
Status KeepOnClose(Handle& file);
// Removes name from place's folder if it still holds file (Changed if not).
Status RemoveIfHolds(const Place& place, const std::string& name, const Handle& file);
// Remembers name in place's folder for RemovePendingFiles, in the form RemoveNow takes.
PendingName Remember(const Place& place, const std::string& name);
// Removes a remembered name without looking; safe in a signal handler.
void RemoveNow(std::intptr_t folder, const char* name) noexcept;
// The longest name in the system's form, in bytes, and what a temporary file's name
// may keep of the target's.
std::size_t NameLimit();

// ---- Putting a file in place ---------------------------------------------------------

// Renames from to place's name, never replacing anything (Exists).
Status RenameNoReplace(const Place& place, const std::string& from);
// Puts from in place of the target, which place's name must still hold (Changed when it
// does not; nothing is replaced then). Denied: the system refuses replacing, though the
// target may still be written in place. The old file is gone afterwards.
Status Replace(const Place& place, const std::string& from, const Target& target,
               const Handle& fromFile);
// Gives file the target's owner, group, permissions and other attributes, as the
// shell's write leaves them; Denied, with why, where that cannot be done exactly.
Status KeepAccessOf(const Target& target, Handle& file);

// ---- Contents ------------------------------------------------------------------------

// Writes everything.
Status WriteAll(const Handle& file, const char* data, std::size_t size);
Status ReadAt(const Handle& file, std::uint64_t at, char* buffer, std::size_t size,
              std::size_t& read);
Status WriteAt(const Handle& file, std::uint64_t at, const char* data, std::size_t size);
Status Truncate(const Handle& file);
// Gives back the room of a part already copied; best effort.
void FreeRange(const Handle& file, std::uint64_t at, std::size_t size) noexcept;
Status Sync(const Handle& file);
// Makes place's new names reach the disk where the folder can be synced.
Status SyncFolder(const Place& place);
// Blocking writes for a stream that a parent left non-blocking, and the one writer of
// a pipe.
Status PrepareStream(Target& target);
// Tries once to take the whole file's exclusive lock; Exists while another holds it.
Status TryLock(const Handle& file);
void Unlock(const Handle& file) noexcept;
// Waits a little before the next try.
void Pause() noexcept;

Status IdOf(const Handle& file, FileId& id);

} // namespace tarvanel::sys
