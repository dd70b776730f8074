#include "page_builder.h"

#include "file_error.h"
#include "line_converter.h"
#include "target_frame.h"

#include <optional>

namespace tarvanel {
namespace {

// Produces the page line by line into any sink with writeLine(std::string_view).
template <class Sink> class PageWriter {
  public:
    PageWriter(Sink& sink, const PageParts& parts) : sink_(sink), parts_(parts) {
        for (const auto& line : parts_.header) {
            sink_.writeLine(line);
        }
        sink_.writeLine("<UL>");
    }
    void dataLine(std::string_view line) {
        converted_.clear();
        AppendConvertedLine(converted_, line, parts_.withTarget, parts_.frame, scratch_);
        sink_.writeLine(converted_);
    }
    void finish() {
        sink_.writeLine("</UL>");
        for (const auto& line : parts_.footer) {
            sink_.writeLine(line);
        }
    }

  private:
    Sink& sink_;
    const PageParts& parts_;
    ConvertScratch scratch_;
    std::string converted_;
};

struct LineListSink {
    std::vector<std::string> lines;
    void writeLine(std::string_view line) { lines.emplace_back(line); }
};

} // namespace

LineList AssemblePage(const LineList& dataLines, const PageParts& parts) {
    LineListSink sink;
    sink.lines.reserve(parts.header.size() + dataLines.size() + parts.footer.size() + 2);
    PageWriter writer(sink, parts);
    for (const auto& line : dataLines) {
        writer.dataLine(line);
    }
    writer.finish();
    return LineList(std::move(sink.lines));
}

void StreamPage(InputFile& data, OutputFile& out, const PageParts& parts) {
    PageWriter writer(out, parts);
    ReadLines(data, [&](std::string_view line) { writer.dataLine(line); });
    writer.finish();
}

void RunConversion(InputFile& data, const std::function<OutputFile()>& openOutput,
                   const PageParts& parts, const std::function<void()>& afterRead) {
    std::optional<OutputFile> out;
    std::optional<FileError> createFailure;
    try {
        out.emplace(openOutput());
    } catch (const FileError& failure) {
        createFailure = failure;
    }
    if (out) {
        StreamPage(data, *out, parts);
    }
    data.close();
    afterRead();
    if (createFailure) {
        throw *createFailure;
    }
    out->commit();
}

void BuildPage(const std::string& dataPath, const std::string& outputPath,
               const LineList& headerLines, const LineList& footerLines, bool withTarget,
               const std::string& frameName, Messenger& messenger,
               const SettingsLocation& settings) {
    if (withTarget) {
        TargetFrame = frameName;
    }
    if (dataPath.empty() || outputPath.empty()) {
        messenger.showError("Bitte Dateien angeben!");
        return;
    }
    InputFile data(dataPath);
    const PageParts parts{headerLines, footerLines, withTarget, TargetFrame};
    RunConversion(
        data, [&] { return OutputFile(outputPath); }, parts,
        [&] { SaveSettings(headerLines, footerLines, settings); });
    messenger.showInformation("HTML created!");
}

void BuildPage(const std::string& dataPath, const std::string& outputPath,
               const LineList& headerLines, const LineList& footerLines, bool withTarget,
               const std::string& frameName, Messenger& messenger) {
    BuildPage(dataPath, outputPath, headerLines, footerLines, withTarget, frameName, messenger,
              DefaultSettingsLocation());
}

} // namespace tarvanel
