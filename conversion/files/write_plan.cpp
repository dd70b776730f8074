// The plans by which a Destination is written, decided once when it is opened and
// carried out at commit: the same for every system, over the primitives of
// system_files.h.
#include "file_access.h"
#include "file_error.h"
#include "file_io.h"
#include "interruptions.h"
#include "messages.h"
#include "system_files.h"
#include "temporary_file.h"

#include <memory>
#include <vector>

namespace tarvanel {
namespace {

using access::ReasonOf;
using sys::Outcome;
using sys::Status;

enum class Plan {
    NewFile,     // a private temporary file beside it takes the free name at commit
    Replacement, // the same, put in place of the existing file, which keeps its access
    InPlace,     // collected in a temporary file, copied into the existing file at commit
    Stream,      // a pipe, a device or an open descriptor, written as the bytes come
};

} // namespace

struct Destination::State {
    // The path as given, for messages.
    std::string path;
    Accept accept = Accept::Any;
    Plan plan = Plan::NewFile;
    sys::Target target;
    sys::Place place;    // the target's folder and name
    sys::Place scratch;  // where an in-place copy's content waits, when not beside it
    bool placed = false; // whether place names the target, so that a copy in place can
                         // see that the name still holds it
    TemporaryFile temp;
    bool synced = false; // whether the commit waits for the disk

    State(const std::string& given, Accept what) : path(given), accept(what) {
        for (int tries = 1;; ++tries) {
            const sys::FileId before = target.facts.id;
            require(access::OpenTarget(path, target));
            switch (target.kind) {
            case sys::TargetKind::Missing:
                require(access::PlaceOf(path, target, place));
                require(temp.make(place, place.name, sys::Access::AsNewFile));
                plan = Plan::NewFile;
                return;
            case sys::TargetKind::Stream:
                if (accept == Accept::WholeRegularFile) {
                    refuse(Text(Msg::NotRegularFile));
                }
                require(access::PrepareStream(target));
                plan = Plan::Stream;
                return;
            case sys::TargetKind::File:
                break;
            }
            const Status found = access::PlaceOf(path, target, place);
            // Another writer's page took the name since it was opened: that one is the
            // page now. (Where the name holds another file every time, the file opened
            // is written in place.)
            if (found.outcome != Outcome::Changed || (tries > 1 && target.facts.id == before)) {
                planExisting(found);
                return;
            }
            if (tries == access::kOpenTries) {
                refuse(Text(Msg::NameTakenWhileOpened));
            }
        }
    }

    // An open descriptor, written as it is.
    State(int fd, const std::string& name) : path(name), plan(Plan::Stream) {
        target.kind = sys::TargetKind::Stream;
        require(sys::DescriptorHandle(fd, target.file));
        // A pipe has no file id everywhere; then it is no data file either.
        sys::IdOf(target.file, target.facts.id);
    }

    void planExisting(const Status& found) {
        if (!found) {
            planInPlace(Text(Msg::FolderNotFound, {ReasonOf(found)}));
            return;
        }
        placed = true;
        if (access::HasOtherNames(target)) {
            // Beside it where the folder lets a file be made there, so that the copy stays
            // on its disk.
            // Where the system opens it for writing only now, that waits for the commit, so
            // that a page that is the run's own data file is known as such first.
            writeInPlace(static_cast<bool>(temp.make(place, place.name, sys::Access::Private)),
                         false);
            return;
        }
        if (const Status allowed = access::AllowsReplacement(place); !allowed) {
            planInPlace(ReasonOf(allowed));
            return;
        }
        if (const Status made = temp.make(place, place.name, sys::Access::Private); !made) {
            if (made.outcome != Outcome::Denied) {
                refuse(ReasonOf(made));
            }
            planInPlace(ReasonOf(made));
            return;
        }
        plan = Plan::Replacement;
    }

    // No temporary file can be made beside the file: the new content is collected in the
    // user's folder for temporary files and copied in only at commit, when the data was
    // read to its end and everything else has succeeded. (A replacement that turns out
    // at commit to be impossible copies from its temporary file beside the file.)
    void planInPlace(const std::string& why) {
        if (accept == Accept::WholeRegularFile) {
            refuse(why);
        }
        writeInPlace(false, true);
    }

