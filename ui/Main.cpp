#include "Main.h"

#include "bevel.h"
#include "file_error.h"
#include "link_label.h"
#include "panel_links.h"
#include "text_bridge.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QToolButton>

namespace tarvanel::ui {
namespace {

QIcon glyph(const QString& name) {
    QIcon icon;
    icon.addPixmap(QPixmap(QStringLiteral(":/images/%1.xpm").arg(name)), QIcon::Normal);
    icon.addPixmap(QPixmap(QStringLiteral(":/images/%1-disabled.xpm").arg(name)), QIcon::Disabled);
    return icon;
}

// The portrait drawing at 64 x 78, sharp at the screen's pixel ratio. It is drawn
// with Qt SVG itself, so that it shows without an image plugin.
QPixmap renderedPortrait(qreal ratio) {
    QPixmap pixmap(QSize(64, 78) * ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/images/portrait.svg"));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QLabel* makeLabel(QWidget* parent, const char* name, const char* text, QRect geometry,
                  Qt::Alignment alignment) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setAlignment(alignment | Qt::AlignVCenter);
    return l;
}

} // namespace

TForm1::TForm1(SettingsLocation settings, FormDialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_(std::move(settings)),
      ownDialogs_(dialogs == nullptr ? std::make_unique<StandardDialogs>() : nullptr),
      dialogs_(dialogs == nullptr ? ownDialogs_.get() : dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tarvanel"));
    setWindowIcon(QIcon(QStringLiteral(":/images/veskadel-icon.xpm")));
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

TForm1::~TForm1() = default;

void TForm1::buildWorkArea() {
    auto label = [this](const char* name, const char* text, QRect geometry) {
        return makeLabel(this, name, text, geometry, Qt::AlignRight);
    };
    auto edit = [this](const char* name, QRect geometry) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(geometry);
        return e;
    };
    auto box = [this](const char* name, QRect geometry) {
        auto* b = new QPlainTextEdit(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        b->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        b->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        b->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        b->setTabChangesFocus(true);
        return b;
    };
    auto button = [this](const char* name, const char* text, const QString& glyphName,
                         QRect geometry) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setIcon(glyph(glyphName));
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        // Worked with the mouse alone: no focus, no shortcut.
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(geometry);
        return b;
    };

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(192, 8, 373, 293);

    Label1 = label("Label1", "TreeNav datafile", {197, 20, 79, 13});
    Eingabe = edit("Eingabe", {280, 16, 197, 21});
    SRCdateiOeffner =
        button("SRCdateiOeffner", "Browse...", QStringLiteral("folder"), {480, 16, 77, 21});
    Label2 = label("Label2", "HTML outputfile", {200, 52, 76, 13});
    Ausgabe = edit("Ausgabe", {280, 48, 197, 21});
    TGTdateiOeffner =
        button("TGTdateiOeffner", "Browse...", QStringLiteral("folder"), {480, 48, 77, 21});
    Label3 = label("Label3", "HTML header", {210, 84, 66, 13});
    HeaderBox = box("HeaderBox", {280, 80, 277, 85});
    Label4 = label("Label4", "HTML footer", {216, 176, 60, 13});
    FooterBox = box("FooterBox", {280, 176, 277, 85});

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(200, 216, 64, 78);
    Image1->setPixmap(renderedPortrait(devicePixelRatioF()));
    Image1->setToolTip(QStringLiteral("The Skelmer"));
    Image1->setToolTipDuration(2500);

    Main = new QCheckBox(QStringLiteral("Target"), this);
    Main->setObjectName(QStringLiteral("Main"));
    Main->setGeometry(280, 268, 57, 25);
    Frame = edit("Frame", {340, 268, 217, 21});

    SpeedButton2 = button("SpeedButton2", "Quit", QStringLiteral("arrow-left"), {4, 312, 57, 25});
    SpeedButton1 =
        button("SpeedButton1", "Create HTML", QStringLiteral("check-mark"), {468, 312, 97, 25});
    // The check mark stands to the right of the caption.
    SpeedButton1->setLayoutDirection(Qt::RightToLeft);

    // What a screen reader announces for each control; each label names its field.
    const std::pair<QWidget*, const char*> names[] = {
        {Eingabe, "TreeNav datafile"}, {SRCdateiOeffner, "Browse for the TreeNav datafile"},
        {Ausgabe, "HTML outputfile"},  {TGTdateiOeffner, "Browse for the HTML outputfile"},
        {HeaderBox, "HTML header"},    {FooterBox, "HTML footer"},
        {Image1, "The Skelmer"},       {Main, "Target"},
        {Frame, "Target frame"},       {SpeedButton1, "Create HTML"},
        {SpeedButton2, "Quit"},
    };
    for (const auto& [widget, name] : names) {
        widget->setAccessibleName(QString::fromUtf8(name));
    }
    Label1->setBuddy(Eingabe);
    Label2->setBuddy(Ausgabe);
    Label3->setBuddy(HeaderBox);
    Label4->setBuddy(FooterBox);
    // A file dropped on a path field replaces its text with the file's path.
    Eingabe->installEventFilter(this);
    Ausgabe->installEventFilter(this);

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
    MainClick();
}

void TForm1::buildInformationPanel() {
    Bevel2 = new QFrame(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel2->setGeometry(4, 8, 185, 293);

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
        return l;
    };

    Bevel3 = separator("Bevel3", {20, 188, 149, 6});
    Label5 = label("Label5", "Get the TreeNav applet from", {28, 196, 135, 13});
    LinkLabel1 = link("LinkLabel1", links::kAppletCaption, links::kAppletUrl, {56, 208, 78, 13},
                      Qt::AlignHCenter);
    Bevel4 = separator("Bevel4", {20, 220, 149, 6});
    Label6 = label("Label6", "Visit my", {52, 228, 35, 13});
    LinkLabel2 = link("LinkLabel2", links::kHomepageCaption, links::kHomepageUrl, {92, 228, 52, 13},
                      Qt::AlignLeft);
    Label7 = label("Label7", "(In German only)", {60, 244, 77, 13});
    Bevel5 = separator("Bevel5", {20, 256, 149, 6});
    Label8 = label("Label8", "Report bugs to", {60, 264, 70, 13});
    LinkLabel3 = link("LinkLabel3", links::kBugReportAddress, links::kBugReportUrl,
                      {24, 280, 142, 13}, Qt::AlignHCenter);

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
    QString text;
    try {
        work();
        return;
    } catch (const std::exception& failure) {
        text = FromBytes(ReportText(failure.what()));
    } catch (...) {
        text = QStringLiteral("Unbekannter Fehler.");
    }
    dialogs_->showExceptionReport(this, ApplicationTitle(QCoreApplication::applicationFilePath()),
                                  text);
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
    Frame->setEnabled(on);
    QPalette colours = Frame->palette();
    const QColor background = palette().color(on ? QPalette::Base : QPalette::Button);
    colours.setColor(QPalette::All, QPalette::Base, background);
    Frame->setPalette(colours);
}

void TForm1::StartClick() {
    guarded([this] {
        // The frame name goes into the page beside the header and footer, so it takes
        // their encoding; the paths are the system's.
        BuildPage(ToBytes(Eingabe->text()), ToBytes(Ausgabe->text()),
                  EncodeLines(LinesOfBox(*HeaderBox), encoding_),
                  EncodeLines(LinesOfBox(*FooterBox), encoding_), Main->isChecked(),
                  Encode(Frame->text(), encoding_), *this, settings_);
    });
}

void TForm1::SpeedButton2Click() {
    // Ends the program at once; nothing is asked and nothing is saved.
    QCoreApplication::exit(0);
}

void TForm1::showError(const std::string& message) {
    dialogs_->showError(this, FromBytes(message));
}

void TForm1::showInformation(const std::string& message) {
    dialogs_->showInformation(this, FromBytes(message));
}

} // namespace tarvanel::ui
