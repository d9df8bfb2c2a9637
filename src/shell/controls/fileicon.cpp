/*
 * Picks an icon by the file name's extension through the MIME database, except for launchers,
 * whose own text names the icon. Each load clears the old icon first, so a failed one leaves it
 * null. Names from either source go through iconByName, which accepts absolute paths and theme
 * names.
 */
#include "shell/controls/fileicon.h"

#include "platform/fs/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTextStream>

namespace {

// The Icon key of a launcher's "[Desktop Entry]" group.
QString desktopEntryIcon(const QString& path)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return QString();
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            // Each group header switches reading on or off, so an Icon key in another group is
            // ignored.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // The key must match exactly, so a localised one such as Icon[ja] is passed over. The
        // value runs from the first equals sign and may contain more.
        if (eq > 0 && line.left(eq).trimmed() == QLatin1String("Icon"))
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

QIcon iconByName(const QString& name)
{
    if (name.isEmpty())
        return QIcon();
    // The existence test is needed because a QIcon built from a file name is not null even when
    // the file is missing.
    if (QFileInfo(name).isAbsolute())
        return QFileInfo::exists(name) ? QIcon(name) : QIcon();
    return QIcon::fromTheme(name);
}

} // namespace

CFileIcon::~CFileIcon() = default;

bool CFileIcon::LoadForFile(const QString& path)
{
    Clear();
    // The extension is what follows the last dot of the file's own name.
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    // A dot before the last slash belongs to a directory: "/a.b/readme" has no extension.
    if (dot < 0 || dot < slash)
        return false;
    const QString ext = path.mid(dot);
    if (ext.compare(QLatin1String(".desktop"), Qt::CaseInsensitive) == 0) {
        // A launcher shows the icon of the application it starts.
        m_icon = iconByName(desktopEntryIcon(path));
        // A launcher whose icon cannot be found does not fall back to its MIME type's icon.
        return !m_icon.isNull();
    }
    // MatchExtension decides by name alone, without reading the file's contents.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // The default type means that the extension is unknown.
    if (!type.isValid() || type.isDefault())
        return false;
    // The type's own icon is preferred; the generic one of its family is used only when the theme
    // lacks it.
    QIcon icon = iconByName(type.iconName());
    if (icon.isNull())
        icon = iconByName(type.genericIconName());
    m_icon = icon;
    return !m_icon.isNull();
}

void CFileIcon::LoadFromResource(int iconId)
{
    Clear();
    const QString path = QStringLiteral(":/icons/%1.png").arg(iconId);
    // An unknown id leaves the icon null.
    if (QFile::exists(path))
        m_icon = QIcon(path);
}

void CFileIcon::Clear()
{
    m_icon = QIcon();
}
