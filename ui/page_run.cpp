/*
 * Runs BuildPage on a worker thread while a timer on the owner's thread polls the shared RunWatch
 * and emits progress only when the percentage changes. The thread posts its RunOutcome back
 * through a queued call, which joins the thread and emits finished. stop only sets the watch's
 * flag, and start and the destructor join an earlier thread before going on. Exceptions from the
 * run become report text through FailureReport.
 */
#include "page_run.h"

#include "created_details.h"
#include "file_error.h"
#include "messages.h"
#include "page_builder.h"
#include "text_bridge.h"

#include <algorithm>
#include <new>

namespace tarvanel::ui {
namespace {

// How often the window looks at how far the run has read.
constexpr int kProgressInterval = 50; // ms

} // namespace

// Rethrowing lets the catch clauses sort the failure by type. Only a FileError supplies details,
// its system reason; the others leave them empty.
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
    : QObject(parent), settings_(std::move(settings)) {
    watching_.setInterval(kProgressInterval);
    connect(&watching_, &QTimer::timeout, this, &PageRun::showProgress);
}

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
    // Made only after the join, because the earlier thread reads its watch until it ends; a fresh
    // one starts the byte count and the stop flag anew.
    watch_ = std::make_unique<RunWatch>();
    dataSize_ = inputs.dataSize;
    // No percentage equals -1, so the next call always emits: 0 for a fresh watch, or 100 for an
    // empty file.
    shown_ = -1;
    showProgress();
    watching_.start();
    thread_ = std::jthread([this, inputs = std::move(inputs)] {
        const RunOutcome outcome = run(inputs);
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                // The thread has nothing left to do but end.
                thread_.join();
                watching_.stop();
                emit finished(outcome);
            },
            Qt::QueuedConnection);
    });
}

void PageRun::stop() {
    if (watch_) {
        watch_->stop = true;
    }
}

void PageRun::showProgress() {
    const std::uint64_t read = watch_ ? watch_->bytesRead.load(std::memory_order_relaxed) : 0;
    // For 300 of 1200 bytes read this gives 25. Capping read at dataSize_ keeps the value at 100
    // or below, and an empty file shows 100 without a division by zero.
    const int percent =
        dataSize_ == 0 ? 100 : static_cast<int>(std::min(read, dataSize_) * 100 / dataSize_);
    if (percent != shown_) {
        shown_ = percent;
        emit progress(percent);
    }
}

RunOutcome PageRun::run(const RunInputs& inputs) {
    RunRequest request;
    request.dataPath = inputs.dataPath;
    request.outputPath = inputs.outputPath;
    request.header = inputs.header;
    request.footer = inputs.footer;
    request.withTarget = inputs.withTarget;
    request.frameName = inputs.frame;
    request.saveSettings = settings_;
    request.keptSettingsFiles.push_back(settings_.path);
    try {
        switch (BuildPage(request, watch_.get())) {
        case RunEnd::Created:
            return {RunOutcome::Kind::Information, FromBytes(Text(Msg::HtmlCreated)),
                    CreatedDetails(inputs.dataPath, inputs.header, inputs.footer,
                                   inputs.withTarget ? std::optional(inputs.frame) : std::nullopt)};
        case RunEnd::PathsMissing:
            return {RunOutcome::Kind::Error, FromBytes(Text(Msg::PathsMissing)), {}};
        case RunEnd::Stopped:
            break;
        }
        // Reached only by RunEnd::Stopped, whose outcome carries no text.
        return {RunOutcome::Kind::Stopped, {}, {}};
    } catch (...) {
        const auto [text, details] = FailureReport(std::current_exception());
        return {RunOutcome::Kind::Report, text, details};
    }
}

} // namespace tarvanel::ui
