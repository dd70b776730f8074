#include "Main.h"

#include "bevel.h"
#include "file_error.h"
#include "link_label.h"
#include "panel_links.h"
#include "portrait.h"
#include "text_bridge.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <new>

namespace tarvanel::ui {
namespace {

QIcon glyph(const QString& name) {
    QIcon icon;
    icon.addPixmap(QPixmap(QStringLiteral(":/images/%1.xpm").arg(name)), QIcon::Normal);
    icon.addPixmap(QPixmap(QStringLiteral(":/images/%1-disabled.xpm").arg(name)), QIcon::Disabled);
    return icon;
}

QLabel* makeLabel(QWidget* parent, const char* name, const char* text, QRect geometry,
                  Qt::Alignment alignment) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setAlignment(alignment | Qt::AlignVCenter);
    return l;
}

// The work area's controls, each with its object name, its place, its caption and what a
// screen reader announces for it.
enum class Kind { Sunken, Label, Edit, Box, Button, Picture, Check };
struct Control {
    const char* name;
    Kind kind;
    QRect place;
    const char* caption = "";
    const char* spoken = ""; // the accessible name
    const char* glyph = "";  // a button's image
};
const Control kWorkArea[] = {
    {"Bevel1", Kind::Sunken, {192, 8, 373, 293}},
    {"Label1", Kind::Label, {197, 20, 79, 13}, "TreeNav datafile"},
    {"Eingabe", Kind::Edit, {280, 16, 197, 21}, "", "TreeNav datafile"},
    {"SRCdateiOeffner",
     Kind::Button,
     {480, 16, 77, 21},
     "Browse...",
     "Browse for the TreeNav datafile",
     "folder"},
    {"Label2", Kind::Label, {200, 52, 76, 13}, "HTML outputfile"},
    {"Ausgabe", Kind::Edit, {280, 48, 197, 21}, "", "HTML outputfile"},
    {"TGTdateiOeffner",
     Kind::Button,
     {480, 48, 77, 21},
     "Browse...",
     "Browse for the HTML outputfile",
     "folder"},
    {"Label3", Kind::Label, {210, 84, 66, 13}, "HTML header"},
    {"HeaderBox", Kind::Box, {280, 80, 277, 85}, "", "HTML header"},
    {"Label4", Kind::Label, {216, 176, 60, 13}, "HTML footer"},
    {"FooterBox", Kind::Box, {280, 176, 277, 85}, "", "HTML footer"},
    {"Image1", Kind::Picture, {200, 216, 64, 78}, "", "The Skelmer"},
    {"Main", Kind::Check, {280, 268, 57, 25}, "Target", "Target"},
    {"Frame", Kind::Edit, {340, 268, 217, 21}, "", "Target frame"},
    {"SpeedButton2", Kind::Button, {4, 312, 57, 25}, "Quit", "Quit", "arrow-left"},
    {"SpeedButton1", Kind::Button, {468, 312, 97, 25}, "Create HTML", "Create HTML", "check-mark"},
};

QWidget* makeControl(QWidget* parent, const Control& c) {
    const QString caption = QString::fromUtf8(c.caption);
    QWidget* widget = nullptr;
    switch (c.kind) {
    case Kind::Sunken: {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        widget = frame;
        break;
    }
    case Kind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        widget = label;
        break;
    }
    case Kind::Edit:
        widget = new QLineEdit(parent);
        break;
    case Kind::Box: {
        auto* box = new QPlainTextEdit(parent);
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setTabChangesFocus(true);
        widget = box;
        break;
    }
    case Kind::Button: {
        auto* button = new QToolButton(parent);
        button->setText(caption);
        button->setIcon(glyph(QString::fromLatin1(c.glyph)));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        // Worked with the mouse, or with the keyboard's shortcuts; it takes no focus.
        button->setFocusPolicy(Qt::NoFocus);
        widget = button;
        break;
    }
    case Kind::Picture: {
        auto* picture = new QLabel(parent);
        picture->setPixmap(RenderedPortrait(parent->devicePixelRatioF()));
        picture->setToolTip(QString::fromUtf8(c.spoken));
        picture->setToolTipDuration(2500);
        widget = picture;
        break;
    }
    case Kind::Check:
        widget = new QCheckBox(caption, parent);
        break;
    }
    widget->setObjectName(QString::fromLatin1(c.name));
    widget->setGeometry(c.place);
    if (c.spoken[0] != '\0') {
        widget->setAccessibleName(QString::fromUtf8(c.spoken));
    }
    return widget;
}

// A path field's text without the line break that a pasted path may end in.
QString withoutTrailingBreak(QString text) {
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
        text.chop(1);
    }
    return text;
}

} // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/images/icons/veskadel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

std::pair<QString, QString> FailureReport(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FileError& e) {
        return {FromBytes(ReportText(e.what())), FromBytes(e.reason())};
    } catch (const std::bad_alloc&) {
        return {QString::fromUtf8("Nicht gen\xC3\xBCgend Arbeitsspeicher."), {}};
    } catch (const std::exception& e) {
        return {FromBytes(ReportText(e.what())), {}};
    } catch (...) {
        return {QStringLiteral("Unbekannter Fehler."), {}};
    }
}

