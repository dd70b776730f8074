#include "form_dialogs.h"

#include "system_look.h"
#include "text_bridge.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTranslator>

namespace tarvanel::ui {
namespace {

// A message box that stands in the middle of its screen, not over its parent.
class CentredMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                 const QString& text, const QString& details = {}) {
    CentredMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Why, in the system's words, one click away; a screen reader hears it with the
    // text, and the details take the focus once shown.
    if (!details.isEmpty()) {
        box.setDetailedText(details);
        box.setAccessibleDescription(details);
        for (QTextEdit* shown : box.findChildren<QTextEdit*>()) {
            shown->setFocusPolicy(Qt::StrongFocus);
            shown->setAccessibleName(WindowText(Msg::UiDetailsName));
        }
    }
    QPushButton* ok = box.addButton(WindowText(Msg::UiOkButton), QMessageBox::AcceptRole);
    // A pressed button takes the focus; were it the details button, Return would then
    // toggle the details instead of pressing OK.
    for (QPushButton* button : box.findChildren<QPushButton*>()) {
        button->setAutoDefault(button == ok);
    }
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

std::optional<QString> chooseFile(QWidget* parent, const QString& name, const QString& filter,
                                  QFileDialog::AcceptMode mode, const QString& previous) {
    QFileDialog dialog(parent);
    dialog.setObjectName(name);
    dialog.setNameFilter(filter);
    dialog.setAcceptMode(mode);
    // Neither dialog insists that the file or its folder exists; the run reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(FileDialogOptions() | QFileDialog::DontConfirmOverwrite);
    if (mode == QFileDialog::AcceptSave) {
        dialog.setDefaultSuffix(QStringLiteral("htm"));
    }
    if (!previous.isEmpty()) {
        dialog.selectFile(previous);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

bool LoadPlatformTexts(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    // Built into a program that carries its own Qt (as on Windows), else Qt's own.
    if (!translator->load(QStringLiteral("qtbase_de"), QStringLiteral(":/translations")) &&
        !translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void StandardDialogs::showError(QWidget* parent, const QString& text) {
    showMessage(parent, QMessageBox::Critical, WindowText(Msg::UiErrorCaption), text);
}

void StandardDialogs::showInformation(QWidget* parent, const QString& text,
                                      const QString& details) {
    showMessage(parent, QMessageBox::Information, WindowText(Msg::UiInformationCaption), text,
                details);
}

void StandardDialogs::showExceptionReport(QWidget* parent, const QString& caption,
                                          const QString& text, const QString& details) {
    showMessage(parent, QMessageBox::Critical, caption, text, details);
}

std::optional<QString> StandardDialogs::chooseDataFile(QWidget* parent, const QString& previous) {
    return chooseFile(parent, QStringLiteral("OpenDialog1"),
                      WindowText(Msg::UiDataFileFilter, {ToBytes(AllFilesPattern())}),
                      QFileDialog::AcceptOpen, previous);
}

std::optional<QString> StandardDialogs::chooseOutputFile(QWidget* parent, const QString& previous) {
    return chooseFile(parent, QStringLiteral("SaveDialog1"),
                      WindowText(Msg::UiOutputFileFilter, {ToBytes(AllFilesPattern())}),
                      QFileDialog::AcceptSave, previous);
}

} // namespace tarvanel::ui
