// Google Benchmark of the line converter and the line splitter.
#include "line_converter.h"
#include "line_list.h"

#include <benchmark/benchmark.h>

namespace {

const char* const kLines[] = {
    "<ITEM About us 12,|pages/about-us-12.html|>",
    "<MENU Products 8,|*|>",
    "<SHOW URL=pages/news-6.html|News 6>",
    "</MENU>",
};

using Converter = void (*)(std::string&, std::string_view, bool, std::string_view,
                           tarvanel::ConvertScratch&);

void RunConverter(benchmark::State& state, Converter convert) {
    tarvanel::ConvertScratch scratch;
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const char* line : kLines) {
            out.clear();
            convert(out, line, true, "main", scratch);
            benchmark::DoNotOptimize(out.data());
            bytes += std::char_traits<char>::length(line);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The converter as the page uses it, and the step-by-step form it must agree with.
void BM_ConvertLine(benchmark::State& state) {
    RunConverter(state, tarvanel::AppendConvertedLine);
}
BENCHMARK(BM_ConvertLine);

void BM_ConvertLineStepwise(benchmark::State& state) {
    RunConverter(state, tarvanel::AppendConvertedLineStepwise);
}
BENCHMARK(BM_ConvertLineStepwise);

void BM_LineSplitter(benchmark::State& state) {
    std::string text;
    while (text.size() < (1 << 20)) {
        for (const char* line : kLines) {
            text += line;
            text += "\r\n";
        }
    }
    for (auto _ : state) {
        tarvanel::LineSplitter splitter;
        std::size_t count = 0;
        auto emit = [&](std::string_view) { ++count; };
        for (std::size_t at = 0; at < text.size(); at += 65536) {
            splitter.feed(std::string_view(text).substr(at, 65536), emit);
        }
        splitter.finish(emit);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LineSplitter);

} // namespace

BENCHMARK_MAIN();
