#pragma once
// Which URL annotation texts may be opened: a web address only. The text comes
// from the album, which may come from another medium; a local file, a program
// or a script address is never opened.
#include <QString>
#include <QUrl>

// The address to open: a strictly parsed http or https URL with a host, on one
// line of at most 1023 characters; an invalid QUrl for anything else.
QUrl AnnotationUrlToOpen(const QString& text);

// Asks the user (caption "アノテーション") and opens the address with the
// desktop's browser on Yes; any other text gets "このアドレスは開けません。".
// true when it was opened.
bool OpenAnnotationUrl(const QString& text);
