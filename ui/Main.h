// TForm1: the main window. It lays out its controls at fixed positions, loads the
// header and footer at creation and hands each press of "Create HTML" to BuildPage,
// which runs beside the event loop so that the window stays alive meanwhile.
#pragma once

#include "form_dialogs.h"
#include "page_builder.h"
#include "settings_file.h"
#include "text_bridge.h"

#include <QIcon>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace tarvanel::ui {

// The program's icon, at every size from 16 to 256 pixels.
QIcon ProgramIcon();

// Where a window whose outer frame would stand at frame goes so that it lies on the
// available part of its screen: unchanged where it fits, moved just as far as needed
// where it does not, and to the area's top left where it is larger than the area.
QPoint PlaceOnScreen(const QRect& available, const QRect& frame);

// A failure as the exception report shows it: its text, with the full stop the report
// adds, and why in the system's words (empty where it did not say).
std::pair<QString, QString> FailureReport(std::exception_ptr failure);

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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private slots:
    void SRCdateiOeffnerClick();
    void TGTdateiOeffnerClick();
    void MainClick();
    void StartClick();
    void SpeedButton2Click();
    void linkNotOpened(const QString& url);

  private:
    struct RunOutcome;
    class RunMessenger;

    void FormCreate();
    void buildWorkArea();
    void buildInformationPanel();
    // Runs a handler's work; a failure is shown as the exception report and goes no
    // further, so the window stays usable.
    void guarded(const std::function<void()>& work);
    void showReport(const QString& text, const QString& details);
    using FileChooser = std::optional<QString> (FormDialogs::*)(QWidget*, const QString&);
    void takeChosenFile(FileChooser choose, QString& last, QLineEdit* field);
    void setRunning(bool running);
    void showProgress(int percent);
    void finishRun(const RunOutcome& outcome);
    void keepOnScreen();

    // The controls, named as in the window's definition.
    QToolButton* SRCdateiOeffner = nullptr;
    QToolButton* TGTdateiOeffner = nullptr;
    QLineEdit* Eingabe = nullptr;
    QLineEdit* Ausgabe = nullptr;
    QLabel* Image1 = nullptr;
    QCheckBox* Main = nullptr;
    QLineEdit* Frame = nullptr;
    QPlainTextEdit* HeaderBox = nullptr;
    QPlainTextEdit* FooterBox = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    SettingsLocation settings_;
    std::unique_ptr<FormDialogs> ownDialogs_;
    FormDialogs* dialogs_;
    QString lastDataFile_;
    QString lastOutputFile_;
    TextEncoding encoding_ = TextEncoding::Utf8; // of the settings file

    // The run under way, if any.
    std::atomic<bool> stopRun_{false};
    bool closeRequested_ = false;
    std::jthread run_;
};

} // namespace tarvanel::ui
