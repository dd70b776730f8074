// Reading and replacing files the way the conversion needs: a reader that refuses
// anything but a regular file, and a writer that never leaves a half-written file
// in place of a good one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvanel {

// Reads a regular file in chunks under a shared advisory lock. Any failure to open it
// (missing, not a regular file, locked for writing) throws FileError::cannotOpen with
// the path as given.
class InputFile {
  public:
    explicit InputFile(const std::string& path);
    // Adopts an already open descriptor, such as standard input; it is not closed.
    static InputFile fromDescriptor(int fd);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    ~InputFile();

    // Reads up to size bytes; returns 0 at the end. A read error after opening counts
    // as the end of the file: lines are formed only from the bytes actually read.
    std::size_t read(char* buffer, std::size_t size);
    void close();

  private:
    InputFile() = default;
    int fd_ = -1;
    bool owned_ = true;
};

// Writes a file's new content. A regular file (or a new one) is written to a temporary
// file in the same folder and replaces the target only after commit() has written,
// flushed and synced everything; the target's permissions are kept and a symbolic link
// is followed to the file it names. Anything else (a device, a pipe) is written in
// place. Until commit() succeeds the old file is untouched, and an uncommitted writer
// removes its temporary file.
class OutputFile {
  public:
    // Whether commit() waits for the new content to reach the disk before it replaces
    // the target. A file that can always be made again from its sources, such as a
    // generated page, can skip that wait; the rename still never exposes a partial file.
    enum class Durability { Synced, Unsynced };

    // Throws FileError::cannotCreate(path) when the file cannot be created.
    explicit OutputFile(const std::string& path, Durability durability = Durability::Synced);
    // Writes to an already open descriptor, such as standard output; it is not closed.
    static OutputFile fromDescriptor(int fd);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    // Buffered; a write that falls short throws FileError::writeFailed.
    void write(std::string_view bytes);
    void writeLine(std::string_view line) {
        write(line);
        write("\r\n");
    }
    // Flushes the rest, then puts the file in place of the target.
    void commit();

  private:
    OutputFile() = default;
    void flushBuffer();
    void discard() noexcept;

    std::string path_;       // as given, for messages
    std::string targetPath_; // the file to replace, symbolic links followed
    std::string tempPath_;   // empty when writing in place
    std::string buffer_;
    int fd_ = -1;
    bool owned_ = true;
    bool committed_ = false;
    bool synced_ = true;
};

// Whether a file of that name exists; a folder does not count.
bool FileExists(const std::string& path);

} // namespace tarvanel
