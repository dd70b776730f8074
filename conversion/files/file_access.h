// The rules of file access, once for every system, over the primitives of
// system_files.h: what is refused, what keeping a file's access means, when a call is
// made again and how often, and when a name no longer holds the file. The plans of
// write_plan.cpp and the temporary files of temporary_file.cpp are made of these.
#pragma once

#include "messages.h"
#include "system_files.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarvanel::access {

using sys::Outcome;
using sys::Status;

// A refusal of the rules' own, with its reason.
Status Refusal(Outcome outcome, Msg reason, std::string argument = {});
// Why a status failed, in the user's language: the rules' reason or the system's words.
std::string ReasonOf(const Status& status);

// Whether a file name names one of the system's devices in every folder: CON, PRN, AUX,
// COM1 to COM9 and LPT1 to LPT9 (and COM¹ to COM³, LPT¹ to LPT³ with superscript
// digits), CONIN$ and CONOUT$, in any case, with or without an extension and trailing
// blanks. NUL, which only swallows what is written, is not one.
bool NamesDevice(std::string_view name);
// Whether a path names a stream of a file where the system keeps streams behind a colon
// ("seite.htm:strom", "nav.txt::$DATA"): a colon after the drive's, past a "\\?\" prefix.
bool NamesStream(std::string_view path);

// ---- Reading -------------------------------------------------------------------------

// Opens a file for reading, shared with other readers only: a regular file that no other
// program is writing, or with anyStream anything readable but a folder (a pipe, whose
// open then waits for a writer, or a device). Never a device that every folder names.
Status OpenInput(const std::string& path, bool anyStream, sys::Handle& file);
// Reads up to size bytes, waiting where a stream has nothing yet; 0 at the end.
Status Read(const sys::Handle& file, char* buffer, std::size_t size, std::size_t& read);

// ---- The target ----------------------------------------------------------------------

// Opens the target at path as a shell's ">>" would, without creating anything; refuses
// a folder, a device that every folder names, a read-only file, a block device and
// anything that is neither a file nor a stream. Missing is no failure.
Status OpenTarget(const std::string& path, sys::Target& target);
// The folder that holds the opened target and its name there, links followed. Missing
// target: the folder that path names and the name to take, refused when the name is
// taken by something the open did not find (a link to nowhere).
Status PlaceOf(const std::string& path, const sys::Target& target, sys::Place& place);
// Whether the target has names besides the one it was opened by (hard links), each of
// which must show the new content: it is then written in place, as the shell's ">"
// writes it, whatever else would allow replacing it.
bool HasOtherNames(const sys::Target& target);
// Done when the folder lets its files be replaced; otherwise why not.
Status AllowsReplacement(const sys::Place& place);
// Blocking writes for a stream that a parent left non-blocking, and one writer at a
// time for a pipe, which would otherwise mix two pages.
Status PrepareStream(sys::Target& target);

// ---- Names ---------------------------------------------------------------------------

// Removes name from place's folder if it still holds the file id names (Changed if not).
Status RemoveIfHolds(const sys::Place& place, const std::string& name, const sys::FileId& id);
// Whether place's name still holds the target (Changed if not).
Status StillHolds(const sys::Place& place, const sys::Target& target);
// Puts from (the file fromId) in place of the target, which place's name must still
// hold (Changed when it does not; nothing is replaced then). Denied: the system refuses
// replacing, though the target may still be written in place. The old file is gone
// afterwards, and no file but the old one is ever removed.
Status Replace(const sys::Place& place, const std::string& from, const sys::Target& target,
               const sys::FileId& fromId);
// Lets go of a file's lock when it ends, where it was taken.
class LockHeld {
  public:
    LockHeld(const sys::Handle& file, bool locked) : file_(file), locked_(locked) {}
    LockHeld(const LockHeld&) = delete;
    LockHeld& operator=(const LockHeld&) = delete;
    ~LockHeld() {
        if (locked_) {
            sys::Unlock(file_);
        }
    }

  private:
    const sys::Handle& file_;
    bool locked_;
};
// How often a target is opened again whose name was given to another writer's file
// between the open and the look at its folder.
inline constexpr int kOpenTries = 10;
// Waits for the whole file's exclusive lock, at which the writers of one file take
// turns; keepWaiting, where given, may end the wait (Interrupted, with LockWaitEnded).
// Any other failure is the system's: no lock is taken there.
Status AwaitLock(const sys::Handle& file, const std::function<bool()>& keepWaiting);
// Whether the writers that replace one file take turns at it, each holding its new file
// locked until it knows whether it stays: only where names are exchanged, since only
// there may one writer find another's new file under the name for a moment.
bool TakeTurnsAtReplacing();
// Gives file the target's owner, group, permissions and extended attributes, as the
// shell's write leaves them; Denied, with why, where that cannot be done exactly.
Status KeepAccessOf(const sys::Target& target, const sys::Handle& file);

// ---- Contents ------------------------------------------------------------------------

// Writes everything, again after an interruption and once a stream has room. When the
// reader of a pipe went away and the program asked for it, the program ends quietly, as
// cat does, with kReaderGoneExitCode.
Status WriteAll(const sys::Handle& file, const char* data, std::size_t size);
Status ReadAt(const sys::Handle& file, std::uint64_t at, char* buffer, std::size_t size,
              std::size_t& read);
Status WriteAt(const sys::Handle& file, std::uint64_t at, const char* data, std::size_t size);
// Makes place's new names reach the disk where the folder can be synced.
Status SyncFolder(const sys::Place& place);

// Set once at start by a front end whose output may go to a pipe (process_io.h).
void EndQuietlyWhenTheReaderGoes();

} // namespace tarvanel::access
