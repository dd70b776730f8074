// PageRun: one press of "Create HTML" run beside the event loop, so that the window keeps
// painting and answering; it reports the run's progress and, once over, its outcome.
#pragma once

#include "line_list.h"
#include "page_builder.h"
#include "settings_file.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace tarvanel::ui {

// What a run converts, taken from the window at the press.
struct RunInputs {
    std::string dataPath;
    std::string outputPath;
    LineList header;
    LineList footer;
    bool withTarget = false;
    std::string frame;
    std::uint64_t dataSize = 0; // for the progress; 0 where it is not known
};

// What a run ended with: its message, if any, or why it failed.
struct RunOutcome {
    enum class Kind { Nothing, Error, Information, Report, Stopped };
    Kind kind = Kind::Nothing;
    QString text;
    QString details;
};

// A failure as the exception report shows it: its text, with the full stop the report
// adds, and why in the system's words (empty where it did not say).
std::pair<QString, QString> FailureReport(std::exception_ptr failure);

class PageRun : public QObject {
    Q_OBJECT

  public:
    explicit PageRun(SettingsLocation settings, QObject* parent = nullptr);
    // A run still under way stops, with nothing saved or written.
    ~PageRun() override;

    // The settings file could not be read when the window opened, for why: runs then
    // never replace it, since the boxes never held what it holds.
    void keepUnreadSettings(std::string why);
    // Starts a run; one at a time.
    void start(RunInputs inputs);
    // Stops the run under way before anything is saved or written; finished follows.
    void stop();

  signals:
    void progress(int percent);
    void finished(const tarvanel::ui::RunOutcome& outcome);

  private:
    RunOutcome run(const RunInputs& inputs);
    void showProgress();

    SettingsLocation settings_;
    // The run under way's, shared with its thread; the window's thread looks at it now
    // and then.
    std::unique_ptr<RunWatch> watch_;
    QTimer watching_;
    std::uint64_t dataSize_ = 0;
    int shown_ = -1;
    std::jthread thread_;
};

} // namespace tarvanel::ui
