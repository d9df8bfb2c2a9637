#pragma once
// Fetching one web address into a file while the user interface goes on: the
// event loop runs during the download, which ends at a time limit and a size
// bound. The file appears only when the whole answer arrived.
#include <QString>
#include <QUrl>

// true when the address (http or https) answered with success and its whole body,
// at most maxBytes, is now the file at target. Anything else leaves no file;
// *told, when given, says whether the user has already been told why (the
// network module could not be loaded).
bool FetchUrlToFile(
    const QUrl& url, const QString& target, int timeoutMs, qint64 maxBytes, bool* told = nullptr);
