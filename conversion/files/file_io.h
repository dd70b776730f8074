// File access as the conversion needs it: a reader that refuses what it should not read,
// and a writer that never leaves a half-written file in place of a good one.
// This header is the conversion's whole contact with the file system. Behind it, the
// plans of writing (write_plan.cpp) and the temporary files (temporary_file.cpp) are
// written once, over the system's primitives (system_files.h), which sit in one file per
// system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvanel {

// A file opened for reading only and shared with other readers.
class InputFile {
  public:
    // What may be read: a regular file only, or anything readable but a folder (a
    // pipe, whose open then waits for a writer, or a device).
    enum class Accept { RegularFile, Any };
    // Any failure to open it (missing, a folder, not accepted, held open for writing
    // by another program) throws FileError::cannotOpen with the path as given and the
    // system's reason.
    explicit InputFile(const std::string& path, Accept accept = Accept::RegularFile);
    // Standard input, named "-" in messages; it is not closed.
    static InputFile standardInput();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    ~InputFile();

    // Reads up to size bytes; returns 0 at the end. A read error throws
    // FileError::cannotOpen: a run never treats a file it could not read to its end as
    // if it were shorter.
    std::size_t read(char* buffer, std::size_t size);
    // Reads size bytes from index at of a regular file again, and leaves where read()
    // goes on as it was. A file that no longer holds them throws as a failed read does.
    void readAt(std::uint64_t at, char* buffer, std::size_t size);
    void close() noexcept;
    // The system's handle of it, or -1 once it is closed.
    std::intptr_t handle() const { return native_; }

  private:
    InputFile() = default;
    std::intptr_t native_ = -1;
    bool owned_ = true;
    std::string path_;
    std::uint64_t position_ = 0; // bytes read() has read
};

// Reads the rest of input and throws it away; returns how many bytes that was. A read
// error throws, as in InputFile::read.
std::uint64_t SkipToEnd(InputFile& input);

// A private copy of data that cannot be read twice (a pipe, standard input), kept in
// a file in the user's folder for temporary files rather than in memory, so that it can
// be read again from its start however large it is. Nothing of it is left behind: the
// file has no name where the system allows that, and otherwise loses it when dropped.
// Failures throw FileError::cannotOpen with dataPath, as a failure to read it would.
class SpooledData {
  public:
    explicit SpooledData(const std::string& dataPath);
    SpooledData(SpooledData&& other) noexcept;
    SpooledData& operator=(SpooledData&&) = delete;
    ~SpooledData();

    // Appends bytes to the copy.
    void write(std::string_view bytes);
    // Reads the copy from its start, up to size bytes each time; 0 at its end. The room
    // of what was read is given back to the disk where the system can.
    std::size_t read(char* buffer, std::size_t size);
    // Reads size bytes from index at of what was written, where read() was not used.
    void readAt(std::uint64_t at, char* buffer, std::size_t size);

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// Where an OutputFile's bytes go, decided once when it is opened:
// - a new file: written to a private temporary file beside it, which takes the name at
//   commit only if nothing else took it meanwhile;
// - a replacement: the same, put in place of the existing file at commit, keeping its
//   owner, group, mode and extended attributes (its ACL among them);
// - in place: an existing file that may be written but not replaced (its folder is
//   closed to the user, or it belongs to another user), or that has other names (hard
//   links) that must show the new content too; the content is collected in a temporary
//   file and copied into the file itself only at commit, under a lock;
// - a stream: a pipe with a reader, a character device or an open descriptor, written
//   as the bytes come.
// An existing file is first opened as a shell's ">>" opens it, so that the system's own
// permissions and protections decide whether it may be written at all. An uncommitted
// Destination leaves the old file as it was and no temporary file behind.
// How a committed Destination put its content in place.
enum class WriteWay { NewFile, Replaced, InPlace, Stream };

class Destination {
  public:
    // What may be written: any target a page may go to, or only a regular file, new or
    // replaced whole, and written in place only where it has other names (a settings
    // file).
    enum class Accept { Any, WholeRegularFile };
    // Throws FileError::cannotCreate(path, reason) when the file may not be written.
    Destination(const std::string& path, Accept accept);
    // An open descriptor such as standard output, written as it is; it is not closed.
    static Destination descriptor(int fd, const std::string& name);
    Destination(Destination&& other) noexcept;
    Destination& operator=(Destination&&) = delete;
    ~Destination();

    // Writes everything or throws FileError::writeFailed.
    void write(const char* data, std::size_t size);
    // Puts the content in place; synced waits for it (and for its name) to reach the disk
    // first. Throws FileError::cannotCreate when the file can no longer be put in place,
    // or writeFailed. A file written in place waits for another writer's lock while
    // keepWaiting (when given) says so.
    void commit(bool synced, const std::function<bool()>& keepWaiting = {});
    // Whether the destination is the file that input reads, however either was named.
    bool isFileOf(const InputFile& input) const;
    // Whether the destination is the regular file at path, however either was named (a
    // descriptor, a link, another name).
    bool isFileAt(const std::string& path) const;
    // How commit() put the content in place (before it: how it means to).
    WriteWay way() const;

    // The plan it is written by (write_plan.cpp).
    struct State;

  private:
    explicit Destination(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Writes a file's new content through a Destination, buffered.
class OutputFile {
  public:
    // Whether commit() waits for the new content to reach the disk before it replaces
    // the target. A file that can always be made again from its sources, such as a
    // generated page, can skip that wait; the rename still never exposes a partial file.
    enum class Durability { Synced, Unsynced };

    // Throws FileError::cannotCreate(path) when the file cannot be created; a name of
    // nothing but blanks counts as such.
    OutputFile(const std::string& path, Durability durability = Durability::Synced,
               Destination::Accept accept = Destination::Accept::Any);
    // An open descriptor, such as standard output, named as given; it is not closed.
    static OutputFile descriptor(int fd, const std::string& name);
    OutputFile(OutputFile&& other) noexcept = default;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile() = default;

    // Buffered; a write that falls short throws FileError::writeFailed.
    void write(std::string_view bytes);
    void writeLine(std::string_view line) {
        write(line);
        write("\r\n");
    }
    // Flushes the rest, then puts the file in place of the target (see
    // Destination::commit).
    void commit(const std::function<bool()>& keepWaiting = {});

    const std::string& path() const { return path_; }
    bool isFileOf(const InputFile& input) const { return destination_.isFileOf(input); }
    bool isFileAt(const std::string& path) const { return destination_.isFileAt(path); }
    WriteWay way() const { return destination_.way(); }

  private:
    OutputFile(std::string path, Destination destination, bool synced);
    void flushBuffer();

    std::string path_; // as given, for messages
    Destination destination_;
    std::string buffer_;
    bool synced_ = true;
};

enum class PathKind { Missing, Folder, File };
// What a path names, links followed; File is anything but a folder.
PathKind KindOf(const std::string& path);
// Whether a file of that name exists; a folder does not count.
inline bool FileExists(const std::string& path) {
    return KindOf(path) == PathKind::File;
}
// Makes folder and the folders above it where they are missing; false when it cannot.
bool MakeFolders(const std::string& folder);
// The characters that separate the folders of the platform's paths.
std::string_view FolderSeparators();
// The characters that end the folder part of a path as a user may type it: the
// separators, and on Windows the other slash and a drive's colon.
std::string_view FolderEnds();
// The folder part of a path, up to its last separator; "" when it has none.
std::string FolderOf(const std::string& path);
} // namespace tarvanel
