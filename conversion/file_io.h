// File access as the conversion needs it: a reader that refuses anything but a regular
// file, and a writer that never leaves a half-written file in place of a good one.
// This header is the whole of the conversion's contact with the file system. The
// system calls behind it sit in one implementation file per platform
// (file_io_posix.cpp, file_io_windows.cpp); file_io.cpp holds what all platforms share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    // by another copy) throws FileError::cannotOpen with the path as given and the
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
    void close() noexcept;

  private:
    friend class Destination;
    InputFile() = default;
    std::intptr_t native_ = -1;
    bool owned_ = true;
    std::string path_;
};

// Reads the rest of input and throws it away; returns how many bytes that was. A read
// error throws, as in InputFile::read.
std::uint64_t SkipToEnd(InputFile& input);

// Where an OutputFile's bytes go. For an existing regular file it is opened for writing
// through the system first, so that the system's own permission and link protections
// decide whether it may be written at all. The new content then goes to an unnamed (or,
// where the file system cannot, a hidden) temporary file of mode 0600 beside the file
// that was opened, which replaces it at commit while that name still names the same
// file. Where no temporary file can be made or put in its place (a folder closed to
// the user, a sticky folder), the file is truncated and written in place instead.
// A character device or a pipe that has a reader is written in place; a pipe without
// a reader, a block device, a folder or a socket is refused. An uncommitted
// Destination leaves the old file as it was and removes its temporary file.
class Destination {
  public:
    // Throws FileError::cannotCreate(path, reason) when the file may not be written.
    explicit Destination(const std::string& path);
    // An open descriptor such as standard output, written in place; it is not closed.
    static Destination descriptor(int fd, const std::string& name);
    Destination(Destination&& other) noexcept;
    Destination& operator=(Destination&&) = delete;
    ~Destination();

    // Writes everything or throws FileError::writeFailed.
    void write(const char* data, std::size_t size);
    // Puts the content in place; synced waits for it to reach the disk first. Throws
    // FileError::cannotCreate when the file can no longer be replaced, or writeFailed.
    void commit(bool synced);
    // Whether the bytes go straight into the file that input reads.
    bool overwrites(const InputFile& input) const;

  private:
    struct State;
    Destination();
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
    explicit OutputFile(const std::string& path, Durability durability = Durability::Synced);
    // Standard output, named "-", or another open descriptor; it is not closed.
    static OutputFile standardOutput() { return descriptor(1, "-"); }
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
    // Flushes the rest, then puts the file in place of the target.
    void commit();

    const std::string& path() const { return path_; }
    // Whether writing this output would overwrite input while it is being read.
    bool overwrites(const InputFile& input) const { return destination_.overwrites(input); }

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
// The folder part of a path, up to its last separator; "" when it has none.
std::string FolderOf(const std::string& path);
// The full path of the running executable; empty when the system does not tell.
std::string ExecutablePath();
// The characters that separate the folders of the platform's paths.
std::string_view FolderSeparators();

// The program's own 8-bit text for a UTF-8 literal: the same bytes where the system's
// text is UTF-8, the ANSI code page's bytes where it is not.
std::string SystemText(std::string_view utf8);
// Writes text to an open descriptor (2 for standard error) so that its reader can read
// it: a console gets it in its own code page. Failures are ignored.
void WriteText(int fd, std::string_view text);

// Which interruptions remove the temporary files of unfinished writers and then end
// the program with 128 + the signal's number: a terminal's (interrupt, quit, hang-up,
// terminate), or a session's (hang-up, terminate), for a program with a window.
enum class Interruptions { Terminal, Session };
void RemoveTemporaryFilesOn(Interruptions interruptions);
// Makes standard input, output and error carry bytes unchanged, where the system would
// otherwise translate line ends.
void UseBinaryStandardStreams();
// When the reader of an output pipe goes away, the program ends at once and quietly, as
// cat does, where the system tells it so.
void EndQuietlyWhenTheReaderGoes();

} // namespace tarvanel
