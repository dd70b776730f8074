/*
 * Gives screen readers interfaces for the window's own widget classes. A factory, installed once,
 * picks an interface by the object's class name. Link labels become links whose name is their
 * caption and whose description is their address, with press and popup actions. The window reports
 * its progress property as a value from 0 to 100. The bevel classes get plain widget interfaces
 * with panel and separator roles. Any other object gets null, which leaves it to the other
 * factories.
 */
#include "accessibility.h"

#include "bevel.h"
#include "link_label.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace tarvanel::ui {
namespace {

class LinkAccessible : public QAccessibleWidget {
  public:
    explicit LinkAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return link()->text();
        case QAccessible::Description:
            return link()->Url;
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // The bindings reported here are only names for the screen reader; doAction is what performs
    // each action.
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) {
            return {QStringLiteral("Return")};
        }
        if (action == showMenuAction()) {
            return {QStringLiteral("Menu"), QStringLiteral("Shift+F10")};
        }
        return {};
    }
    // An action name other than press or show menu does nothing.
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            link()->open();
        } else if (action == showMenuAction()) {
            link()->showPopup();
        }
    }

  private:
    // The static cast holds because the constructor only accepts a LinkLabel.
    LinkLabel* link() const { return static_cast<LinkLabel*>(widget()); }
};

// The window, a frame; while a run is under way its value is how far it has read.
class FormAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit FormAccessible(QWidget* form) : QAccessibleWidget(form, QAccessible::Window) {}

    // The value interface is this same object, cast so that the pointer is the one for the
    // QAccessibleValueInterface base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override {
        // The property is -1 between runs and is clamped, so -1 reads as 0 and 42 reads as 42.
        return std::max(0, widget()->property(kProgressProperty).toInt());
    }
    void setCurrentValue(const QVariant&) override {} // read only
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// Class names are compared fully qualified, as the meta-object gives them; the widget check comes
// before any static cast.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("tarvanel::ui::LinkLabel")) {
        return new LinkAccessible(static_cast<LinkLabel*>(widget));
    }
    if (className == QLatin1String("tarvanel::ui::TForm1")) {
        return new FormAccessible(widget);
    }
    if (className == QLatin1String("tarvanel::ui::SunkenBevel")) {
        return new QAccessibleWidget(widget, QAccessible::Pane);
    }
    if (className == QLatin1String("tarvanel::ui::BottomLine")) {
        return new QAccessibleWidget(widget, QAccessible::Separator);
    }
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    // A static local's initialiser runs only once, so the factory is never installed twice.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace tarvanel::ui
