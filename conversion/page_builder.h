// BuildPage: one conversion run, from the data file to the written HTML page, and the
// page assembly that both front ends share.
#pragma once

#include "file_io.h"
#include "line_list.h"
#include "settings_file.h"
#include "tree_page.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvanel {

// What wraps and shapes the converted data lines.
struct PageParts {
    const LineList& header;
    const LineList& footer;
    bool withTarget = false;
    std::string_view frame;
};

// How much of the data a run reads and converts at a time.
inline constexpr std::size_t kDataPortion = 1 << 18;

// One run, as a front end describes it: what is read, what is written and how, with
// what around it, and what settings are kept. BuildPage carries it out and calls back
// into nothing.
struct RunRequest {
    // The data: a file's path as typed, or "-" for standard input where dataFromDash.
    std::string dataPath;
    InputFile::Accept dataAccept = InputFile::Accept::RegularFile;
    bool dataFromDash = false;
    // The page: a path as typed, or an open descriptor (a shell's redirection) where
    // outputDescriptor is set, named by outputPath in messages.
    std::string outputPath;
    std::optional<int> outputDescriptor;
    LineList header;
    LineList footer;
    bool withTarget = false;
    std::string frameName;
    // Where the header and footer are saved once the data is read; none: nothing is.
    std::optional<SettingsLocation> saveSettings;
    // Settings files that the page may never take the place of, however named: the
    // header and footer kept there would be lost.
    std::vector<std::string> keptSettingsFiles;
    // Set: the tree page instead of the list page, around the same header and footer.
    std::optional<TreePageOptions> tree;
    // The size of the portions the list page's data is read in; a line longer than that
    // is converted as ranges of it, read again from the data.
    std::size_t portionSize = kDataPortion;
};

// How a run under way is going, shared with the thread that watches it: the run keeps
// bytesRead up to date and stops, before anything is saved or written, once stop is set.
struct RunWatch {
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<bool> stop{false};
};

// How a run ended, short of a failure.
enum class RunEnd {
    Created,      // the page is written: "HTML created!"
    PathsMissing, // a path was empty, and nothing was done: "Bitte Dateien angeben!"
    Stopped,      // watch.stop ended it, with the settings and the old page as they were
};

// One press of "Create HTML". Sets TargetFrame when withTarget is on, ends with
// PathsMissing when a path is empty, refuses a kept settings file as the page, reads the
// data while streaming the page into a fresh output, refuses a page that is its own data
// file, saves the settings once the data is read, and only then puts the page in place.
// File failures are thrown as FileError, in the order: data, settings, page.
// Where written is given, it learns how the page was put in place.
RunEnd BuildPage(const RunRequest& request, RunWatch* watch = nullptr, WriteWay* written = nullptr);

} // namespace tarvanel
