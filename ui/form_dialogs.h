// FormDialogs: every dialog the main window opens, behind one interface so that the
// window can be driven without a person to answer them.
#pragma once

#include <QString>
#include <optional>

class QCoreApplication;
class QFileDialog;
class QWidget;

namespace tarvanel::ui {

class FormDialogs {
  public:
    virtual ~FormDialogs() = default;
    // Modal message boxes with a single OK button that Enter and Escape close, captioned
    // Msg::UiErrorCaption and Msg::UiInformationCaption; details, where there are any,
    // one click away.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    virtual void showInformation(QWidget* parent, const QString& text, const QString& details) = 0;
    // The report of a failure: the stop symbol, the application's title as caption, and
    // the system's reason, where there is one, as the detailed text.
    virtual void showExceptionReport(QWidget* parent, const QString& caption, const QString& text,
                                     const QString& details) = 0;
    // The chosen file's full path, or nothing when cancelled. previous is the file
    // chosen in the same dialog the last time, shown again.
    virtual std::optional<QString> chooseDataFile(QWidget* parent, const QString& previous) = 0;
    virtual std::optional<QString> chooseOutputFile(QWidget* parent, const QString& previous) = 0;
};

// Loads Qt's own German texts, so that the file dialogs and the standard buttons speak
// the platform's German ("Öffnen", "Abbrechen") whatever the user's locale; false when
// Qt's translations are not installed.
bool LoadPlatformTexts(QCoreApplication& application);

// The real dialogs. The message boxes open centred on the screen.
class StandardDialogs : public FormDialogs {
  public:
    void showError(QWidget* parent, const QString& text) override;
    void showInformation(QWidget* parent, const QString& text, const QString& details) override;
    void showExceptionReport(QWidget* parent, const QString& caption, const QString& text,
                             const QString& details) override;
    std::optional<QString> chooseDataFile(QWidget* parent, const QString& previous) override;
    std::optional<QString> chooseOutputFile(QWidget* parent, const QString& previous) override;
};

} // namespace tarvanel::ui
