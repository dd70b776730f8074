// RecordingDialogs: answers the window's dialogs from a script and records what it was
// shown, so that the window's tests need no person.
#pragma once

#include "form_dialogs.h"

#include <QStringList>
#include <optional>

namespace tarvanel::ui {

struct RecordingDialogs : FormDialogs {
    QStringList errors, informations, informationDetails, reports, details;
    std::optional<QString> nextChoice;
    QStringList previousShown;
    void showError(QWidget*, const QString& text) override { errors << text; }
    void showInformation(QWidget*, const QString& text, const QString& why) override {
        informations << text;
        informationDetails << why;
    }
    void showExceptionReport(QWidget*, const QString& caption, const QString& text,
                             const QString& why) override {
        reports << caption + QStringLiteral(" | ") + text;
        details << why;
    }
    std::optional<QString> chooseDataFile(QWidget*, const QString& previous) override {
        previousShown << previous;
        return nextChoice;
    }
    std::optional<QString> chooseOutputFile(QWidget*, const QString& previous) override {
        previousShown << previous;
        return nextChoice;
    }
};

} // namespace tarvanel::ui