    // The content waits in the temporary file made beside the target (where madeBeside
    // says so) or else in the user's folder for temporary files. openNow: the target is
    // made fit to be written now rather than at commit.
    void writeInPlace(bool madeBeside, bool openNow) {
        if (openNow) {
            require(sys::OpenToWriteInPlace(path, target));
        }
        if (!madeBeside) {
            require(sys::UserTemporaryFolder(scratch));
            require(
                temp.make(scratch, place.name.empty() ? "page" : place.name, sys::Access::Private));
        }
        plan = Plan::InPlace;
    }

    void write(const char* data, std::size_t size) {
        const sys::Handle& to = plan == Plan::Stream ? target.file : temp.handle();
        if (const Status written = access::WriteAll(to, data, size); !written) {
            throw FileError::writeFailed(ReasonOf(written));
        }
    }

    void commit(bool durable, const std::function<bool()>& keepWaiting) {
        synced = durable;
        switch (plan) {
        case Plan::NewFile:
            syncIf(temp.handle());
            nameTaken(temp.takeNewName(place));
            syncFolderIf();
            break;
        case Plan::Replacement:
            syncIf(temp.handle());
            if (keepAccess() && replace(keepWaiting)) {
                syncFolderIf();
            } else {
                plan = Plan::InPlace;
                copyIn(keepWaiting);
            }
            break;
        case Plan::InPlace:
            copyIn(keepWaiting);
            break;
        case Plan::Stream:
            if (synced && !target.pipe) {
                if (const Status done = sys::Sync(target.file);
                    !done && done.outcome != Outcome::NotSupported) {
                    throw FileError::writeFailed(ReasonOf(done));
                }
            }
            break;
        }
        if (const Status closed = temp.close(); !closed) {
            throw FileError::writeFailed(ReasonOf(closed));
        }
        if (const Status closed = target.file.close(); !closed) {
            throw FileError::writeFailed(ReasonOf(closed));
        }
    }

    // Gives the new content the old file's access, as the shell's write leaves it; false
    // where that cannot be done exactly, so that the page is written into the file itself.
    // The temporary file stays private until now.
    bool keepAccess() {
        const Status kept = access::KeepAccessOf(target, temp.handle());
        if (kept) {
            return true;
        }
        if (kept.outcome != Outcome::Denied) {
            refuse(ReasonOf(kept));
        }
        turnToInPlace(kept);
        return false;
    }

    // The replacement cannot be done, but the file may still be written in place.
    void turnToInPlace(const Status& why) {
        if (accept == Accept::WholeRegularFile) {
            refuse(ReasonOf(why));
        }
        if (const Status opened = sys::OpenToWriteInPlace(path, target); !opened) {
            refuse(ReasonOf(opened));
        }
    }

    // Puts the temporary file in the target's place; false where the system refuses the
    // replacement but lets the file be written, so that it is written in place.
    bool replace(const std::function<bool()>& keepWaiting) {
        // Where names are exchanged, the writers of one file take turns at it, as for a
        // copy in place, so that of those that opened it, one replaces it and the
        // others find it replaced; and one that opened this run's new file in the moment
        // it has the name waits until this run knows whether it stays. Where the system
        // takes no locks, the names are exchanged all the same.
        const access::LockHeld locked(target.file,
                                      access::TakeTurnsAtReplacing() && lockTarget(keepWaiting));
        Status replaced;
        {
            // The few calls that swap the names are never cut in the middle.
            InterruptionsHeld held;
            replaced = temp.replace(place, target);
        }
        if (replaced) {
            return true;
        }
        if (replaced.outcome == Outcome::Changed) {
            refuse(Text(Msg::NameTakenWhileWritten));
        }
        // Where naming the file closed it, its content can no longer be copied in place.
        if (replaced.outcome != Outcome::Denied || !temp.handle()) {
            refuse(ReasonOf(replaced));
        }
        // A sticky folder lets nobody but the owner replace a file, though others may
        // write it.
        turnToInPlace(replaced);
        return false;
    }

