// TForm1: the main window. Its controls stand where its form (Main.ui) puts them; it
// loads the header and footer at creation and hands each press of "Create HTML" to a
// PageRun, which runs beside the event loop so that the window stays alive meanwhile.
#pragma once

#include "form_dialogs.h"
#include "page_run.h"
#include "screen_placement.h"
#include "settings_file.h"
#include "text_bridge.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class TForm1;
}

namespace tarvanel::ui {

// The program's icon, at every size from 16 to 256 pixels.
QIcon ProgramIcon();

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // dialogs: null for the real ones; the window does not take ownership.
    explicit TForm1(SettingsLocation settings = DefaultSettingsLocation(),
                    FormDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // Puts a data file's path into the data file field, as the desktop hands it over.
    void setDataFile(const QString& path);

  signals:
    // A press of "Create HTML" has ended and its message, if any, has been shown.
    void runFinished();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private slots:
    void SRCdateiOeffnerClick();
    void TGTdateiOeffnerClick();
    void MainClick();
    void StartClick();
    void SpeedButton2Click();
    void showProgress(int percent);
    void finishRun(const RunOutcome& outcome);
    void linkNotOpened(const QString& url);

  private:
    // Idle between runs; Running while a run is under way; Closing once the window was
    // closed during a run, until the run has stopped.
    enum class State { Idle, Running, Closing };

    void FormCreate();
    void finishWorkArea();
    void finishInformationPanel();
    void setState(State state);
    // The run's inputs as the controls hold them at the press.
    RunInputs inputs() const;
    // Runs a handler's work; a failure is shown as the exception report and goes no
    // further, so the window stays usable.
    void guarded(const std::function<void()>& work);
    void showReport(const QString& text, const QString& details);
    void showOutcome(const RunOutcome& outcome);
    using FileChooser = std::optional<QString> (FormDialogs::*)(QWidget*, const QString&);
    void takeChosenFile(FileChooser choose, QString& last, QLineEdit* field);
    void keepOnScreen();

    // The controls, as the form makes them.
    std::unique_ptr<Ui::TForm1> form_;
    SettingsLocation settings_;
    std::unique_ptr<FormDialogs> ownDialogs_;
    FormDialogs* dialogs_;
    QString lastDataFile_;
    QString lastOutputFile_;
    TextEncoding shownAs_ = TextEncoding::Utf8; // how the stored lines are shown
    StoredLines storedHeader_;
    StoredLines storedFooter_;
    // The control that had the focus when the run started, which gets it back after.
    QPointer<QWidget> runFocus_;
    State state_ = State::Idle;
    PageRun* run_ = nullptr;
};

} // namespace tarvanel::ui
