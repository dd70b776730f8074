#include "Main.h"

#include "bevel.h"
#include "controls.h"
#include "file_error.h"
#include "link_label.h"
#include "messages.h"
#include "panel_links.h"
#include "path_field.h"
#include "system_look.h"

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

} // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/images/icons/veskadel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

TForm1::TForm1(SettingsLocation settings, FormDialogs* dialogs, QWidget* parent)
    : QWidget(parent, FormFrame()), settings_(std::move(settings)),
      ownDialogs_(dialogs == nullptr ? std::make_unique<StandardDialogs>() : nullptr),
      dialogs_(dialogs == nullptr ? ownDialogs_.get() : dialogs),
      run_(new PageRun(settings_, this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(WindowText(Msg::UiWindowTitle));
    setWindowIcon(ProgramIcon());
    setFont(FormFont());
    setFixedSize(568, 345);
    move(kCorner);
    buildWorkArea();
    buildInformationPanel();
    FormCreate();
    connect(run_, &PageRun::progress, this, &TForm1::showProgress);
    connect(run_, &PageRun::finished, this, &TForm1::finishRun);
    FinishFrame(*this);
    Eingabe->setFocus();
}

void TForm1::setDataFile(const QString& path) {
    Eingabe->setText(QDir::toNativeSeparators(path));
}

void TForm1::buildWorkArea() {
    for (const Control& control : WorkAreaControls()) {
        MakeControl(this, control);
    }
    auto find = [this]<class T>(T*& to, const char* name) {
        to = findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    find(SRCdateiOeffner, "SRCdateiOeffner");
    find(TGTdateiOeffner, "TGTdateiOeffner");
    find(Eingabe, "Eingabe");
    find(Ausgabe, "Ausgabe");
    find(Image1, "Image1");
    find(Main, "Main");
    find(Frame, "Frame");
    find(HeaderBox, "HeaderBox");
    find(FooterBox, "FooterBox");
    find(SpeedButton1, "SpeedButton1");
    find(SpeedButton2, "SpeedButton2");
    // The check mark stands to the right of the caption.
    SpeedButton1->setLayoutDirection(Qt::RightToLeft);

    // Each label names its field.
    const std::pair<const char*, QWidget*> buddies[] = {
        {"Label1", Eingabe}, {"Label2", Ausgabe}, {"Label3", HeaderBox}, {"Label4", FooterBox}};
    for (const auto& [label, field] : buddies) {
        findChild<QLabel*>(QString::fromLatin1(label))->setBuddy(field);
    }
    MakePathField(Eingabe);
    MakePathField(Ausgabe);

    setTabOrder(Eingabe, Ausgabe);
    setTabOrder(Ausgabe, Main);
    setTabOrder(Main, Frame);
    setTabOrder(Frame, HeaderBox);
    setTabOrder(HeaderBox, FooterBox);

    connect(SRCdateiOeffner, &QToolButton::clicked, this, &TForm1::SRCdateiOeffnerClick);
    connect(TGTdateiOeffner, &QToolButton::clicked, this, &TForm1::TGTdateiOeffnerClick);
    connect(Main, &QCheckBox::toggled, this, &TForm1::MainClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::StartClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    // Create HTML by keyboard: Ctrl+Return anywhere in the window, Return in the output
    // field.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &TForm1::StartClick);
    }
    connect(Ausgabe, &QLineEdit::returnPressed, this, &TForm1::StartClick);
    MainClick();
}

void TForm1::buildInformationPanel() {
    MakeControl(this, {"Bevel2", Kind::Sunken, {4, 8, 185, 293}});

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 12, 177, 137);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    QPalette memoColours = Memo1->palette();
    memoColours.setColor(QPalette::All, QPalette::Base, palette().color(QPalette::Button));
    Memo1->setPalette(memoColours);
    Memo1->document()->setDocumentMargin(0);
    Memo1->setPlainText(WindowText(Msg::UiPanelText));

    auto label = [this](const char* name, Msg text, QRect geometry) {
        return MakeLabel(this, name, text, geometry, Qt::AlignHCenter);
    };
    auto separator = [this](const char* name, QRect geometry) {
        auto* line = new BottomLine(this);
        line->setObjectName(QString::fromLatin1(name));
        line->setGeometry(geometry);
        return line;
    };
    auto link = [this](const char* name, const QString& caption, const char* url, QRect geometry,
                       Qt::Alignment alignment) {
        auto* l = new LinkLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        l->Url = QString::fromUtf8(url);
        l->setGeometry(geometry);
        l->setAlignment(alignment | Qt::AlignVCenter);
        connect(l, &LinkLabel::openFailed, this, &TForm1::linkNotOpened);
        return l;
    };

    separator("Bevel3", {20, 188, 149, 6});
    label("Label5", Msg::UiAppletFrom, {28, 196, 135, 13});
    link("LinkLabel1", WindowText(links::kAppletCaption), links::kAppletUrl, {56, 208, 78, 13},
         Qt::AlignHCenter);
    separator("Bevel4", {20, 220, 149, 6});
    label("Label6", Msg::UiVisitMy, {52, 228, 35, 13});
    link("LinkLabel2", WindowText(links::kHomepageCaption), links::kHomepageUrl, {92, 228, 52, 13},
         Qt::AlignLeft);
    label("Label7", Msg::UiGermanOnly, {60, 244, 77, 13});
    separator("Bevel5", {20, 256, 149, 6});
    label("Label8", Msg::UiReportBugsTo, {60, 264, 70, 13});
    link("LinkLabel3", QString::fromUtf8(links::kBugReportAddress), links::kBugReportUrl,
         {24, 280, 142, 13}, Qt::AlignHCenter);

    Memo1->setAccessibleName(WindowText(Msg::UiPanelTextName));
    setTabOrder(FooterBox, Memo1);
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
        // The next save writes the boxes in the encoding the file had, so that what
        // nobody touched goes back byte for byte; new settings take the system's.
        encoding_ = EncodingOfStoredLines(stored.header, stored.footer);
        SetBoxLines(*HeaderBox, DecodeLines(stored.header, encoding_));
        SetBoxLines(*FooterBox, DecodeLines(stored.footer, encoding_));
    });
    // Loading is not an edit: there is nothing to undo at the start.
    for (QPlainTextEdit* box : {HeaderBox, FooterBox}) {
        box->document()->clearUndoRedoStacks();
    }
}

