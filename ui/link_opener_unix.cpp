#include "link_opener.h"

#include <QProcess>

namespace tarvanel::ui {

void OpenLink(const QUrl& url, QObject* context, std::function<void()> failed) {
    // xdg-open ends with a failure when no program takes the address, and may wait for the
    // one it starts. It is left unowned, deleting itself once it has ended, so that
    // closing the window never ends a browser that it started.
    auto* handler = new QProcess;
    handler->setProcessChannelMode(QProcess::ForwardedChannels);
    handler->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(handler, &QProcess::finished, context,
                     [failed](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) {
                             failed();
                         }
                     });
    QObject::connect(handler, &QProcess::finished, handler, &QObject::deleteLater);
    QObject::connect(handler, &QProcess::errorOccurred, handler,
                     [handler](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             handler->deleteLater();
                         }
                     });
    QObject::connect(handler, &QProcess::errorOccurred, context,
                     [failed](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             failed();
                         }
                     });
    handler->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

} // namespace tarvanel::ui
