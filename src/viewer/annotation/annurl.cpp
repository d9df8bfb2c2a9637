/*
 * Tests a URL annotation's text step by step and, once it passes and the user says Yes, hands the
 * parsed address to the desktop.
 */
#include "viewer/annotation/annurl.h"

#include "platform/ui/messagebox.h"

#include <QDesktopServices>

QUrl AnnotationUrlToOpen(const QString& text)
{
    if (text.isEmpty() || text.size() > 1023)
        return QUrl();
    // Spaces of any sort and control characters, line breaks among them, are refused before
    // parsing.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.isSpace())
            return QUrl();
    // Strict mode rejects malformed text instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    // Text without a scheme parses as a relative URL and stops here.
    if (!url.isValid() || url.isRelative())
        return QUrl();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QUrl();
    if (url.host().isEmpty())
        return QUrl();
    return url;
}

bool OpenAnnotationUrl(const QString& text)
{
    const QString caption = QStringLiteral("アノテーション");
    const QUrl url = AnnotationUrlToOpen(text);
    if (!url.isValid()) {
        ShowMessage(QStringLiteral("このアドレスは開けません。"), caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (ShowMessage(
            QStringLiteral("次のアドレスを開きますか？\n%1").arg(text), caption, MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return false;
    // Also false when the desktop could not open it.
    return QDesktopServices::openUrl(url);
}
