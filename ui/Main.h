// TForm1: the main window. It lays out its controls at fixed positions, loads the
// header and footer at creation and hands each press of "Create HTML" to BuildPage.
#pragma once

#include "form_dialogs.h"
#include "page_builder.h"
#include "settings_file.h"
#include "text_bridge.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace tarvanel::ui {

class BottomLine;
class LinkLabel;

class TForm1 : public QWidget, public Messenger {
    Q_OBJECT

  public:
    // dialogs: null for the real ones; the window does not take ownership.
    explicit TForm1(SettingsLocation settings = DefaultSettingsLocation(),
                    FormDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, named as in the window's definition.
    QToolButton* SRCdateiOeffner;
    QToolButton* TGTdateiOeffner;
    QLineEdit* Eingabe;
    QLineEdit* Ausgabe;
    QLabel* Image1;
    QCheckBox* Main;
    QLineEdit* Frame;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QFrame* Bevel1;
    QToolButton* SpeedButton1;
    QPlainTextEdit* HeaderBox;
    QPlainTextEdit* FooterBox;
    QToolButton* SpeedButton2;
    QFrame* Bevel2;
    QPlainTextEdit* Memo1;
    QLabel* Label5;
    BottomLine* Bevel3;
    LinkLabel* LinkLabel1; // the applet's maker
    BottomLine* Bevel4;
    QLabel* Label6;
    LinkLabel* LinkLabel2; // the author's home page
    QLabel* Label7;
    BottomLine* Bevel5;
    QLabel* Label8;
    LinkLabel* LinkLabel3; // the bug-report address

    void showError(const std::string& message) override;
    void showInformation(const std::string& message) override;

  public slots:
    void SRCdateiOeffnerClick();
    void TGTdateiOeffnerClick();
    void MainClick();
    void StartClick();
    void SpeedButton2Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void buildWorkArea();
    void buildInformationPanel();
    // Runs a handler's work; a failure is shown as the exception report and goes no
    // further, so the window stays usable.
    void guarded(const std::function<void()>& work);
    using FileChooser = std::optional<QString> (FormDialogs::*)(QWidget*, const QString&);
    void takeChosenFile(FileChooser choose, QString& last, QLineEdit* field);

    SettingsLocation settings_;
    std::unique_ptr<FormDialogs> ownDialogs_;
    FormDialogs* dialogs_;
    QString lastDataFile_;
    QString lastOutputFile_;
    TextEncoding encoding_ = TextEncoding::Utf8; // of the settings file
};

} // namespace tarvanel::ui
