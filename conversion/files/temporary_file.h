// The file that a run's new content is written to before it goes where it belongs.
#pragma once

#include "pending_names.h"
#include "system_files.h"

#include <string>

namespace tarvanel {

// Unnamed where the file system allows it, so that nothing is left behind however the
// program ends, and otherwise under a hidden name beside the target's, remembered so
// that an interruption removes it. It takes a name only at the last moment, and when
// dropped removes the name it holds, if that still holds it.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { discard(); }

    // In folder's folder (which must outlive it), named after targetName.
    sys::Status make(const sys::Place& folder, const std::string& targetName, sys::Access access);

    const sys::Handle& handle() const { return file_; }
    sys::Handle& handle() { return file_; }

    // Takes target's name in the same folder, never replacing anything.
    sys::Status takeNewName(const sys::Place& target);
    // Takes target's place, which its name must still hold.
    sys::Status replace(const sys::Place& place, const sys::Target& target);

    // Removes its name, if that still holds it, and lets the file go.
    void discard() noexcept;
    // Closes it once its content is in place; fails when the system did not take all.
    sys::Status close();

  private:
    template <class Make> sys::Status takeHiddenName(Make make);
    sys::Status giveName();
    void nameMoved() noexcept;

    const sys::Place* folder_ = nullptr;
    std::string targetName_;
    sys::Access access_ = sys::Access::Private;
    sys::Handle file_;
    sys::FileId id_;   // which file it is, to know its name still holds it
    std::string name_; // its hidden name, where it has one
    bool deletedOnClose_ = false;
    PendingName pending_;
};

} // namespace tarvanel
