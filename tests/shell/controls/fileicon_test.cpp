// File icons from a private icon theme and MIME database lookups.
#include "shell/controls/fileicon.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE needs a function returning void and leaves only this helper, so after a failed open
// the calling test still goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QRgb iconColour(const QIcon& icon)
{
    // Each test icon is a single colour, so one pixel from the middle tells which file was loaded.
    return icon.pixmap(16, 16).toImage().pixel(8, 8);
}

// A theme with a text-document icon and an application icon, each one colour.
struct Theme {
    QTemporaryDir dir;
    // These initialisers run before the constructor body changes the global icon settings, so they
    // hold the values the destructor puts back. The members outlive the destructor body, so the
    // folder is removed only after the theme is no longer in use.
    QStringList oldPaths = QIcon::themeSearchPaths();
    QString oldName = QIcon::themeName();
    Theme()
    {
        const QString base = dir.filePath(QStringLiteral("icons/testtheme"));
        QDir().mkpath(base + QStringLiteral("/16x16/apps"));
        QDir().mkpath(base + QStringLiteral("/16x16/mimetypes"));
        // Only folders listed under Directories belong to the theme, and their fixed size of 16
        // matches the 16 x 16 pixmap asked for by iconColour.
        writeFile(base + QStringLiteral("/index.theme"),
            "[Icon Theme]\nName=testtheme\nDirectories=16x16/apps,16x16/mimetypes\n\n"
            "[16x16/apps]\nSize=16\nType=Fixed\n\n[16x16/mimetypes]\nSize=16\nType=Fixed\n");
        save(base + QStringLiteral("/16x16/mimetypes/text-plain.png"), qRgb(200, 0, 0));
        save(base + QStringLiteral("/16x16/apps/orrinda-viewer.png"), qRgb(0, 0, 200));
        // The search path is the parent folder; the theme's name then selects the subfolder below
        // it.
        QIcon::setThemeSearchPaths({dir.filePath(QStringLiteral("icons"))});
        QIcon::setThemeName(QStringLiteral("testtheme"));
    }
    ~Theme()
    {
        QIcon::setThemeSearchPaths(oldPaths);
        QIcon::setThemeName(oldName);
    }
    static void save(const QString& path, QRgb colour)
    {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(colour);
        img.save(path, "PNG");
    }
};

} // namespace

TEST(FileIcon, DocumentsByMimeTypeAndLaunchersByTheirEntry)
{
    // Must live through the whole test: it keeps the theme active and owns the folder that the
    // launcher files are written to.
    Theme theme;
    const QString own = theme.dir.filePath(QStringLiteral("own.png"));
    Theme::save(own, qRgb(0, 150, 0));
    const QString byName = theme.dir.filePath(QStringLiteral("viewer.desktop"));
    // The action group comes first with an icon of its own, so a reader that takes the first Icon
    // line, whatever its group, finds the wrong name.
    writeFile(
        byName, "[Desktop Action x]\nIcon=nothing\n[Desktop Entry]\nType=Application\nIcon=orrinda-viewer\n");
    // The upper-case ending checks that launchers are recognised regardless of case, and Icon is a
    // full path to a green picture outside the theme.
    const QString byPath = theme.dir.filePath(QStringLiteral("tool.DESKTOP"));
    writeFile(byPath, "[Desktop Entry]\nType=Application\nIcon=" + own.toUtf8() + "\n");
    const QString noIcon = theme.dir.filePath(QStringLiteral("bare.desktop"));
    writeFile(noIcon, "[Desktop Entry]\nType=Application\n");

    // The colours tell the sources apart: red is the theme's text icon, blue its application icon
    // and green the file named by path. Cases not found carry 0, which is not compared.
    const struct {
        QString path;
        bool found;
        QRgb colour;
    } cases[] = {
        {QStringLiteral("/tmp/notes.txt"), true, qRgb(200, 0, 0)}, // the file need not exist
        {byName, true, qRgb(0, 0, 200)}, {byPath, true, qRgb(0, 150, 0)}, {noIcon, false, 0},
        {QStringLiteral("/tmp/archive.zz9unknown"), false, 0}, {QStringLiteral("/tmp/README"), false, 0},
        {QStringLiteral("/tmp/folder.d/README"), false, 0}, // the dot is in a folder name
        {QStringLiteral("/tmp/picture.jpg"), false, 0}, // no such icon in the theme
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        CFileIcon icon;
        EXPECT_EQ(icon.LoadForFile(c.path), c.found);
        EXPECT_EQ(icon.GetIcon().isNull(), !c.found);
        if (c.found) {
            EXPECT_EQ(iconColour(icon.GetIcon()), c.colour);
        }
        // Clearing must also work when nothing was loaded, so it runs for the cases not found too.
        icon.Clear();
        EXPECT_TRUE(icon.GetIcon().isNull());
    }
}
