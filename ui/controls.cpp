#include "controls.h"

#include "portrait.h"

#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace tarvanel::ui {
namespace {

QIcon glyph(const QString& name) {
    QIcon icon;
    icon.addPixmap(QPixmap(QStringLiteral(":/images/%1.xpm").arg(name)), QIcon::Normal);
    icon.addPixmap(QPixmap(QStringLiteral(":/images/%1-disabled.xpm").arg(name)), QIcon::Disabled);
    return icon;
}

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

} // namespace

std::span<const Control> WorkAreaControls() {
    return kWorkArea;
}

QWidget* MakeControl(QWidget* parent, const Control& c) {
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

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QRect place,
                  Qt::Alignment alignment) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    l->setAlignment(alignment | Qt::AlignVCenter);
    return l;
}

} // namespace tarvanel::ui
