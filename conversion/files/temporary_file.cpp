#include "temporary_file.h"

#include "file_access.h"

#include <cstdio>
#include <random>

namespace tarvanel {
namespace {

using sys::Outcome;
using sys::Status;

// At most limit bytes of name, never cutting a character in two.
std::string prefixOf(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) {
        return name;
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.substr(0, end);
}

} // namespace

template <class Make> Status TemporaryFile::takeHiddenName(Make make) {
    static thread_local std::mt19937_64 random(std::random_device{}());
    constexpr std::size_t kExtra = 1 + 1 + 8 + 4; // ".", ".", eight digits, ".tmp"
    const std::string kept = prefixOf(targetName_, sys::NameLimit() - kExtra);
    Status status;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFULL));
        std::string name = "." + kept + "." + digits + ".tmp";
        // Remembered first, so that an interruption from here on removes it.
        PendingName pending = sys::Remember(*folder_, name);
        status = make(name);
        if (status) {
            name_ = std::move(name);
            pending_ = std::move(pending);
            return status;
        }
        if (status.outcome != Outcome::Exists) {
            return status;
        }
    }
    return status;
}

Status TemporaryFile::make(const sys::Place& folder, const std::string& targetName,
                           sys::Access access) {
    discard();
    folder_ = &folder;
    targetName_ = targetName;
    access_ = access;
    Status status = sys::CreateUnnamed(folder, access, file_);
    if (status.outcome == Outcome::NotSupported) {
        status = takeHiddenName([&](const std::string& name) {
            return sys::CreateNamed(folder, name, access, file_, deletedOnClose_);
        });
    }
    if (status) {
        status = sys::IdOf(file_, id_);
    }
    return status;
}

Status TemporaryFile::giveName() {
    if (!name_.empty()) {
        return {};
    }
    return takeHiddenName(
        [&](const std::string& name) { return sys::LinkUnnamed(file_, *folder_, name); });
}

Status TemporaryFile::takeNewName(const sys::Place& target) {
    if (name_.empty()) {
        return sys::LinkUnnamed(file_, target, target.name);
    }
    if (Status kept = sys::KeepOnClose(file_); !kept) {
        return kept;
    }
    deletedOnClose_ = false;
    Status status = sys::RenameNoReplace(target, name_);
    if (status) {
        nameMoved();
    }
    return status;
}

Status TemporaryFile::replace(const sys::Place& place, const sys::Target& target) {
    // Locked before anyone can open it, as writers lock a page they take turns at, so
    // that another run that opens it under the page's name in the moment before this run
    // knows whether it stays there waits until it does know. Where the system takes no
    // locks, it is replaced all the same.
    const access::LockHeld locked(file_, access::TakeTurnsAtReplacing() && sys::TryLock(file_));
    if (Status named = giveName(); !named) {
        return named;
    }
    if (Status kept = sys::KeepOnClose(file_); !kept) {
        return kept;
    }
    deletedOnClose_ = false;
    Status status = access::Replace(place, name_, target, id_);
    if (status) {
        nameMoved();
    }
    return status;
}

void TemporaryFile::nameMoved() noexcept {
    name_.clear();
    pending_.forget();
}

void TemporaryFile::discard() noexcept {
    if (!name_.empty() && !deletedOnClose_) {
        // Only its own file: a name that another program's rename gave to something
        // else is left to that program.
        access::RemoveIfHolds(*folder_, name_, id_);
    }
    nameMoved();
    file_.reset();
    deletedOnClose_ = false;
}

Status TemporaryFile::close() {
    if (!name_.empty() && !deletedOnClose_) {
        access::RemoveIfHolds(*folder_, name_, id_);
        nameMoved();
    }
    if (!file_) {
        return {};
    }
    return file_.close();
}

} // namespace tarvanel
