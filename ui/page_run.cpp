#include "page_run.h"

#include "file_error.h"
#include "messages.h"
#include "page_builder.h"
#include "text_bridge.h"

#include <algorithm>
#include <new>

namespace tarvanel::ui {
namespace {

// The run's messenger on the run's thread: it keeps the run's message, hands the
// progress to the window's thread and stops the run when asked to.
class RunMessenger : public Messenger {
  public:
    RunMessenger(PageRun* run, std::uint64_t size, const std::atomic<bool>& stop)
        : run_(run), size_(size), stop_(stop) {}
    void showError(const std::string& message) override {
        outcome = {RunOutcome::Kind::Error, FromBytes(message), {}};
    }
    void showInformation(const std::string& message) override {
        outcome = {RunOutcome::Kind::Information, FromBytes(message), {}};
    }
    bool carryOn(std::uint64_t bytesRead) override {
        const int percent =
            size_ == 0 ? 100
                       : static_cast<int>(std::min<std::uint64_t>(bytesRead, size_) * 100 / size_);
        if (percent != shown_) {
            shown_ = percent;
            QMetaObject::invokeMethod(
                run_, [run = run_, percent] { emit run->progress(percent); }, Qt::QueuedConnection);
        }
        return !stop_.load();
    }
    RunOutcome outcome;

  private:
    PageRun* run_;
    std::uint64_t size_;
    const std::atomic<bool>& stop_;
    int shown_ = -1;
};

} // namespace

std::pair<QString, QString> FailureReport(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FileError& e) {
        return {FromBytes(ReportText(e.what())), FromBytes(e.reason())};
    } catch (const std::bad_alloc&) {
        return {FromBytes(ReportText(Text(Msg::OutOfMemory))), {}};
    } catch (const std::exception& e) {
        return {FromBytes(ReportText(e.what())), {}};
    } catch (...) {
        return {FromBytes(ReportText(Text(Msg::UnknownError))), {}};
    }
}

PageRun::PageRun(SettingsLocation settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {}

void PageRun::keepUnreadSettings(std::string why) {
    settings_.unreadBecause = std::move(why);
}

PageRun::~PageRun() {
    stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PageRun::start(RunInputs inputs) {
    if (thread_.joinable()) {
        thread_.join();
    }
    stop_ = false;
    thread_ = std::jthread([this, inputs = std::move(inputs)] {
        const RunOutcome outcome = run(inputs);
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                // The thread has nothing left to do but end.
                thread_.join();
                emit finished(outcome);
            },
            Qt::QueuedConnection);
    });
}

void PageRun::stop() {
    stop_ = true;
}

RunOutcome PageRun::run(const RunInputs& inputs) {
    RunMessenger messenger(this, inputs.dataSize, stop_);
    try {
        BuildPage(inputs.dataPath, inputs.outputPath, inputs.header, inputs.footer,
                  inputs.withTarget, inputs.frame, messenger, settings_);
        return messenger.outcome;
    } catch (const RunCancelled&) {
        return {RunOutcome::Kind::Stopped, {}, {}};
    } catch (...) {
        const auto [text, details] = FailureReport(std::current_exception());
        return {RunOutcome::Kind::Report, text, details};
    }
}

} // namespace tarvanel::ui
