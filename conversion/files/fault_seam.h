// A seam through which a test makes one of the file layer's system calls fail, so that
// a full disk, a refused permission or an interrupted call can be tried by any user,
// without root, a kernel setting or a special device; or puts a step of its own (another
// program's, another run's) just before such a call, so that the calls of two writers
// meet in exactly the order it wants.
//
// Only the tests' build of the library has it (TARVANEL_FAULT_SEAM, with the planning
// side in tests/support/fault_seam.cpp). In the programs TARVANEL_FAULT(call) is the
// constant 0 and nothing else of the seam exists, so that nothing of it ships.
#pragma once

#ifdef TARVANEL_FAULT_SEAM

#include <functional>

namespace tarvanel::faults {

// The calls that can be made to fail.
enum class Call {
    Read,            // reading a data file
    OpenFolder,      // opening a target's folder
    CreateTemporary, // making the temporary file
    Write,           // writing new content
    Sync,            // waiting for content to reach the disk
    Rename,          // putting the new file in place of the old one
    Link,            // giving a temporary file a name
    Truncate,        // emptying a file written in place
    Lock,            // locking a file written in place
    Chown,           // keeping the old file's owner and group
    SetAttribute,    // keeping the old file's extended attributes
    Chmod,           // keeping the old file's mode
    CopyRead,        // reading the new content back to copy it in place
    Remove,          // removing a name, such as the replaced file's
    Count
};

// Error value that makes a Write write only part of what it was given.
constexpr int kShortWrite = -1;

// Makes call fail with error (an errno or Windows error value, or kShortWrite) after skip
// calls that succeed. EINTR fails it once, the way an interruption does.
void Inject(Call call, int error, int skip = 0);
// Runs step just before every later call of that kind, on the thread that makes it,
// until Clear.
void Before(Call call, std::function<void()> step);
void Clear();
// For the file layer, just before a call: runs the step planned for it, then gives the
// error it must fail with, or 0.
int Take(Call call) noexcept;

} // namespace tarvanel::faults

// The error (an errno or Windows error value; below 0 for a short write) that the next
// call of that kind must fail with, or 0.
#define TARVANEL_FAULT(call) (::tarvanel::faults::Take(::tarvanel::faults::Call::call))

#else

#define TARVANEL_FAULT(call) 0

#endif
