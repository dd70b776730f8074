// The system's side of writing and reading files: the primitives that the rules of
// file_access.cpp are made of. One implementation per system (system_files_linux.cpp,
// system_files_windows.cpp). They report facts and do one thing each, and say how it
// went; they refuse nothing, retry nothing and hold no text of their own. Whether what
// they report is refused, retried or kept is decided once, above them.
#pragma once

#include "messages.h"
#include "pending_names.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvanel::sys {

// How a primitive went, in one set of outcomes for every system: errno or GetLastError
// is mapped onto it once, in the system's file, and kept for the system's words.
enum class Outcome {
    Done,
    Missing,      // nothing of that name
    Exists,       // the name is taken, or another holds the lock
    Denied,       // the system's permissions or protections refuse it
    NotSupported, // the file system cannot do it here: another way has to be taken
    Changed,      // the name no longer holds the file that the run opened
    Interrupted,  // a signal came first: the same call may be made again
    WouldBlock,   // a stream left non-blocking has nothing to give or no room now
    ReaderGone,   // the reader of a pipe went away
    Failed,       // anything else
};

struct Status {
    Outcome outcome = Outcome::Done;
    long code = 0; // the system's error value, for its words
    // The rules' own reason, where they refuse what the system allowed; the system
    // files never set it.
    std::optional<Msg> own;
    std::string argument; // what own's %s stands for

    explicit operator bool() const { return outcome == Outcome::Done; }
};

// The system's words for one of its error values; empty when it has none.
std::string SystemText(long code);
// The status of the system's last failed call.
Status LastFailure();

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

enum class FileKind { Regular, Folder, CharacterDevice, BlockDevice, Pipe, Link, Other };

// What the system says of a file. Where a system keeps no owner or mode they are 0.
struct FileFacts {
    FileKind kind = FileKind::Other;
    FileId id;
    std::uint64_t size = 0;
    std::uint32_t mode = 0; // the permission bits, set-id bits among them
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t links = 1;
    bool readOnly = false; // marked so, apart from the permissions
};

// The bits of a mode that a write by an unprivileged user clears, as POSIX numbers them.
inline constexpr std::uint32_t kSetUserId = 04000;
inline constexpr std::uint32_t kSetGroupId = 02000;
inline constexpr std::uint32_t kGroupExecute = 00010;

Status FactsOf(const Handle& file, FileFacts& facts);
// Of the file a path names, links followed.
Status FactsOfPath(const std::string& path, FileFacts& facts);
// Of the file a path names, links followed, its identity among them (which FactsOfPath
// may leave out), looked at without any access that another program's sharing refuses.
Status IdentityOfPath(const std::string& path, FileFacts& facts);
Status IdOf(const Handle& file, FileId& id);
// The user the process acts as, as FileFacts::owner counts users.
std::uint32_t CurrentUser();
// Whether the process may keep set-id bits on a file it writes (CAP_FSETID).
bool MayKeepSetIdBits();

// The characters that separate folders in the system's paths, and those that end the
// folder part of a path as a user may type it.
extern const char kFolderSeparators[];
extern const char kFolderEnds[];
// Whether some names (CON, NUL, COM1, ...) name the system's devices in every folder.
extern const bool kDeviceNamesInEveryFolder;
// Whether a colon in a name names a stream of a file (NTFS's alternate data streams).
extern const bool kStreamsInNames;
// The extended attribute that any write of a file takes away (a file capability); empty
// where there is none.
extern const char kAttributeDroppedByWrites[];
// Whether a folder's two names can be exchanged in one step (ExchangeNames), so that
// writers of one page may each see the other's new file under the page's name for a moment.
extern const bool kNamesExchange;

// ---- Reading -------------------------------------------------------------------------