void TForm1::SRCdateiOeffnerClick() {
    takeChosenFile(&FormDialogs::chooseDataFile, lastDataFile_, Eingabe);
}

void TForm1::TGTdateiOeffnerClick() {
    takeChosenFile(&FormDialogs::chooseOutputFile, lastOutputFile_, Ausgabe);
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
    const bool on = Main->isChecked();
    Frame->setEnabled(on && state_ == State::Idle);
    QPalette colours = Frame->palette();
    const QColor background = palette().color(on ? QPalette::Base : QPalette::Button);
    colours.setColor(QPalette::All, QPalette::Base, background);
    Frame->setPalette(colours);
}

void TForm1::StartClick() {
    if (state_ != State::Idle) {
        return;
    }
    RunInputs taken = inputs();
    setState(State::Running);
    run_->start(std::move(taken));
}

RunInputs TForm1::inputs() const {
    // The frame name goes into the page beside the header and footer, so it takes their
    // encoding; the paths are the system's.
    const QFileInfo data(Eingabe->text());
    return {ToBytes(Eingabe->text()),
            ToBytes(Ausgabe->text()),
            EncodeLines(LinesOfBox(*HeaderBox), encoding_),
            EncodeLines(LinesOfBox(*FooterBox), encoding_),
            Main->isChecked(),
            Encode(Frame->text(), encoding_),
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
        }
    }
    state_ = state;
    MainClick();
}

void TForm1::showProgress(int percent) {
    if (state_ == State::Running) {
        setWindowTitle(WindowText(Msg::UiProgressTitle, {std::to_string(percent)}));
    }
}

void TForm1::finishRun(const RunOutcome& outcome) {
    const bool closing = state_ == State::Closing;
    QWidget* focus = focusWidget();
    setState(State::Idle);
    if (focus != nullptr) {
        focus->setFocus();
    }
    if (closing) {
        // Closed during the run, which stopped with nothing saved or written.
        close();
    } else {
        showOutcome(outcome);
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
