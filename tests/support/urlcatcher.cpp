/*
 * Collects every URL of the listed schemes, and each path given to the desktop opener, in one list
 * while the object lives. Qt finds the handler by the name "open", so that must remain an
 * invokable slot taking a QUrl.
 */
#include "support/urlcatcher.h"

#include "platform/ui/desktopopen.h"

#include <QDesktopServices>

namespace testsupport {

namespace {
const char* const kSchemes[]{"https", "http", "file", "mailto"};
}

UrlCatcher::UrlCatcher()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    // Files handed to the desktop's opener are caught too.
    SetDesktopOpener([this](const QString& path) { open(QUrl::fromLocalFile(path)); });
}

UrlCatcher::~UrlCatcher()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    SetDesktopOpener({});
}

void UrlCatcher::open(const QUrl& url)
{
    opened << url;
}

} // namespace testsupport