QPoint PlaceOnScreen(const QRect& available, const QRect& frame) {
    auto axis = [](int at, int size, int start, int length) {
        if (size >= length) {
            return start;
        }
        return std::clamp(at, start, start + length - size);
    };
    return {axis(frame.x(), frame.width(), available.x(), available.width()),
            axis(frame.y(), frame.height(), available.y(), available.height())};
}

// What a run ended with, handed from the run's thread to the window.
struct TForm1::RunOutcome {
    enum class Kind { Nothing, Error, Information, Report, Stopped };
    Kind kind = Kind::Nothing;
    QString text;
    QString details;
};

// The run's messenger on the run's thread: it keeps the run's message for the window,
// shows the progress in the window's title and stops the run when the window closes.
class TForm1::RunMessenger : public Messenger {
  public:
    RunMessenger(TForm1* form, std::uint64_t size) : form_(form), size_(size) {}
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
        if (percent != shown_.exchange(percent)) {
            QMetaObject::invokeMethod(
                form_, [form = form_, percent] { form->showProgress(percent); },
                Qt::QueuedConnection);
        }
        return !form_->stopRun_.load();
    }
    RunOutcome outcome;

  private:
    TForm1* form_;
    std::uint64_t size_;
    std::atomic<int> shown_{-1};
};

TForm1::TForm1(SettingsLocation settings, FormDialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_(std::move(settings)),
      ownDialogs_(dialogs == nullptr ? std::make_unique<StandardDialogs>() : nullptr),
      dialogs_(dialogs == nullptr ? ownDialogs_.get() : dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tarvanel"));
    setWindowIcon(ProgramIcon());
    // The layout is drawn for a narrow 8 pt sans-serif face, 11 pixels high; every
    // caption fits its box in Liberation Sans Narrow at that size.
    QFont font(QStringLiteral("Liberation Sans Narrow"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(568, 345);
    move(225, 123);
    buildWorkArea();
    buildInformationPanel();
    FormCreate();
    Eingabe->setFocus();
}

TForm1::~TForm1() {
    // A run still under way stops, with nothing saved or written, before the window goes.
    stopRun_ = true;
    if (run_.joinable()) {
        run_.join();
    }
}

void TForm1::setDataFile(const QString& path) {
    Eingabe->setText(path);
}

void TForm1::buildWorkArea() {
    for (const Control& control : kWorkArea) {
        makeControl(this, control);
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
    for (QLineEdit* field : {Eingabe, Ausgabe}) {
        // A file dropped on a path field replaces its text with the file's path.
        field->installEventFilter(this);
        // A pasted path loses the line break it may end in.
        connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
            const QString trimmed = withoutTrailingBreak(text);
            if (trimmed != text) {
                field->setText(trimmed);
            }
        });
    }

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
    makeControl(this, {"Bevel2", Kind::Sunken, {4, 8, 185, 293}});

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
    Memo1->setPlainText(QStringLiteral("This tool creates a HTML-file from a \n"
                                       "datafile written for the TreeNav \n"
                                       "applet by the Java Skelmer.\n"
                                       "\n"
                                       "This tool is freeware, I will NOT give \n"
                                       "any support and I'm not responsible \n"
                                       "for any harm to your data - so use it at \n"
                                       "your own risk.\n"
                                       "\n"
                                       "Have fun..."));

    auto label = [this](const char* name, const char* text, QRect geometry) {
        return makeLabel(this, name, text, geometry, Qt::AlignHCenter);
    };
    auto separator = [this](const char* name, QRect geometry) {
        auto* line = new BottomLine(this);
        line->setObjectName(QString::fromLatin1(name));
        line->setGeometry(geometry);
        return line;
    };
    auto link = [this](const char* name, const char* caption, const char* url, QRect geometry,
                       Qt::Alignment alignment) {
        auto* l = new LinkLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        l->Url = QString::fromUtf8(url);
        l->setGeometry(geometry);
        l->setAlignment(alignment | Qt::AlignVCenter);
        connect(l, &LinkLabel::openFailed, this, &TForm1::linkNotOpened);
        return l;
    };

    separator("Bevel3", {20, 188, 149, 6});
    label("Label5", "Get the TreeNav applet from", {28, 196, 135, 13});
    link("LinkLabel1", links::kAppletCaption, links::kAppletUrl, {56, 208, 78, 13},
         Qt::AlignHCenter);
    separator("Bevel4", {20, 220, 149, 6});
    label("Label6", "Visit my", {52, 228, 35, 13});
    link("LinkLabel2", links::kHomepageCaption, links::kHomepageUrl, {92, 228, 52, 13},
         Qt::AlignLeft);
    label("Label7", "(In German only)", {60, 244, 77, 13});
    separator("Bevel5", {20, 256, 149, 6});
    label("Label8", "Report bugs to", {60, 264, 70, 13});
    link("LinkLabel3", links::kBugReportAddress, links::kBugReportUrl, {24, 280, 142, 13},
         Qt::AlignHCenter);

    Memo1->setAccessibleName(QStringLiteral("About this tool"));
    setTabOrder(FooterBox, Memo1);
}

namespace {

// The local path of the one file that mime data carries; empty for anything else.
QString droppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().constFirst().isLocalFile()) {
        return {};
    }
    return data->urls().constFirst().toLocalFile();
}

} // namespace

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field == nullptr || (field != Eingabe && field != Ausgabe)) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedFile(drag->mimeData()).isEmpty()) {
            drag->ignore();
        } else {
            drag->acceptProposedAction();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = droppedFile(drop->mimeData());
        if (path.isEmpty()) {
            drop->ignore();
        } else {
            field->setText(path);
            drop->acceptProposedAction();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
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
        const Settings stored = LoadSettings(settings_);
        // The next save writes the boxes in the encoding the file had, so that what
        // nobody touched goes back byte for byte; new settings are UTF-8.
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
            last = *chosen;
            field->setText(*chosen);
            QDir::setCurrent(QFileInfo(*chosen).absolutePath());
        }
    });
}

