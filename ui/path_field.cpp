#include "path_field.h"

#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

namespace tarvanel::ui {
namespace {

// The local path of the one file that mime data carries; empty for anything else.
QString droppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().constFirst().isLocalFile()) {
        return {};
    }
    return QDir::toNativeSeparators(data->urls().constFirst().toLocalFile());
}

// Takes a dropped file as the field's whole text, where a line edit would insert the
// file's address at the pointer.
class FileDrop : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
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
                static_cast<QLineEdit*>(watched)->setText(path);
                drop->acceptProposedAction();
            }
            return true;
        }
        default:
            return false;
        }
    }
};

QString withoutTrailingBreak(QString text) {
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
        text.chop(1);
    }
    return text;
}

} // namespace

void MakePathField(QLineEdit* field) {
    field->installEventFilter(new FileDrop(field));
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
        const QString trimmed = withoutTrailingBreak(text);
        if (trimmed != text) {
            field->setText(trimmed);
        }
    });
}

} // namespace tarvanel::ui
