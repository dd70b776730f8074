#include "file_access.h"

#include "pending_names.h"
#include "process_io.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarvanel::access {
namespace {

using sys::FileFacts;
using sys::FileKind;

std::atomic<bool> quietWhenTheReaderGoes{false};

// How often a call that a signal cut short is made again before its failure stands.
constexpr int kInterruptedTries = 1000;
// How often the names are exchanged back while others keep changing them.
constexpr int kExchangeTries = 100;
// How many links a path may pass through.
constexpr int kLinkLimit = 40;

// The names of a file's extended attributes.
Status attributeNames(const sys::Handle& file, std::vector<std::string>& names) {
    std::string list;
    const Status listed = sys::AttributeNames(file, list);
    names.clear();
    for (std::size_t at = 0; at < list.size(); at += names.back().size() + 1) {
        names.emplace_back(list.c_str() + at);
    }
    return listed;
}

bool isSpecialName(const std::string& name) {
    return name.empty() || name == "." || name == "..";
}

Status devicePath(const std::string& path) {
    // A stream's name would be taken for a file's, and the file behind it changed.
    if (sys::kStreamsInNames && NamesStream(path)) {
        return Refusal(Outcome::Denied, Msg::IsStream);
    }
    if (sys::kDeviceNamesInEveryFolder && NamesDevice(sys::SplitPath(path).second)) {
        return Refusal(Outcome::Denied, Msg::IsDevice);
    }
    return {};
}

Status folderPath(const std::string& path) {
    FileFacts named;
    if (sys::FactsOfPath(path, named) && named.kind == FileKind::Folder) {
        return Refusal(Outcome::Denied, Msg::IsFolder);
    }
    return {};
}

// Whether name in folder is the file id names, itself and not a link to it.
bool holds(const sys::Place& folder, const std::string& name, const sys::FileId& id) {
    FileFacts facts;
    return sys::LookAt(folder, name, facts) && facts.kind != FileKind::Link && facts.id == id;
}

// The second open of OpenTarget may have made an empty file of a name that was taken
// away meanwhile: a file of the run's own, with no permissions yet, goes again.
void forgetOwnEmptyFile(const std::string& path, const sys::Target& target) {
    const FileFacts& made = target.facts;
    if (made.kind != FileKind::Regular || made.size != 0 || made.mode != 0 ||
        made.owner != sys::CurrentUser() || made.links != 1) {
        return;
    }
    const auto [folderPath, name] = sys::SplitPath(path);
    sys::Place folder;
    if (!isSpecialName(name) && sys::OpenFolder(nullptr, folderPath, folder)) {
        RemoveIfHolds(folder, name, made.id);
    }
}

// The folder that holds the file at path and its name there, with every link on the
// way followed.
Status folderHolding(const std::string& path, const sys::FileId& opened, sys::Place& place) {
    sys::Place base;
    bool relativeToBase = false;
    std::string current = path;
    for (int links = 0; links < kLinkLimit; ++links) {
        auto [folderPath, name] = sys::SplitPath(current);
        if (isSpecialName(name)) {
            return Refusal(Outcome::NotSupported, Msg::IsFolder);
        }
        sys::Place folder;
        if (Status opened = sys::OpenFolder(relativeToBase ? &base : nullptr, folderPath, folder);
            !opened) {
            return opened;
        }
        FileFacts facts;
        if (Status looked = sys::LookAt(folder, name, facts); !looked) {
            return looked;
        }
        if (facts.kind != FileKind::Link) {
            if (facts.id != opened) {
                return Refusal(Outcome::Changed, Msg::NameTaken);
            }
            place.folder = std::move(folder.folder);
            place.folderPath = std::move(folder.folderPath);
            place.name = std::move(name);
            return {};
        }
        if (Status read = sys::ReadLinkAt(folder, name, current); !read) {
            return read;
        }
        // A relative link is read from the link's folder.
        base = std::move(folder);
        relativeToBase = true;
    }
    return Refusal(Outcome::Failed, Msg::TooManyLinks);
}

} // namespace

Status Refusal(Outcome outcome, Msg reason, std::string argument) {
    Status status;
    status.outcome = outcome;
    status.own = reason;
    status.argument = std::move(argument);
    return status;
}

std::string ReasonOf(const Status& status) {
    if (status.own) {
        return Text(*status.own, {status.argument});
    }
    std::string text = sys::SystemText(status.code);
    return text.empty() ? Text(Msg::SystemError, {std::to_string(status.code)}) : text;
}