void TForm1::MainClick() {
    const bool on = Main->isChecked();
    Frame->setEnabled(on && SpeedButton1->isEnabled());
    QPalette colours = Frame->palette();
    const QColor background = palette().color(on ? QPalette::Base : QPalette::Button);
    colours.setColor(QPalette::All, QPalette::Base, background);
    Frame->setPalette(colours);
}

void TForm1::StartClick() {
    if (!SpeedButton1->isEnabled()) {
        return; // a run is under way
    }
    // The inputs as they stand at the press. The frame name goes into the page beside
    // the header and footer, so it takes their encoding; the paths are the system's.
    std::string dataPath = ToBytes(Eingabe->text());
    std::string outputPath = ToBytes(Ausgabe->text());
    LineList header = EncodeLines(LinesOfBox(*HeaderBox), encoding_);
    LineList footer = EncodeLines(LinesOfBox(*FooterBox), encoding_);
    const bool withTarget = Main->isChecked();
    std::string frame = Encode(Frame->text(), encoding_);
    const QFileInfo data(Eingabe->text());
    const std::uint64_t size = data.isFile() ? static_cast<std::uint64_t>(data.size()) : 0;
    stopRun_ = false;
    setRunning(true);
    if (run_.joinable()) {
        run_.join();
    }
    // The run goes on beside the event loop, so that the window keeps painting and
    // answering; its message is shown when it is over.
    run_ = std::jthread([this, dataPath = std::move(dataPath), outputPath = std::move(outputPath),
                         header = std::move(header), footer = std::move(footer), withTarget,
                         frame = std::move(frame), size] {
        RunMessenger messenger(this, size);
        RunOutcome outcome;
        try {
            BuildPage(dataPath, outputPath, header, footer, withTarget, frame, messenger,
                      settings_);
            outcome = messenger.outcome;
        } catch (const RunCancelled&) {
            outcome.kind = RunOutcome::Kind::Stopped;
        } catch (...) {
            const auto [text, details] = FailureReport(std::current_exception());
            outcome = {RunOutcome::Kind::Report, text, details};
        }
        QMetaObject::invokeMethod(
            this, [this, outcome] { finishRun(outcome); }, Qt::QueuedConnection);
    });
}

void TForm1::setRunning(bool running) {
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        control->setEnabled(!running);
    }
    if (running) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
        setWindowTitle(QStringLiteral("Tarvanel"));
        MainClick();
    }
}

void TForm1::showProgress(int percent) {
    if (!SpeedButton1->isEnabled()) {
        setWindowTitle(QStringLiteral("Tarvanel \u2013 %1 %").arg(percent));
    }
}

void TForm1::finishRun(const RunOutcome& outcome) {
    if (run_.joinable()) {
        run_.join();
    }
    QWidget* focus = focusWidget();
    setRunning(false);
    if (focus != nullptr) {
        focus->setFocus();
    }
    if (closeRequested_) {
        // Closed during the run, which stopped with nothing saved or written.
        close();
        emit runFinished();
        return;
    }
    switch (outcome.kind) {
    case RunOutcome::Kind::Error:
        dialogs_->showError(this, outcome.text);
        break;
    case RunOutcome::Kind::Information:
        dialogs_->showInformation(this, outcome.text);
        break;
    case RunOutcome::Kind::Report:
        showReport(outcome.text, outcome.details);
        break;
    case RunOutcome::Kind::Nothing:
    case RunOutcome::Kind::Stopped:
        break;
    }
    emit runFinished();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!SpeedButton1->isEnabled()) {
        // Asks nothing: the run stops, and the window closes once it has.
        closeRequested_ = true;
        stopRun_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once the window manager has framed the window, the frame is what must fit.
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
    dialogs_->showError(this, QString::fromUtf8("Kein Programm kann die Adresse %1 \xC3\xB6"
                                                "ffnen.\nSie l\xC3\xA4sst sich mit einem "
                                                "Rechtsklick auf den Link kopieren.")
                                  .arg(url));
}

void TForm1::SpeedButton2Click() {
    // Ends the program at once; nothing is asked and nothing is saved.
    QCoreApplication::exit(0);
}

} // namespace tarvanel::ui
