#include "Main.h"

#include "accessibility.h"
#include "file_error.h"
#include "link_label.h"
#include "messages.h"
#include "panel_links.h"
#include "path_field.h"
#include "portrait.h"
#include "system_look.h"
#include "typed_text.h"
#include "ui_Main.h"

#include <QAccessible>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

namespace tarvanel::ui {
namespace {

// Where the window's outer top-left corner stands each time it opens.
constexpr QPoint kCorner(225, 123);

// The keys of the buttons, which take no focus; each is the button's accessible key
// binding too. Ctrl+Enter on the keypad creates the page as well.
const QKeySequence kCreateHtmlKeys(Qt::CTRL | Qt::Key_Return);
const QKeySequence kCreateHtmlKeypadKeys(Qt::CTRL | Qt::Key_Enter);
const QKeySequence kBrowseDataFileKeys(Qt::CTRL | Qt::Key_O);
const QKeySequence kBrowseOutputFileKeys(Qt::CTRL | Qt::Key_S);
const QKeySequence kQuitKeys(Qt::CTRL | Qt::Key_Q);

} // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/images/icons/veskadel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

TForm1::TForm1(SettingsLocation settings, FormDialogs* dialogs, QWidget* parent)
    : QWidget(parent, FormFrame()), form_(std::make_unique<Ui::TForm1>()),
      settings_(std::move(settings)),
      ownDialogs_(dialogs == nullptr ? std::make_unique<StandardDialogs>() : nullptr),
      dialogs_(dialogs == nullptr ? ownDialogs_.get() : dialogs),
      run_(new PageRun(settings_, this)) {
    InstallAccessibility();
    setProperty(kProgressProperty, -1);
    // Before the form, whose links take an underlined copy of the font they start with.
    setFont(FormFont());
    form_->setupUi(this);
    setWindowTitle(WindowText(Msg::UiWindowTitle));
    setWindowIcon(ProgramIcon());
    setFixedSize(size());
    move(kCorner);
    finishWorkArea();
    finishInformationPanel();
    FormCreate();
    connect(run_, &PageRun::progress, this, &TForm1::showProgress);
    connect(run_, &PageRun::finished, this, &TForm1::finishRun);
    FinishFrame(*this);
    form_->Eingabe->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::setDataFile(const QString& path) {
    form_->Eingabe->setText(QDir::toNativeSeparators(path));
}

void TForm1::finishWorkArea() {
    Ui::TForm1& f = *form_;
    f.Image1->setPixmap(RenderedPortrait(devicePixelRatioF()));
    // The tooltip says who; a screen reader is told what the picture shows.
    f.Image1->setAccessibleName(WindowText(Msg::UiPortraitName));
    f.Image1->setAccessibleDescription(f.Image1->toolTip());
    f.Frame->setAccessibleName(WindowText(Msg::UiTargetFrameName));
    MakePathField(f.Eingabe);
    MakePathField(f.Ausgabe);

    connect(f.SRCdateiOeffner, &QToolButton::clicked, this, &TForm1::SRCdateiOeffnerClick);
    connect(f.TGTdateiOeffner, &QToolButton::clicked, this, &TForm1::TGTdateiOeffnerClick);
    // Connected through the frame name field, which a screen reader then learns that the
    // check box controls.
    connect(f.Main, &QCheckBox::toggled, f.Frame, [this] { MainClick(); });
    connect(f.SpeedButton1, &QToolButton::clicked, this, &TForm1::StartClick);
    connect(f.SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    f.SRCdateiOeffner->setShortcut(kBrowseDataFileKeys);
    f.TGTdateiOeffner->setShortcut(kBrowseOutputFileKeys);
    f.SpeedButton1->setShortcut(kCreateHtmlKeys);
    f.SpeedButton2->setShortcut(kQuitKeys);
    connect(new QShortcut(kCreateHtmlKeypadKeys, this), &QShortcut::activated, this,
            &TForm1::StartClick);
    // Return in the output field creates the page too.
    connect(f.Ausgabe, &QLineEdit::returnPressed, this, &TForm1::StartClick);
    MainClick();
}

void TForm1::finishInformationPanel() {
    Ui::TForm1& f = *form_;
    QPlainTextEdit* memo = f.Memo1;
    QPalette memoColours = memo->palette();
    memoColours.setColor(QPalette::All, QPalette::Base, palette().color(QPalette::Button));
    memo->setPalette(memoColours);
    memo->document()->setDocumentMargin(0);
    memo->setPlainText(WindowText(Msg::UiPanelText));
    memo->setAccessibleName(WindowText(Msg::UiPanelTextName));

    const std::tuple<LinkLabel*, QString, const char*> links[] = {
        {f.LinkLabel1, WindowText(links::kAppletCaption), links::kAppletUrl},
        {f.LinkLabel2, WindowText(links::kHomepageCaption), links::kHomepageUrl},
        {f.LinkLabel3, QString::fromUtf8(links::kBugReportAddress), links::kBugReportUrl}};
    for (const auto& [link, caption, url] : links) {
        link->setText(caption);
        link->Url = QString::fromUtf8(url);
        connect(link, &LinkLabel::openFailed, this, &TForm1::linkNotOpened);
    }
}

void TForm1::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        const auto [text, details] = FailureReport(std::current_exception());
        showReport(text, details);
    }
}

void TForm1::showReport(const QString& text, const QString& details) {
    dialogs_->showExceptionReport(this, ApplicationTitle(QCoreApplication::applicationFilePath()),
                                  text, details);
}

void TForm1::FormCreate() {
    guarded([this] {
        Settings stored;
        try {
            stored = LoadSettings(settings_);
        } catch (const FileError& failure) {
            run_->keepUnreadSettings(failure.reason().empty() ? failure.what() : failure.reason());
            throw;
        } catch (...) {
            run_->keepUnreadSettings(Text(Msg::SettingsUnread));
            throw;
        }
        // What nobody touches goes back byte for byte at the next save.
        shownAs_ = EncodingOfStoredLines(stored.header, stored.footer);
        storedHeader_ = ShowStoredLines(*form_->HeaderBox, stored.header, shownAs_);
        storedFooter_ = ShowStoredLines(*form_->FooterBox, stored.footer, shownAs_);
    });
    // Loading is not an edit: there is nothing to undo at the start.
    for (QPlainTextEdit* box : {form_->HeaderBox, form_->FooterBox}) {
        box->document()->clearUndoRedoStacks();
    }
}

void TForm1::SRCdateiOeffnerClick() {
    takeChosenFile(&FormDialogs::chooseDataFile, lastDataFile_, form_->Eingabe);
}

void TForm1::TGTdateiOeffnerClick() {
    takeChosenFile(&FormDialogs::chooseOutputFile, lastOutputFile_, form_->Ausgabe);
}

void TForm1::takeChosenFile(FileChooser choose, QString& last, QLineEdit* field) {
    guarded([&] {
        // Cancelling changes nothing; confirming makes the file's folder the current
        // one, against which typed relative paths are resolved.
        if (const auto chosen = (dialogs_->*choose)(this, last)) {
            last = QDir::toNativeSeparators(*chosen);
            field->setText(last);
            QDir::setCurrent(QFileInfo(*chosen).absolutePath());
        }
    });
}

void TForm1::MainClick() {
    QLineEdit* frame = form_->Frame;
    const bool on = form_->Main->isChecked();
    frame->setEnabled(on && state_ == State::Idle);
    QPalette colours = frame->palette();
    const QColor background = palette().color(on ? QPalette::Base : QPalette::Button);
    colours.setColor(QPalette::All, QPalette::Base, background);
    frame->setPalette(colours);
}

void TForm1::StartClick() {
    if (state_ != State::Idle) {
        return;
    }
    RunInputs taken = inputs();
    // Disabling the controls moves the focus on; it comes back once the run is over.
    runFocus_ = focusWidget();
    setState(State::Running);
    run_->start(std::move(taken));
}

RunInputs TForm1::inputs() const {
    // Typed text is written in the page's encoding, so that the page shows what was
    // typed; the paths are the system's.
    const Ui::TForm1& f = *form_;
    TypedPage page =
        EncodeTypedPage(LinesToWrite(*f.HeaderBox, storedHeader_),
                        LinesToWrite(*f.FooterBox, storedFooter_), ToBytes(f.Frame->text()));
    const QFileInfo data(f.Eingabe->text());
    return {ToBytes(f.Eingabe->text()),
            ToBytes(f.Ausgabe->text()),
            std::move(page.header),
            std::move(page.footer),
            f.Main->isChecked(),
            std::move(page.frame),
            data.isFile() ? static_cast<std::uint64_t>(data.size()) : 0};
}

void TForm1::setState(State state) {
    const bool busy = state != State::Idle;
    if (busy != (state_ != State::Idle)) {
        for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            control->setEnabled(!busy);
        }
        if (busy) {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        } else {
            QGuiApplication::restoreOverrideCursor();
            setWindowTitle(WindowText(Msg::UiWindowTitle));
            setProperty(kProgressProperty, -1);
        }
    }
    state_ = state;
    MainClick();
}