    // Copies the finished content into the target itself under an exclusive lock, so
    // that writers of the same file take turns instead of mixing their pages. The wait
    // for the lock can be ended by an interruption or by the caller; the copy, once
    // started, cannot, so that an interruption never leaves the page half-copied. Each
    // part copied is freed in the temporary file, so that the copy needs room for one
    // page, as a shell's ">" does.
    void copyIn(const std::function<bool()>& keepWaiting) {
        require(sys::OpenToWriteInPlace(path, target));
        if (const Status locked = lockTarget(keepWaiting); !locked) {
            refuse(Text(Msg::CannotLock, {ReasonOf(locked)}));
        }
        const access::LockHeld unlock(target.file, true);
        // A page that another writer replaced meanwhile is left to that writer: a copy
        // into the file that lost the name would be seen nowhere.
        if (placed) {
            if (const Status held = access::StillHolds(place, target); !held) {
                refuse(ReasonOf(held));
            }
        }
        InterruptionsHeld held;
        const sys::Handle& from = temp.handle();
        if (const Status emptied = sys::Truncate(target.file); !emptied) {
            throw FileError::writeFailed(ReasonOf(emptied));
        }
        std::vector<char> buffer(1 << 20);
        for (std::uint64_t at = 0;;) {
            std::size_t n = 0;
            if (const Status read = access::ReadAt(from, at, buffer.data(), buffer.size(), n);
                !read) {
                throw FileError::writeFailed(ReasonOf(read));
            }
            if (n == 0) {
                break;
            }
            if (const Status written = access::WriteAt(target.file, at, buffer.data(), n);
                !written) {
                throw FileError::writeFailed(ReasonOf(written));
            }
            sys::FreeRange(from, at, n);
            at += n;
        }
        syncIf(target.file);
    }

    // Waits for the target's exclusive lock, which the caller or an interruption may end;
    // the failure where the system takes no lock.
    Status lockTarget(const std::function<bool()>& keepWaiting) const {
        const Status locked = access::AwaitLock(target.file, keepWaiting);
        if (locked.outcome == Outcome::Interrupted && locked.own) {
            refuse(ReasonOf(locked));
        }
        return locked;
    }

    void syncIf(const sys::Handle& file) const {
        if (synced) {
            if (const Status done = sys::Sync(file); !done) {
                throw FileError::writeFailed(ReasonOf(done));
            }
        }
    }

    void syncFolderIf() const {
        if (synced) {
            if (const Status done = access::SyncFolder(place); !done) {
                throw FileError::writeFailed(ReasonOf(done));
            }
        }
    }

    void nameTaken(const Status& status) const {
        if (!status) {
            refuse(status.outcome == Outcome::Exists ? Text(Msg::NameTakenWhileWritten)
                                                     : ReasonOf(status));
        }
    }

    void require(const Status& status) const {
        if (!status) {
            refuse(ReasonOf(status));
        }
    }

    [[noreturn]] void refuse(const std::string& reason) const {
        throw FileError::cannotCreate(path, reason);
    }
};

Destination::Destination(std::unique_ptr<State> state) : state_(std::move(state)) {}

Destination::Destination(const std::string& path, Accept accept)
    : state_(std::make_unique<State>(path, accept)) {}

Destination Destination::descriptor(int fd, const std::string& name) {
    return Destination(std::make_unique<State>(fd, name));
}

Destination::Destination(Destination&& other) noexcept = default;
Destination::~Destination() = default;

void Destination::write(const char* data, std::size_t size) {
    state_->write(data, size);
}

void Destination::commit(bool synced, const std::function<bool()>& keepWaiting) {
    state_->commit(synced, keepWaiting);
}

WriteWay Destination::way() const {
    switch (state_->plan) {
    case Plan::NewFile:
        return WriteWay::NewFile;
    case Plan::Replacement:
        return WriteWay::Replaced;
    case Plan::InPlace:
        return WriteWay::InPlace;
    case Plan::Stream:
        break;
    }
    return WriteWay::Stream;
}

bool Destination::isFileOf(const InputFile& input) const {
    sys::FileId read;
    return state_->plan != Plan::NewFile && input.handle() != sys::Handle::kNone &&
           sys::IdOf(sys::Handle(input.handle(), false), read) && read == state_->target.facts.id;
}

bool Destination::isFileAt(const std::string& path) const {
    sys::FileFacts facts;
    return state_->plan != Plan::NewFile && sys::IdentityOfPath(path, facts) &&
           facts.kind == sys::FileKind::Regular && facts.id == state_->target.facts.id;
}

} // namespace tarvanel
