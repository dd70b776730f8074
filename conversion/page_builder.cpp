#include "page_builder.h"

#include "file_error.h"
#include "file_io.h"
#include "line_converter.h"
#include "messages.h"
#include "process_io.h"
#include "system_files.h"
#include "target_frame.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace tarvanel {

namespace {

// Ends a run that its watcher stopped, before anything is saved or written.
struct RunCancelled {};

// The lines before and after the data lines.
void WriteHead(OutputFile& sink, const PageParts& parts) {
    for (const auto& line : parts.header) {
        sink.writeLine(line);
    }
    sink.writeLine("<UL>");
}

void WriteTail(OutputFile& sink, const PageParts& parts) {
    sink.writeLine("</UL>");
    for (const auto& line : parts.footer) {
        sink.writeLine(line);
    }
}

} // namespace

namespace {

// Converts the lines of portion into html.
void ConvertPortion(ByteBuffer& html, std::string_view portion, const PageParts& parts) {
    ConvertScratch scratch;
    AppendConvertedLines(html, portion, parts.withTarget, parts.frame, scratch);
}

// The data as a run reads it: it tells the watcher how much was read before every read,
// and stops the run when the watcher says so.
class WatchedInput {
  public:
    WatchedInput(InputFile& data, RunWatch* watch) : data_(data), watch_(watch) {}
    std::size_t read(char* buffer, std::size_t size) {
        check();
        const std::size_t n = data_.read(buffer, size);
        read_ += n;
        if (watch_ != nullptr) {
            watch_->bytesRead.store(read_, std::memory_order_relaxed);
        }
        return n;
    }
    void check() const {
        if (stopped()) {
            throw RunCancelled();
        }
    }
    bool stopped() const { return watch_ != nullptr && watch_->stop.load(); }
    InputFile& file() { return data_; }

  private:
    InputFile& data_;
    RunWatch* watch_;
    std::uint64_t read_ = 0;
};

// Converts the data lines of a run into the output on a few threads. The lines convert
// independently, so each thread in turn reads the next portion of the data, converts it
// while the others read, convert or write theirs, and writes its result when all
// earlier portions are written. Each thread reuses its own two buffers, so memory
// stays flat, and works on its data in its own cache. A line longer than a portion is
// read through once, by the thread that met it, and written as ranges of it read again
// from the data, or from a copy where the data cannot be read again (a pipe).
class ParallelConversion {
  public:
    ParallelConversion(WatchedInput& data, OutputFile& out, const PageParts& parts,
                       std::size_t portionSize, bool readAgain, const std::string& dataPath)
        : data_(data), reader_(data, portionSize, BestScanLevel(),
                               PortionReader<WatchedInput>::LongLines::InPieces),
          out_(out), parts_(parts), readAgain_(readAgain), dataPath_(dataPath),
          copySize_(portionSize) {}