bool NamesDevice(std::string_view name) {
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    std::transform(base.begin(), base.end(), base.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "CONIN$" || base == "CONOUT$") {
        return true;
    }
    if (!base.starts_with("COM") && !base.starts_with("LPT")) {
        return false;
    }
    const std::string_view number = std::string_view(base).substr(3);
    // Windows takes the superscript digits of its code pages for ports too.
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool NamesStream(std::string_view path) {
    if (path.starts_with("\\\\?\\")) {
        path.remove_prefix(4);
    }
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return path.find(':', drive ? 2 : 0) != std::string_view::npos;
}

// ---- Reading -------------------------------------------------------------------------

Status OpenInput(const std::string& path, bool anyStream, sys::Handle& file) {
    if (Status device = devicePath(path); !device) {
        return device;
    }
    if (Status folder = folderPath(path); !folder) {
        return folder;
    }
    // Only regular files are read where no stream is taken, so nothing waits for a
    // pipe's writer then. Where pipes are read, one is opened the usual way, which waits
    // for its writer, so that its data is not taken for an empty file; it is not opened
    // and closed first, which would make a writer already waiting lose its reader.
    FileFacts named;
    const bool pipe = anyStream && sys::FactsOfPath(path, named) && named.kind == FileKind::Pipe;
    if (Status opened = sys::OpenForReading(path, pipe, file); !opened) {
        return opened;
    }
    FileFacts facts;
    if (Status found = sys::FactsOf(file, facts); !found) {
        return found;
    }
    if (facts.kind == FileKind::Folder) {
        return Refusal(Outcome::Denied, Msg::IsFolder);
    }
    if (facts.kind != FileKind::Regular) {
        if (!anyStream) {
            return Refusal(Outcome::Denied, Msg::NotRegularFile);
        }
        return sys::MakeBlocking(file);
    }
    // A file that another program holds locked for writing is not read half-written.
    const Status locked = sys::TryLockShared(file);
    if (locked.outcome == Outcome::Exists) {
        return Refusal(Outcome::Denied, Msg::BeingWritten);
    }
    return locked;
}

Status Read(const sys::Handle& file, char* buffer, std::size_t size, std::size_t& read) {
    for (int tries = 0;; ++tries) {
        const Status status = sys::ReadSome(file, buffer, size, read);
        if (status.outcome == Outcome::WouldBlock) {
            sys::WaitUntilReady(file, false);
        } else if (status.outcome != Outcome::Interrupted || tries == kInterruptedTries) {
            return status;
        }
    }
}

// ---- The target ----------------------------------------------------------------------

Status OpenTarget(const std::string& path, sys::Target& target) {
    if (Status device = devicePath(path); !device) {
        return device;
    }
    if (Status folder = folderPath(path); !folder) {
        return folder;
    }
    const Status opened = sys::OpenTarget(path, target);
    if (opened.outcome == Outcome::Missing) {
        target.kind = sys::TargetKind::Missing;
        return {};
    }
    if (opened.outcome == Outcome::Changed) {
        forgetOwnEmptyFile(path, target);
        target.file.reset();
        return Refusal(Outcome::Changed, Msg::NameTakenWhileOpened);
    }
    if (!opened) {
        return opened;
    }
    if (target.facts.readOnly) {
        return Refusal(Outcome::Denied, Msg::ReadOnly);
    }
    switch (target.facts.kind) {
    case FileKind::Regular:
        target.kind = sys::TargetKind::File;
        return {};
    case FileKind::CharacterDevice:
    case FileKind::Pipe:
        target.kind = sys::TargetKind::Stream;
        target.pipe = target.facts.kind == FileKind::Pipe;
        return sys::OpenToWriteInPlace(path, target);
    case FileKind::Folder:
        return Refusal(Outcome::Denied, Msg::IsFolder);
    case FileKind::BlockDevice:
        return Refusal(Outcome::Denied, Msg::BlockDevice);
    case FileKind::Link:
    case FileKind::Other:
        break;
    }
    return Refusal(Outcome::Denied, Msg::NotAFile);
}

Status PlaceOf(const std::string& path, const sys::Target& target, sys::Place& place) {
    if (target.kind != sys::TargetKind::Missing) {
        return folderHolding(path, target.facts.id, place);
    }
    auto [folderPath, name] = sys::SplitPath(path);
    if (isSpecialName(name)) {
        return Refusal(Outcome::Denied, Msg::IsFolder);
    }
    if (Status opened = sys::OpenFolder(nullptr, folderPath, place); !opened) {
        return opened;
    }
    place.name = std::move(name);
    FileFacts facts;
    if (sys::LookAt(place, place.name, facts)) {
        // The open found nothing, yet the name is there: a link to nowhere, which is not
        // followed to make a file wherever it points.
        return Refusal(Outcome::Denied, Msg::DanglingLink);
    }
    return {};
}

bool HasOtherNames(const sys::Target& target) {
    return target.kind == sys::TargetKind::File && target.facts.links > 1;
}

Status AllowsReplacement(const sys::Place& place) {
    bool appendOnly = false;
    if (!sys::IsAppendOnly(place, appendOnly)) {
        return Refusal(Outcome::Denied, Msg::FolderReplacementUnknown);
    }
    return appendOnly ? Refusal(Outcome::Denied, Msg::FolderReplacesNothing) : Status{};
}

Status PrepareStream(sys::Target& target) {
    // A pipe (whose reader is there, or the open would have failed) or a character
    // device is written in place, blocking as usual. No other copy of the tool may write
    // the same pipe at the same time; a character device such as /dev/null or a terminal
    // is shared by nature.
    if (Status blocking = sys::MakeBlocking(target.file); !blocking) {
        return blocking;
    }
    if (!target.pipe) {
        return {};
    }
    // Where pipes take no locks, nothing tells of another writer.
    const Status locked = sys::TryLock(target.file);
    return locked.outcome == Outcome::Exists ? Refusal(Outcome::Denied, Msg::PipeHasWriter)
                                             : Status{};
}

// ---- Names ---------------------------------------------------------------------------

Status RemoveIfHolds(const sys::Place& place, const std::string& name, const sys::FileId& id) {
    if (!holds(place, name, id)) {
        return Refusal(Outcome::Changed, Msg::NameHoldsAnother);
    }
    return sys::RemoveName(place, name);
}

Status StillHolds(const sys::Place& place, const sys::Target& target) {
    return holds(place, place.name, target.facts.id)
               ? Status{}
               : Refusal(Outcome::Changed, Msg::NameTakenWhileWritten);
}

Status Replace(const sys::Place& place, const std::string& from, const sys::Target& target,
               const sys::FileId& fromId) {
    // A file that took the name before is not displaced, even for a moment.
    if (Status held = StillHolds(place, target); !held) {
        return held;
    }
    // The two names are exchanged, so that the old file is replaced only while its name
    // still holds it. If another file had taken the name, the names are exchanged again
    // until the hidden name holds either the old file, which is then removed as a rename
    // over it would have removed it, or the run's own file, which is then left to be
    // removed: whatever others do to the names meanwhile, no file but the old one is
    // ever removed, and only by a run that put its page in its place.
    const Status exchanged = sys::ExchangeNames(place, from);
    if (exchanged) {
        for (int tries = 0; tries < kExchangeTries; ++tries) {
            if (holds(place, from, target.facts.id)) {
                sys::RemoveName(place, from);
                return {};
            }
            if (holds(place, from, fromId)) {
                break;
            }
            sys::ExchangeNames(place, from);
        }
        return Refusal(Outcome::Changed, Msg::NameTakenWhileWritten);
    }
    if (exchanged.outcome != Outcome::NotSupported) {
        return exchanged;
    }
    // A file system that cannot exchange names: checked as above, then renamed over.
    return sys::RenameOver(place, from);
}

Status AwaitLock(const sys::Handle& file, const std::function<bool()>& keepWaiting) {
    for (;;) {
        const Status locked = sys::TryLock(file);
        if (locked ||
            (locked.outcome != Outcome::Exists && locked.outcome != Outcome::Interrupted)) {
            return locked;
        }
        if (keepWaiting && !keepWaiting()) {
            return Refusal(Outcome::Interrupted, Msg::LockWaitEnded);
        }
        sys::Pause();
    }
}

bool TakeTurnsAtReplacing() {
    return sys::kNamesExchange;
}

Status KeepAccessOf(const sys::Target& target, const sys::Handle& file) {
    // As the file is now, where it is held open; else as it was when the run opened it.
    FileFacts old = target.facts;
    FileFacts made;
    if (Status found = target.file ? sys::FactsOf(target.file, old) : Status{}; !found) {
        return found;
    }
    if (Status found = sys::FactsOf(file, made); !found) {
        return found;
    }
    // The shell's write keeps the owner and the group.
    if ((made.owner != old.owner || made.group != old.group) &&
        !sys::SetOwner(file, old.owner, old.group)) {
        return Refusal(Outcome::Denied,
                       made.owner != old.owner ? Msg::OwnedByAnotherUser : Msg::GroupNotKept);
    }
    // And every extended attribute but the one any write takes away.
    std::vector<std::string> oldNames;
    if (!attributeNames(target.file, oldNames)) {
        return Refusal(Outcome::Denied, Msg::AttributesUnreadable);
    }
    // Nothing that the new file got from its folder (a default ACL) and the old one lacks.
    if (std::vector<std::string> inherited; attributeNames(file, inherited)) {
        for (const std::string& name : inherited) {
            if (std::find(oldNames.begin(), oldNames.end(), name) == oldNames.end() &&
                !sys::RemoveAttribute(file, name)) {
                return Refusal(Outcome::Denied, Msg::AttributeNotLeftOut, name);
            }
        }
    }
    for (const std::string& name : oldNames) {
        if (name == sys::kAttributeDroppedByWrites) {
            continue;
        }
        std::string value;
        if (!sys::GetAttribute(target.file, name, value)) {
            return Refusal(Outcome::Denied, Msg::AttributesUnreadable);
        }
        if (!sys::SetAttribute(file, name, value)) {
            // Some attributes cannot be set, yet are there already just as they were.
            std::string now;
            if (!sys::GetAttribute(file, name, now) || now != value) {
                return Refusal(Outcome::Denied, Msg::AttributeNotKept, name);
            }
        }
    }
    // The mode last, since a change of owner clears the set-id bits. A write by a user
    // who may not keep them clears set-user-ID, and set-group-ID where the group may run
    // the file.
    std::uint32_t mode = old.mode;
    if (!sys::MayKeepSetIdBits()) {
        mode &= ~sys::kSetUserId;
        if ((mode & sys::kGroupExecute) != 0) {
            mode &= ~sys::kSetGroupId;
        }
    }
    // A file system that keeps no modes (FAT) gives every file the mount's, as the
    // shell's new file gets. Anywhere else a mode that cannot be set would leave the page
    // private: it is written in place then, which keeps its mode.
    const Status set = sys::SetMode(file, mode);
    if (set || set.outcome == Outcome::NotSupported) {
        return {};
    }
    if (FileFacts now; sys::FactsOf(file, now) && now.mode == mode) {
        return {};
    }
    return set.outcome == Outcome::Denied ? Refusal(Outcome::Denied, Msg::ModeNotKept) : set;
}

// ---- Contents ------------------------------------------------------------------------

Status WriteAll(const sys::Handle& file, const char* data, std::size_t size) {
    int interrupted = 0;
    while (size > 0) {
        std::size_t written = 0;
        const Status status = sys::WriteSome(file, data, size, written);
        if (status) {
            data += written;
            size -= written;
            interrupted = 0;
        } else if (status.outcome == Outcome::WouldBlock) {
            sys::WaitUntilReady(file, true);
        } else if (status.outcome == Outcome::ReaderGone && quietWhenTheReaderGoes.load()) {
            // As the system's own signal ends it elsewhere.
            RemovePendingFiles();
            std::_Exit(kReaderGoneExitCode);
        } else if (status.outcome != Outcome::Interrupted || ++interrupted > kInterruptedTries) {
            return status;
        }
    }
    return {};
}

Status ReadAt(const sys::Handle& file, std::uint64_t at, char* buffer, std::size_t size,
              std::size_t& read) {
    for (int tries = 0;; ++tries) {
        const Status status = sys::ReadAt(file, at, buffer, size, read);
        if (status.outcome != Outcome::Interrupted || tries == kInterruptedTries) {
            return status;
        }
    }
}

Status WriteAt(const sys::Handle& file, std::uint64_t at, const char* data, std::size_t size) {
    if (Status sought = sys::SeekTo(file, at); !sought) {
        return sought;
    }
    return WriteAll(file, data, size);
}

Status SyncFolder(const sys::Place& place) {
    // A folder that cannot be synced (one that may not be read) is left to the system.
    const Status synced = sys::SyncFolder(place);
    return synced.outcome == Outcome::NotSupported ? Status{} : synced;
}

void EndQuietlyWhenTheReaderGoes() {
    quietWhenTheReaderGoes.store(true);
}

} // namespace tarvanel::access
