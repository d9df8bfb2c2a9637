// Names of new items: the refusal of names that cannot be used, and the free
// titles made by numbering.
#include "pipeline/import/itemnames.h"

#include "platform/imaging/formattables.h"
#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/files/filefunctions.h"
#include "store/system/mbstring.h"

namespace {

// The longest file name the file systems we write to accept, in bytes.
constexpr qsizetype kMaxNameBytes = 255;

void showRefusal(const QString& text)
{
    BringMainWindowToFront();
    ShowMessage(text, QString(), MB_OK | MB_ICONEXCLAMATION);
}

// An empty text has no control character, so a name without an extension passes this test.
bool hasControlChar(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

bool isTxt(const QString& extension)
{
    return MakeUpperAscii(extension) == QLatin1String("TXT");
}

bool exists(const QString& path)
{
    return CheckPathExists(path) == 0;
}

// A lookup that fails counts as no match, so the loop of MakeUniqueFileTitle ends even when the
// database gives no answer.
bool itemExists(CdbDatabase* db, int folderNo, const QString& title, const QString& extension)
{
    bool found = false;
    int itemNo = 0;
    return db->FindItemByName(folderNo, title, extension, found, itemNo) && found;
}

} // namespace

QString NumberingSuffix(int n)
{
    return QStringLiteral("その%1").arg(n);
}

QString PageSuffix(int page)
{
    return QStringLiteral("の%1頁目").arg(page);
}

bool CheckImportFileName(const QString& name, int pageCount)
{
    // The last page has the longest suffix, so when its title fits the length, those of the
    // earlier pages fit too. A name without a dot is all title, with an empty extension.
    const QString pageSuffix = pageCount == 1 ? QString() : PageSuffix(pageCount);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString title = (dot < 0 ? name : name.left(dot)) + pageSuffix;
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);

    // The code returned here picks the message: above 0 a forbidden character, -5 a name too long,
    // other negative values an invalid name. The checks below run only on 0 and reuse these codes.
    // The 5 bytes they add are "." and ".txt": with the extension "jpg" a title of 247 bytes makes
    // 255 and passes, one of 248 is refused.
    int r = CheckFileNameChars(title, extension);
    if (r == 0) {
        // The companion text file is the longest name this item brings to disk.
        if (title.toUtf8().size() + extension.toUtf8().size() + 5 > kMaxNameBytes)
            r = -5;
        else if (hasControlChar(title) || hasControlChar(extension))
            r = -2;
    }
    if (r == 0)
        return false;
    if (r > 0)
        showRefusal(QStringLiteral("データ名に  %1%2  は使えません。\nこのファイルはインポートできません。")
                        .arg(QString(), QStringLiteral("\"\\/:<>*?|")));
    else if (r == -5)
        showRefusal(QStringLiteral("ファイル名が長すぎます。\nこのファイルはインポートできません。"));
    else
        showRefusal(QStringLiteral("不正なファイル名です。\nこのファイルはインポートできません。\n") + name);
    return true;
}

// The suffix passed in is tried once; after that the number replaces it and is not added to it.
// With *counter at 1 and "a" taken, the next try is "aその2". *counter keeps its last value, so a
// caller that passes it again goes on from there.
QString MakeUniqueFileTitle(CdbDatabase* db, int folderNo, int* counter, const QString& folderPath,
    const QString& title, const QString& suffix, const QString& extension)
{
    const bool txt = isTxt(extension);
    QString currentSuffix = suffix;
    for (;;) {
        const QString t = title + currentSuffix;
        const QString file = folderPath + t + QLatin1Char('.') + extension;
        // For a new "a.txt" the paths tried are "a.txt", "a" and "a.txt.txt"; the second counts
        // because "a.txt" is the companion name of a file "a".
        bool taken = exists(file) || (txt && exists(folderPath + t)) || exists(file + QStringLiteral(".txt"));
        if (!taken && db) {
            taken = itemExists(db, folderNo, t, extension);
            if (!taken && txt) {
                // A text item "a.b.txt" would take the companion name of the item "a.b".
                const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
                if (dot >= 0)
                    taken = itemExists(db, folderNo, t.left(dot), t.mid(dot + 1));
            }
            // The reverse clash: a text item titled "a.jpg" has the file "a.jpg.txt", which is the
            // companion name of a new "a.jpg".
            if (!taken)
                taken = itemExists(db, folderNo, t + QLatin1Char('.') + extension, QStringLiteral("txt"));
        }
        if (!taken)
            return t;
        ++*counter;
        currentSuffix = NumberingSuffix(*counter);
    }
}

// The look-up goes by title alone, whatever the extension: "scan.tif" becomes "scanその2.tif" when
// "scan" is found. A null database or a failed look-up ends the search with the title reached so
// far.
QString MakeUniquePageBaseTitle(CdbDatabase* db, int folderNo, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    int n = 1;
    QString suffix;
    for (;;) {
        bool found = false;
        int itemNo = 0;
        if (!db || !db->FindItemByTitle(folderNo, base + suffix, found, itemNo) || !found)
            break;
        ++n;
        suffix = NumberingSuffix(n);
    }
    return base + suffix + QLatin1Char('.') + extension;
}