    // Converts everything, or rethrows the first failure of any thread.
    void run() {
        std::vector<std::jthread> helpers;
        // No more threads than processors: on two, a third and fourth only take turns.
        const unsigned threads = std::clamp(ProcessorsToRunOn(), 1u, 4u);
        try {
            for (unsigned i = 1; i < threads; ++i) {
                helpers.emplace_back([this] { work(); });
            }
        } catch (const std::system_error&) {
            // Fewer helpers than hoped for, perhaps none; this thread works too.
        }
        work();
        helpers.clear(); // joins them
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

  private:
    void work() {
        try {
            ByteBuffer input;
            ByteBuffer output;
            for (;;) {
                std::size_t portion = 0;
                {
                    std::lock_guard lock(readMutex_);
                    if (readAll_ || failed()) {
                        return;
                    }
                    if (!reader_.next(input)) {
                        readAll_ = true;
                        return;
                    }
                    portion = portionsRead_++;
                    if (reader_.longLine()) {
                        // The data is read on only once this line is written, so that
                        // its ranges can be read again in the meantime.
                        convertLongLine(portion);
                        continue;
                    }
                }
                output.resize(0);
                ConvertPortion(output, input.view(), parts_);
                if (!awaitTurn(portion)) {
                    return;
                }
                // Only the thread whose turn it is writes; the lock hands the turn on.
                out_.write(output.view());
                passTurn();
            }
        } catch (...) {
            {
                std::lock_guard lock(writeMutex_);
                if (!failure_) {
                    failure_ = std::current_exception();
                }
            }
            turn_.notify_all();
        }
    }

    // Reads the long line that the reader has come to and writes its HTML in its turn.
    void convertLongLine(std::size_t portion) {
        LineRangeParser parser;
        std::optional<SpooledData> copy;
        if (!readAgain_) {
            copy.emplace(dataPath_);
        }
        reader_.readLongLine([&](std::string_view piece) {
            parser.feed(piece);
            if (copy) {
                copy->write(piece);
            }
        });
        const std::uint64_t start = copy ? 0 : reader_.lineStart();
        auto bytesAt = [&](std::uint64_t at, std::size_t size, char* to) {
            if (copy) {
                copy->readAt(at, to, size);
            } else {
                data_.file().readAt(start + at, to, size);
            }
        };
        const RangedParts parts = parser.finish(bytesAt);
        if (!awaitTurn(portion)) {
            return;
        }
        const auto buffer = std::make_unique_for_overwrite<char[]>(copySize_);
        auto copyRanges = [&](const RangedParts::Ranges& ranges) {
            for (std::size_t i = 0; i < ranges.count; ++i) {
                for (std::uint64_t at = ranges.ranges[i].at, end = at + ranges.ranges[i].size;
                     at < end;) {
                    const auto n =
                        static_cast<std::size_t>(std::min<std::uint64_t>(copySize_, end - at));
                    // A user's stop is seen within a long line's writing too.
                    data_.check();
                    bytesAt(at, n, buffer.get());
                    out_.write(std::string_view(buffer.get(), n));
                    at += n;
                }
            }
        };
        std::string after;
        AppendAfterAddress(after, parts_.withTarget, parts_.frame);
        PutLineHtml<true>(
            parts.form, [&](const FixedPiece& piece) { out_.write(piece.view()); },
            [&] { copyRanges(parts.label); }, [&] { copyRanges(parts.address); },
            [&] { out_.write(after); });
        passTurn();
    }

    // Waits until every earlier portion is written; false when a thread failed.
    bool awaitTurn(std::size_t portion) {
        std::unique_lock lock(writeMutex_);
        turn_.wait(lock, [&] { return written_ == portion || failure_; });
        return !failure_;
    }
    void passTurn() {
        {
            std::lock_guard lock(writeMutex_);
            ++written_;
        }
        turn_.notify_all();
    }

    bool failed() {
        std::lock_guard lock(writeMutex_);
        return failure_ != nullptr;
    }

    WatchedInput& data_;
    PortionReader<WatchedInput> reader_;
    OutputFile& out_;
    const PageParts& parts_;
    const bool readAgain_;
    const std::string& dataPath_;
    const std::size_t copySize_;
    std::mutex readMutex_; // guards reader_, portionsRead_ and readAll_
    std::size_t portionsRead_ = 0;
    bool readAll_ = false;
    std::mutex writeMutex_; // guards written_ and failure_
    std::condition_variable turn_;
    std::size_t written_ = 0; // portions written so far
    std::exception_ptr failure_;
};

} // namespace

namespace {

void StreamWatchedPage(WatchedInput& data, OutputFile& out, const PageParts& parts,
                       const RunRequest& request, bool readAgain) {
    WriteHead(out, parts);
    ParallelConversion(data, out, parts, request.portionSize, readAgain, request.dataPath).run();
    WriteTail(out, parts);
}

} // namespace

namespace {

// The data as the first pass reads it, copied into a spool as it goes.
class SpoolingInput {
  public:
    SpoolingInput(WatchedInput& data, SpooledData& spool) : data_(data), spool_(spool) {}
    std::size_t read(char* buffer, std::size_t size) {
        const std::size_t n = data_.read(buffer, size);
        spool_.write(std::string_view(buffer, n));
        return n;
    }