void TForm1::showProgress(int percent) {
    if (state_ == State::Running) {
        setWindowTitle(WindowText(Msg::UiProgressTitle, {std::to_string(percent)}));
        // The window's value, for a screen reader, which does not read titles as they change.
        setProperty(kProgressProperty, percent);
        QAccessibleValueChangeEvent changed(this, percent);
        QAccessible::updateAccessibility(&changed);
    }
}

void TForm1::finishRun(const RunOutcome& outcome) {
    const bool closing = state_ == State::Closing;
    setState(State::Idle);
    // The window's focus is set before the message shows, so that closing the message
    // gives it back there.
    const auto giveFocusBack = [this] {
        if (runFocus_ != nullptr && runFocus_->isEnabled()) {
            runFocus_->setFocus();
        }
    };
    giveFocusBack();
    if (closing) {
        // Closed during the run, which stopped with nothing saved or written.
        close();
    } else {
        showOutcome(outcome);
        giveFocusBack();
    }
    emit runFinished();
}

void TForm1::showOutcome(const RunOutcome& outcome) {
    switch (outcome.kind) {
    case RunOutcome::Kind::Error:
        dialogs_->showError(this, outcome.text);
        break;
    case RunOutcome::Kind::Information:
        dialogs_->showInformation(this, outcome.text, outcome.details);
        break;
    case RunOutcome::Kind::Report:
        showReport(outcome.text, outcome.details);
        break;
    case RunOutcome::Kind::Nothing:
    case RunOutcome::Kind::Stopped:
        break;
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (state_ != State::Idle) {
        // Asks nothing: the run stops, and the window closes once it has.
        setState(State::Closing);
        run_->stop();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A tool window opens without the focus; this one is the program's only window.
    if (windowType() == Qt::Tool) {
        activateWindow();
    }
    // Once the window manager has framed the window, the frame is what must fit; it
    // stands at its corner when it opens, and where the user moved it after that.
    if (!event->spontaneous()) {
        QTimer::singleShot(0, this, [this] { PlaceFrame(*this, kCorner); });
    }
    QTimer::singleShot(0, this, &TForm1::keepOnScreen);
}

void TForm1::keepOnScreen() {
    if (const QScreen* where = screen()) {
        const QPoint to = PlaceOnScreen(where->availableGeometry(), frameGeometry());
        if (to != frameGeometry().topLeft()) {
            move(to);
        }
    }
}

void TForm1::linkNotOpened(const QString& url) {
    // The popup still copies it, for a program that the desktop does not know.
    dialogs_->showError(this, WindowText(Msg::NoApplicationForAddress, {ToBytes(url)}));
}

void TForm1::SpeedButton2Click() {
    // Ends the program at once; nothing is asked and nothing is saved.
    QCoreApplication::exit(0);
}

} // namespace tarvanel::ui
