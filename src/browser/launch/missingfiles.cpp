#include "browser/launch/missingfiles.h"

namespace {

// More lines than this would push the box off the screen.
constexpr qsizetype kNamedFiles = 10;

} // namespace

QString MissingFilesMessage(const QStringList& paths)
{
    QString text = QStringLiteral("ファイルが見つかりません。");
    for (qsizetype i = 0; i < paths.size() && i < kNamedFiles; ++i)
        text += u'\n' + paths[i];
    if (paths.size() > kNamedFiles)
        text += QStringLiteral("\nほか %1 件").arg(paths.size() - kNamedFiles);
    return text;
}
