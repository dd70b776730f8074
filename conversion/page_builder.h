// BuildPage: one conversion run, from the data file to the written HTML page, and the
// page assembly that both front ends share.
#pragma once

#include "file_io.h"
#include "line_list.h"
#include "settings_file.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace tarvanel {

// How a run talks to its user, implemented by each front end.
class Messenger {
  public:
    virtual ~Messenger() = default;
    virtual void showError(const std::string& message) = 0;       // Msg::PathsMissing
    virtual void showInformation(const std::string& message) = 0; // Msg::HtmlCreated
    // Asked as the data is read, with the number of bytes read so far; false stops the
    // run with RunCancelled before anything is saved or written.
    virtual bool carryOn(std::uint64_t bytesRead) {
        (void)bytesRead;
        return true;
    }
};

// A run that its user stopped: the settings and the old page are as they were.
class RunCancelled : public std::exception {
  public:
    RunCancelled();
    const char* what() const noexcept override { return text_.c_str(); }

  private:
    std::string text_;
};

// Whether a run goes on, given the bytes of data read so far; empty: always.
using CarryOn = std::function<bool(std::uint64_t)>;

// What wraps and shapes the converted data lines.
struct PageParts {
    const LineList& header;
    const LineList& footer;
    bool withTarget = false;
    std::string_view frame;
};

// The page is the header lines, "<UL>", one converted line per data line (empty where the
// line matched no marker), "</UL>" and the footer lines.
// Reads data to its end while streaming the page into a fresh output, closes data,
// then calls afterRead, and only then puts the page in place of the output. When the
// output cannot be created or written (reading then stops early), afterRead still runs
// before that failure is thrown, so failures surface in the order: data, afterRead,
// output.
// carryOn is asked before each read and once more before afterRead.
void RunConversion(InputFile& data, const std::function<OutputFile()>& openOutput,
                   const PageParts& parts, const std::function<void()>& afterRead,
                   const CarryOn& carryOn = {});

// Throws FileError::cannotCreate(outputPath) when the page would take the place of the
// settings file at settingsPath, however either is named: the header and footer kept
// there would be lost.
void RefuseSettingsFileAsPage(const std::string& outputPath, const std::string& settingsPath);

// One press of "Create HTML". Sets TargetFrame when withTarget is on, answers an empty
// path with "Bitte Dateien angeben!", refuses the settings file as the page, reads the
// data, saves the settings, writes the page and says "HTML created!". File failures are
// thrown as FileError.
void BuildPage(const std::string& dataPath, const std::string& outputPath,
               const LineList& headerLines, const LineList& footerLines, bool withTarget,
               const std::string& frameName, Messenger& messenger,
               const SettingsLocation& settings);
} // namespace tarvanel
