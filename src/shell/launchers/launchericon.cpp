/*
 * Picks the picture for a launcher entry from its flags. LauncherIcon sorts the flags into the
 * settings row, ordinary programs, built-in destinations and applications that must first be found
 * on this machine. Fixed pictures come through Resource, program icons through OfFile, and where
 * an application or its icon cannot be had, NotFound supplies the warning picture, so a failed
 * search still gives the row a picture.
 */
#include "shell/launchers/launchericon.h"

#include "shell/controls/fileicon.h"
#include "shell/mainframe/toolbarimages.h"
#include "shell/office/officedetect.h"
#include "store/items/officeapps.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

namespace {

// The pictures of the built-in destinations and the settings row. The program
// ships none of its own for them: each is the desktop theme's picture of what
// the row does, so that printing shows a printer and mail an envelope. A
// style's standard picture stands in only where no theme is found at all, and
// then one that says "a file" rather than another command's picture.
const char* ThemedName(int id)
{
    // Numbers without a case here, such as 210 and 212, get the general picture of a program.
    switch (id) {
    case 208:
        return "dialog-warning";
    case 209:
        return "document-print";
    case 211:
        return "mail-send";
    case 213:
        return "application-pdf";
    case 214:
        return "x-office-document";
    case 215:
        return "x-office-spreadsheet";
    case 497:
        return "configure";
    default:
        return "application-x-executable";
    }
}

// Tries three sources in turn: the resource of that number, the theme's picture, and the style's
// standard picture.
QIcon Resource(int id, QStyle::StandardPixmap fallback)
{
    CFileIcon icon;
    icon.LoadFromResource(id);
    if (!icon.GetIcon().isNull())
        return icon.GetIcon();
    UseIconTheme();
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(ThemedName(id)));
    return themed.isNull() ? QApplication::style()->standardIcon(fallback) : themed;
}

QIcon NotFound()
{
    return Resource(208, QStyle::SP_MessageBoxWarning);
}

// A null icon covers an empty path, a failed load and a file without an icon alike, leaving the
// substitute to the caller.
QIcon OfFile(const QString& file)
{
    CFileIcon icon;
    if (file.isEmpty() || !icon.LoadForFile(file) || icon.GetIcon().isNull())
        return QIcon();
    return icon.GetIcon();
}

QIcon FileOrNotFound(const QString& file)
{
    const QIcon icon = OfFile(file);
    return icon.isNull() ? NotFound() : icon;
}

} // namespace

// path must point to a text: it is read for positive flags and -9003, and written for -15 to -17.
QIcon LauncherIcon(int flags, QString* path)
{
    if (flags == 0)
        return Resource(497, QStyle::SP_FileDialogDetailedView);
    if (flags > 0)
        return FileOrNotFound(*path);
    QString found;
    switch (flags) {
    case -1:
        return Resource(209, QStyle::SP_FileIcon);
    case -2:
        return Resource(210, QStyle::SP_FileIcon);
    case -3:
        return Resource(211, QStyle::SP_FileIcon);
    case -4:
        return Resource(212, QStyle::SP_FileIcon);
    case -5:
        return Resource(213, QStyle::SP_FileDialogContentsView);
    case -11:
        // The search only decides between the document picture and the warning; -9021 below shows
        // the found program's own icon instead.
        return FindWordExecutable().isEmpty() ? NotFound() : Resource(214, QStyle::SP_FileIcon);
    case -12:
        return FindExcelExecutable().isEmpty() ? NotFound() : Resource(215, QStyle::SP_FileIcon);
    case -13:
        // The text found is used as the file itself here, whereas for -15 to -17 it is a folder to
        // which the program's name is added.
        return FindPdfFactory(&found) ? FileOrNotFound(found) : NotFound();
    case -14:
        return FindFinePrint(&found) ? FileOrNotFound(found) : NotFound();
    case -15:
    case -16:
    case -17: {
        // For -16, FindDvdPictureShow fills in the folder and the file becomes DVDPS.exe within
        // it.
        const bool ok = flags == -15 ? FindPhotoshopElements(&found) != 0
            : flags == -16           ? FindDvdPictureShow(&found) != 0
                                     : FindKestova(&found) != 0;
        if (!ok)
            return NotFound();
        const QString file = JoinFolderAndFile(found,
            flags == -15       ? QStringLiteral("PhotoshopElements.exe")
                : flags == -16 ? QStringLiteral("DVDPS.exe")
                               : QStringLiteral("Quorlan4.exe"));
        // *path is replaced only after the icon has loaded, so the caller's path survives a
        // failure.
        const QIcon icon = OfFile(file);
        if (icon.isNull())
            return NotFound();
        *path = file;
        return icon;
    }
    case -9001:
        // The icon comes from a file in the folder found, but *path is left alone.
        return FindOcrProgram(&found)
            ? FileOrNotFound(JoinFolderAndFile(found, QStringLiteral("Scrivano.exe")))
            : NotFound();
    case -9002:
        return FindCardovel(nullptr) ? FileOrNotFound(g_ProgramDir + QStringLiteral("quorlan2.exe"))
                                     : NotFound();
    case -9003:
        return FileOrNotFound(*path);
    case -9021:
        // An empty search result needs no test of its own, as FileOrNotFound turns it into the
        // warning.
        return FileOrNotFound(FindWordExecutable());
    case -9022:
        return FileOrNotFound(FindExcelExecutable());
    case -9023:
        return FileOrNotFound(FindJxwExecutable());
    default:
        return NotFound();
    }
}
