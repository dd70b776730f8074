// Google Benchmark of the line converter and the line splitter, at each scan level this
// processor has, on typical data lines.
#include "line_converter.h"
#include "line_list.h"
#include "stepwise_converter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>

namespace {

// The four line forms TypicalText repeats and the single-line benchmarks take one by one: a MENU
// opening, an ITEM, a SHOW and the MENU's close.
const char* const kLines[] = {
    "<ITEM About us 12,|pages/about-us-12.html|>",
    "<MENU Products 8,|*|>",
    "<SHOW URL=pages/news-6.html|News 6>",
    "</MENU>",
};

// About a portion's worth of typical lines with CR LF ends.
std::string TypicalText() {
    std::string text;
    // Whole rounds of the four lines are added until the text reaches 1 << 18 = 262144 bytes, so
    // it can run over by up to one round; each line ends in CR LF.
    while (text.size() < (1 << 18)) {
        for (const char* line : kLines) {
            text += line;
            text += "\r\n";
        }
    }
    return text;
}

// About a portion of lines as bench/make_data.py writes them: the forms in turn, with
// labels and addresses of varied length.
std::string GeneratedText() {
    const char* const words[] = {"Home",       "About us", "Products", "Widgets",
                                 "Price list", "Contact",  "News",     "Downloads"};
    // The fixed seed 1 makes the text identical on every run, so levels and runs are compared on
    // the same input.
    std::mt19937 random(1);
    std::string text;
    // i numbers each line, picks its form by i % 8 and is appended to label and address, so both
    // grow longer as i does; with word "Widgets" and i = 12, this gives "<ITEM Widgets
    // 12,|pages/widgets-12.html|>".
    for (int i = 0; text.size() < (1 << 18); ++i) {
        const std::string word = words[random() % std::size(words)];
        std::string page = word;
        // Address form of the word: spaces become hyphens and letters are lowered, e.g. "Price
        // list" becomes "price-list".
        std::replace(page.begin(), page.end(), ' ', '-');
        std::transform(page.begin(), page.end(), page.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        page = "pages/" + page + "-" + std::to_string(i) + ".html";
        const std::string label = word + " " + std::to_string(i);
        // Of every eight lines, one opens a MENU (0), five are ITEMs (1 to 5), one is a SHOW (6)
        // and one closes the MENU (7), so menus stay balanced.
        switch (i % 8) {
        case 0:
            text += "<MENU " + label + ",|*|>";
            break;
        case 6:
            text += "<SHOW URL=" + page + "|" + label + ">";
            break;
        case 7:
            text += "</MENU>";
            break;
        default:
            text += "<ITEM " + label + ",|" + page + "|>";
        }
        text += "\r\n";
    }
    return text;
}

// The benchmark's argument is the scan level's integer value, as Levels registers it.
tarvanel::ScanLevel LevelOf(const benchmark::State& state) {
    return static_cast<tarvanel::ScanLevel>(state.range(0));
}

// Registers one run for each level ScanLevelsHere returns, so only levels this processor has are
// measured.
void Levels(benchmark::internal::Benchmark* bench) {
    for (const tarvanel::ScanLevel level : tarvanel::ScanLevelsHere()) {
        bench->Arg(static_cast<int>(level));
    }
}

// A portion converted as the page converts it.
void ConvertPortion(benchmark::State& state, const std::string& text) {
    // The scratch and the output buffer are made once, outside the timed loop, and out is emptied
    // at the top of each iteration, so every iteration converts the whole portion from an empty
    // output.
    tarvanel::ConvertScratch scratch;
    scratch.level = LevelOf(state);
    tarvanel::ByteBuffer out;
    for (auto _ : state) {
        out.resize(0);
        tarvanel::AppendConvertedLines(out, text, true, "main", scratch);
        // Passing the output's address to DoNotOptimize keeps the compiler from dropping the
        // conversion as unused.
        benchmark::DoNotOptimize(out.view().data());
    }
    // Throughput is counted in input bytes: iterations times the text's length.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ConvertLines(benchmark::State& state) {
    ConvertPortion(state, TypicalText());
}
BENCHMARK(BM_ConvertLines)->Apply(Levels);

// The same on lines like those of the measured data files.
void BM_ConvertGeneratedLines(benchmark::State& state) {
    ConvertPortion(state, GeneratedText());
}
BENCHMARK(BM_ConvertGeneratedLines)->Apply(Levels);

// One line at a time, and the step-by-step form it must agree with.
void BM_ConvertLine(benchmark::State& state) {
    // The scratch keeps its default level here; this benchmark is registered without Levels, so it
    // runs once rather than once per level.
    tarvanel::ConvertScratch scratch;
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const char* line : kLines) {
            out.clear();
            tarvanel::AppendConvertedLine(out, line, true, "main", scratch);
            benchmark::DoNotOptimize(out.data());
            // Only each line's own characters are counted, since the lines are converted alone
            // with no CR LF.
            bytes += std::char_traits<char>::length(line);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ConvertLine);

// The same loop through AppendConvertedLineStepwise, which takes no scratch, so the two forms can
// be compared on the same lines.
void BM_ConvertLineStepwise(benchmark::State& state) {
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const char* line : kLines) {
            out.clear();
            tarvanel::testing::AppendConvertedLineStepwise(out, line, true, "main");
            benchmark::DoNotOptimize(out.data());
            bytes += std::char_traits<char>::length(line);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ConvertLineStepwise);

void BM_LineSplitter(benchmark::State& state) {
    const std::string text = TypicalText();
    for (auto _ : state) {
        // A new splitter for each iteration, so no partial line is carried over from the previous
        // run.
        tarvanel::LineSplitter splitter(LevelOf(state));
        std::size_t count = 0;
        auto emit = [&](std::string_view) { ++count; };
        // The text is fed in 65536-byte slices, so some lines straddle slice boundaries; with just
        // over 262144 bytes there are at least four feeds, the last one short, and finish ends the
        // input after them.
        for (std::size_t at = 0; at < text.size(); at += 65536) {
            splitter.feed(std::string_view(text).substr(at, 65536), emit);
        }
        splitter.finish(emit);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LineSplitter)->Apply(Levels);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
