#pragma once
// The one message that names the files an output command could not find, so a
// selection of many missing pictures asks for one confirmation, not one box
// each.
#include <QString>
#include <QStringList>

// "ファイルが見つかりません。" and the paths, a line each; past the first ten,
// the count of the others.
QString MissingFilesMessage(const QStringList& paths);
