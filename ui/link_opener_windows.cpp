#include "link_opener.h"

#include <QDesktopServices>

namespace tarvanel::ui {

void OpenLink(const QUrl& url, QObject*, std::function<void()> failed) {
    // The shell says at once whether a program took the address.
    if (!QDesktopServices::openUrl(url)) {
        failed();
    }
}

} // namespace tarvanel::ui
