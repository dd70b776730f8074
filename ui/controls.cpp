/*
 * Describes the work area's controls as a table and builds a widget from each entry. MakeControl
 * chooses the widget type from the entry's kind and sets its caption, accessible name, object name
 * and geometry. Buttons take a glyph made of two XPM resources, one for the normal state and one
 * for the disabled state. MakeLabel builds one captioned label outside the table. WorkAreaControls
 * hands the whole table out as a span.
 */
#include "controls.h"

#include "portrait.h"
#include "text_bridge.h"

#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace tarvanel::ui {
namespace {

// For the name "folder", the glyph loads ":/images/folder.xpm" as the normal pixmap and
// ":/images/folder-disabled.xpm" as the pixmap shown while the button is disabled.
QIcon glyph(const QString& name) {
    QIcon icon;
    icon.addPixmap(QPixmap(QStringLiteral(":/images/%1.xpm").arg(name)), QIcon::Normal);
    icon.addPixmap(QPixmap(QStringLiteral(":/images/%1-disabled.xpm").arg(name)), QIcon::Disabled);
    return icon;
}

// A field is spoken as the caption that names it; a button whose caption says less, and
// the frame name field, which has none, by a name of their own.
const Control kWorkArea[] = {
    {"Bevel1", Kind::Sunken, {192, 8, 373, 293}},
    {"Label1", Kind::Label, {197, 20, 79, 13}, Msg::UiDataFileCaption},
    {"Eingabe", Kind::Edit, {280, 16, 197, 21}, {}, Msg::UiDataFileCaption},
    {"SRCdateiOeffner",
     Kind::Button,
     {480, 16, 77, 21},
     Msg::UiBrowseCaption,
     Msg::UiBrowseForDataFile,
     "folder"},
    {"Label2", Kind::Label, {200, 52, 76, 13}, Msg::UiOutputFileCaption},
    {"Ausgabe", Kind::Edit, {280, 48, 197, 21}, {}, Msg::UiOutputFileCaption},
    {"TGTdateiOeffner",
     Kind::Button,
     {480, 48, 77, 21},
     Msg::UiBrowseCaption,
     Msg::UiBrowseForOutputFile,
     "folder"},
    {"Label3", Kind::Label, {210, 84, 66, 13}, Msg::UiHeaderCaption},
    {"HeaderBox", Kind::Box, {280, 80, 277, 85}, {}, Msg::UiHeaderCaption},
    {"Label4", Kind::Label, {216, 176, 60, 13}, Msg::UiFooterCaption},
    {"FooterBox", Kind::Box, {280, 176, 277, 85}, {}, Msg::UiFooterCaption},
    {"Image1", Kind::Picture, {200, 216, 64, 78}, {}, Msg::UiPortraitHint},
    {"Main", Kind::Check, {280, 268, 57, 25}, Msg::UiTargetCaption, Msg::UiTargetCaption},
    {"Frame", Kind::Edit, {340, 268, 217, 21}, {}, Msg::UiTargetFrameName},
    {"SpeedButton2",
     Kind::Button,
     {4, 312, 57, 25},
     Msg::UiQuitCaption,
     Msg::UiQuitCaption,
     "arrow-left"},
    {"SpeedButton1",
     Kind::Button,
     {468, 312, 97, 25},
     Msg::UiCreateHtmlCaption,
     Msg::UiCreateHtmlCaption,
     "check-mark"},
};

} // namespace

// The span covers the static table, so it stays valid for the whole program.
std::span<const Control> WorkAreaControls() {
    return kWorkArea;
}

QWidget* MakeControl(QWidget* parent, const Control& c) {
    // A missing caption or spoken name becomes an empty string.
    const QString caption = c.caption ? WindowText(*c.caption) : QString();
    const QString spoken = c.spoken ? WindowText(*c.spoken) : QString();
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
        // Right alignment makes each caption end beside its field; Label1 covers 197 to 275,
        // ending just before Eingabe at 280.
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        widget = label;
        break;
    }
    case Kind::Edit:
        widget = new QLineEdit(parent);
        break;
    case Kind::Box: {
        auto* box = new QPlainTextEdit(parent);
        // Lines wrap at the box's width, even within a word, so no horizontal scroll bar is
        // needed. Tab moves the focus on instead of typing a tab.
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
        // The portrait is rendered at the parent's pixel ratio. Its spoken text serves as a
        // tooltip that shows for 2.5 seconds.
        picture->setPixmap(RenderedPortrait(parent->devicePixelRatioF()));
        picture->setToolTip(spoken);
        picture->setToolTipDuration(2500);
        widget = picture;
        break;
    }
    case Kind::Check:
        widget = new QCheckBox(caption, parent);
        break;
    }
    // The object name is the table's name, which findChild lookups such as "Eingabe" or
    // "SpeedButton1" depend on.
    widget->setObjectName(QString::fromLatin1(c.name));
    widget->setGeometry(c.place);
    // Only entries that have a spoken name are given one, so labels keep the name Qt derives from
    // their text.
    if (!spoken.isEmpty()) {
        widget->setAccessibleName(spoken);
    }
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, Msg text, QRect place,
                  Qt::Alignment alignment) {
    auto* l = new QLabel(WindowText(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    // Vertical centring is always added to whatever horizontal alignment the caller passes.
    l->setAlignment(alignment | Qt::AlignVCenter);
    return l;
}

} // namespace tarvanel::ui