  private:
    WatchedInput& data_;
    SpooledData& spool_;
};

// What the tree page needs to know of the whole data before it is written: the
// encoding, the branches to show open, and a copy of the data where it cannot be read
// again (a pipe, standard input).
struct TreePlan {
    DataEncoding encoding = DataEncoding::Utf8;
    std::vector<std::uint64_t> openHeadings;
    std::optional<SpooledData> spool;
};

constexpr std::size_t kTreePortion = 1 << 18;

template <class Source> void ScanTree(Source& source, TreeScan& scan) {
    PortionReader<Source> reader(source, kTreePortion);
    ByteBuffer portion;
    while (reader.next(portion)) {
        scan.portion(portion.view());
    }
}

// Whether the data can be read again by position: a regular file opened by its name.
bool CanReadAgain(const RunRequest& request, InputFile& data) {
    sys::FileFacts facts;
    const bool dash = request.dataFromDash && request.dataPath == "-";
    return !dash && sys::FactsOf(sys::Handle(data.handle(), false), facts) &&
           facts.kind == sys::FileKind::Regular;
}

TreePlan PlanTree(const RunRequest& request, InputFile& data, WatchedInput& watched) {
    const TreePageOptions& options = *request.tree;
    TreePlan plan;
    if (options.encoding != DataEncoding::Detect && options.open != OpenBranches::Path) {
        plan.encoding = options.encoding;
        return plan;
    }
    TreeScan scan(options);
    if (CanReadAgain(request, data)) {
        // A file is read twice, so that memory stays flat however large it is.
        InputFile again(request.dataPath, InputFile::Accept::RegularFile);
        ScanTree(again, scan);
    } else {
        // Anything else is copied to a file as it is read, and read again from there, so
        // that memory stays flat however much comes.
        plan.spool.emplace(request.dataPath);
        SpoolingInput spooling(watched, *plan.spool);
        ScanTree(spooling, scan);
    }
    plan.encoding = scan.encoding();
    plan.openHeadings = scan.openHeadings();
    return plan;
}

void StreamTreePage(WatchedInput& watched, OutputFile& out, const PageParts& parts,
                    const TreePageOptions& options, TreePlan& plan) {
    for (const auto& line : parts.header) {
        out.writeLine(line);
    }
    TreeWriter writer(options, plan.encoding, std::move(plan.openHeadings));
    WriteTree(
        [&](char* buffer, std::size_t size) {
            if (!plan.spool) {
                return watched.read(buffer, size);
            }
            watched.check();
            return plan.spool->read(buffer, size);
        },
        [&](std::string_view html) { out.write(html); }, writer);
    for (const auto& line : parts.footer) {
        out.writeLine(line);
    }
}

} // namespace

namespace {

std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Whether a page at outputPath would take the place of the settings file at
// settingsPath, however either is named, and whether or not the page is there yet.
bool isSettingsFile(const std::string& outputPath, const std::string& settingsPath) {
    const std::filesystem::path page = pathOf(outputPath);
    const std::filesystem::path settings = pathOf(settingsPath);
    std::error_code error;
    if (std::filesystem::equivalent(page, settings, error)) {
        return true;
    }
    const std::filesystem::path a = std::filesystem::weakly_canonical(page, error);
    const std::filesystem::path b = error ? a : std::filesystem::weakly_canonical(settings, error);
    return !error && a == b;
}

InputFile openData(const RunRequest& request) {
    return request.dataFromDash && request.dataPath == "-"
               ? InputFile::standardInput()
               : InputFile(request.dataPath, request.dataAccept);
}

OutputFile openPage(const RunRequest& request) {
    if (request.outputDescriptor) {
        return OutputFile::descriptor(*request.outputDescriptor, request.outputPath);
    }
    return OutputFile(request.outputPath, OutputFile::Durability::Unsynced);
}

// Reads data to its end while streaming the page into a fresh output, closes data, saves
// the settings, and only then puts the page in place of the output. When the output
// cannot be created or written (reading then stops early), the settings are still saved
// before that failure is thrown, as if the whole page were written only after the data
// was read. A failure to read the data ends the run at once: nothing is saved and the
// old page stays.
void Convert(const RunRequest& request, InputFile& data, RunWatch* watch, WriteWay* written) {
    WatchedInput watched(data, watch);
    const PageParts parts{request.header, request.footer, request.withTarget, request.frameName};
    std::optional<TreePlan> tree;
    if (request.tree) {
        tree.emplace(PlanTree(request, data, watched));
    }
    std::optional<OutputFile> out;
    std::optional<FileError> outputFailure;
    try {
        out.emplace(openPage(request));
    } catch (const FileError& failure) {
        outputFailure = failure;
    }
    if (out && out->isFileOf(data)) {
        // However the two are named, a page never takes the place of its own data; the
        // run stops before anything is read or written.
        throw FileError::cannotCreate(out->path(), Text(Msg::IsDataFile));
    }
    // Nor of a settings file, however it was reached: a descriptor the shell opened on
    // it (/dev/fd/N, or standard output appended to it) is no name to compare.
    for (const std::string& settings : request.keptSettingsFiles) {
        if (out && out->isFileAt(settings)) {
            throw FileError::cannotCreate(out->path(), Text(Msg::IsSettingsFile));
        }
    }
    if (out) {
        try {
            if (tree) {
                StreamTreePage(watched, *out, parts, *request.tree, *tree);
            } else {
                StreamWatchedPage(watched, *out, parts, request, CanReadAgain(request, data));
            }
        } catch (const FileError& failure) {
            if (failure.kind() == FileError::Kind::CannotOpen) {
                throw;
            }
            outputFailure = failure;
        }
    }
    // Reading stops at the first output failure; the rest of the data is still read,
    // so that a data file that cannot be read is reported first.
    if (outputFailure) {
        SkipToEnd(data);
    }
    data.close();
    // The last moment at which a run can stop with nothing saved or written.
    watched.check();
    if (request.saveSettings) {
        SaveSettings(request.header, request.footer, *request.saveSettings);
    }
    if (outputFailure) {
        throw *outputFailure;
    }
    // A wait for another program's lock on a page written in place ends as the run does.
    out->commit([&] { return !watched.stopped(); });
    if (written != nullptr) {
        *written = out->way();
    }
}

} // namespace

RunEnd BuildPage(const RunRequest& request, RunWatch* watch, WriteWay* written) {
    if (request.withTarget) {
        TargetFrame = request.frameName;
    }
    if (request.dataPath.empty() || request.outputPath.empty()) {
        return RunEnd::PathsMissing;
    }
    if (!request.outputDescriptor) {
        for (const std::string& settings : request.keptSettingsFiles) {
            if (isSettingsFile(request.outputPath, settings)) {
                throw FileError::cannotCreate(request.outputPath, Text(Msg::IsSettingsFile));
            }
        }
    }
    try {
        InputFile data = openData(request);
        Convert(request, data, watch, written);
    } catch (const RunCancelled&) {
        return RunEnd::Stopped;
    }
    return RunEnd::Created;
}

} // namespace tarvanel
