// OpenLink: hands an address to the desktop's handler, and says when no program took it.
#pragma once

#include <QUrl>
#include <functional>

class QObject;

namespace tarvanel::ui {

// Opens url with the desktop's handler. failed runs, while context lives, when no program
// could take the address: when the handler is missing, refuses it, or ends with a failure
// after it tried (as xdg-open does when the browser it starts will not run).
void OpenLink(const QUrl& url, QObject* context, std::function<void()> failed);

} // namespace tarvanel::ui