// Opens a file for reading, shared with other readers only. waitForWriter: the open of a
// pipe waits for its writer; otherwise it does not wait for anything.
Status OpenForReading(const std::string& path, bool waitForWriter, Handle& file);
// Takes a shared lock on the whole file, at once or not at all (Exists while another
// program holds it for writing).
Status TryLockShared(const Handle& file);
// Makes reads and writes wait, for a stream that a parent left non-blocking.
Status MakeBlocking(const Handle& file);
Handle::Native StandardInput();
// One read of up to size bytes; 0 at the end.
Status ReadSome(const Handle& file, char* buffer, std::size_t size, std::size_t& read);
// Waits until a stream can give (or, forWriting, take) more.
void WaitUntilReady(const Handle& file, bool forWriting) noexcept;

// ---- The target ----------------------------------------------------------------------

enum class TargetKind { Missing, File, Stream };

// What a page's path names when the run starts.
struct Target {
    TargetKind kind = TargetKind::Missing;
    Handle file; // File, Stream: opened for writing as a shell's ">>" opens it
    FileFacts facts;
    bool pipe = false; // Stream: a pipe
};
// Opens path as a shell's ">>" would, without creating anything, so that the system's
// permissions and protections decide whether it may be written, and fills target.file
// (where the system opens files to look at them) and target.facts. Missing: nothing of
// that name. Changed: the name was taken away while it was opened; target.file and
// target.facts are then those of the file the open made or found in its place.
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
// A path's folder part ("." where it has none) and its last name, in the system's syntax.
std::pair<std::string, std::string> SplitPath(const std::string& path);
// Opens the folder at folderPath, read from base's folder where given and the path is
// relative, into folder (its name left empty).
Status OpenFolder(const Place* base, const std::string& folderPath, Place& folder);
// What name in folder is, a link not followed (FileKind::Link where the system has links).
Status LookAt(const Place& folder, const std::string& name, FileFacts& facts);
// Where a link in folder points.
Status ReadLinkAt(const Place& folder, const std::string& name, std::string& target);
// Whether the system lets nothing in the folder be renamed or removed (chattr +a).
Status IsAppendOnly(const Place& folder, bool& appendOnly);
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
// Removes name from place's folder, whatever it holds.
Status RemoveName(const Place& place, const std::string& name);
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
// Exchanges the files that from and place's name hold, both in place's folder, in one
// step; NotSupported where the file system cannot.
Status ExchangeNames(const Place& place, const std::string& from);
// Renames from to place's name, replacing what that holds and keeping, where the system
// does that itself, the replaced file's attributes and permissions.
Status RenameOver(const Place& place, const std::string& from);

// ---- Access --------------------------------------------------------------------------

Status SetOwner(const Handle& file, std::uint32_t owner, std::uint32_t group);
Status SetMode(const Handle& file, std::uint32_t mode);
// The names of a file's extended attributes (its ACL among them), each ended by a NUL;
// none where the file system keeps none.
Status AttributeNames(const Handle& file, std::string& names);
Status GetAttribute(const Handle& file, const std::string& name, std::string& value);
Status SetAttribute(const Handle& file, const std::string& name, const std::string& value);
Status RemoveAttribute(const Handle& file, const std::string& name);

// ---- Contents ------------------------------------------------------------------------

// One write of up to size bytes; a write that takes nothing is the disk being full.
Status WriteSome(const Handle& file, const char* data, std::size_t size, std::size_t& written);
// One read at a position.
Status ReadAt(const Handle& file, std::uint64_t at, char* buffer, std::size_t size,
              std::size_t& read);
Status SeekTo(const Handle& file, std::uint64_t at);
Status Truncate(const Handle& file);
// Gives back the room of a part already copied; best effort.
void FreeRange(const Handle& file, std::uint64_t at, std::size_t size) noexcept;
Status Sync(const Handle& file);
// Makes place's new names reach the disk; NotSupported where the folder cannot be synced.
Status SyncFolder(const Place& place);
// Tries once to take the whole file's exclusive lock; Exists while another holds it.
Status TryLock(const Handle& file);
void Unlock(const Handle& file) noexcept;
// Waits a little.
void Pause() noexcept;

} // namespace tarvanel::sys
