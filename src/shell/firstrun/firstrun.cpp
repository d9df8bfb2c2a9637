/*
 * Fills the program's profile on a first run from three sources: the shipped tool list, the
 * registry values of an earlier program, and the shipped picture folder. RunFirstRunSetup calls
 * the steps in order, and the steps for tools and albums test the profile first, so entries
 * already there are kept. Album lists are numbered from 0 and end at the first empty path; both
 * the reading loops and the entries written at the end rely on that.
 */
#include "shell/firstrun/firstrun.h"

#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/dialogs/dlgtakeovernotice.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/files/filefunctions.h"
#include "store/system/systeminfo.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <memory>

namespace {

// Names the section written in this program's profile and also the group looked for in the earlier
// one.
const QString kBrowser = QStringLiteral("Browser");
const QString kEarlierKey = QStringLiteral("Software\\Tavrenco\\Velmora\\Browser");

QVariant Earlier(const QString& name)
{
    return RegistryValue(HKEY_CURRENT_USER, kEarlierKey, name);
}

// A missing value reads as an empty string, which the album loops take as the end of a list.
QString EarlierString(const QString& name)
{
    const QVariant v = Earlier(name);
    return v.isValid() ? v.toString() : QString();
}

int EarlierInt(const QString& name, int fallback)
{
    const QVariant v = Earlier(name);
    bool ok = false;
    // Base 0 takes the base from the prefix: "0x10" gives 16 and "12" gives 12. A missing,
    // unreadable or out-of-range value leaves ok false and gives the fallback.
    const int n = v.isValid() ? v.toString().trimmed().toInt(&ok, 0) : 0;
    return ok ? n : fallback;
}

bool EarlierProfileExists()
{
    QSettings earlier(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrenco"), QStringLiteral("Velmora"));
    return earlier.childGroups().contains(kBrowser);
}

QString Numbered(const char* name, int n)
{
    return QString::fromLatin1(name) + QString::number(n);
}

// Repairs and upgrades an album database another version left behind, the
// same safe way as a damaged album's open: the file is only read, and a
// salvage takes its place only when it holds more than the backup; the file
// is kept aside. A file that cannot be brought up stays as it is, and its
// album says so when opened. Items no file could keep are named.
void RepairAlbum(const QString& path)
{
    CdbDatabase db;
    (void)db.RepairDesktopDB(path);
    if (db.m_lastRepair.lostCount > 0)
        ShowMessage(CdbDatabase::LostItemsText(db.m_lastRepair), QStringLiteral("管理ファイル"), MB_OK);
}

// Copies one numbered list, so "LocalDesktop" reads LocalDesktopPath0, LocalDesktopPath1 and so
// on. Entries after a gap are not reached.
void MigrateAlbumKind(const char* kind)
{
    const QString k = QString::fromLatin1(kind);
    for (int n = 0;; ++n) {
        const QString path = EarlierString(k + QStringLiteral("Path") + QString::number(n));
        // The album database's fixed name, in whatever case the earlier version
        // stored it; anything else ends the list.
        if (path.isEmpty() || !path.endsWith(QStringLiteral("/QF_desktop.mdb"), Qt::CaseInsensitive))
            break;
        // The album is registered whatever the repair achieved; one that stays damaged is still
        // listed.
        RepairAlbum(path);
        const QString num = QString::number(n);
        WriteProfileString(kBrowser, k + QStringLiteral("Path") + num, path);
        WriteProfileString(kBrowser, k + QStringLiteral("LocalDBName") + num,
            EarlierString(k + QStringLiteral("LocalDBName") + num));
        WriteProfileString(
            kBrowser, k + QStringLiteral("Volume") + num, EarlierString(k + QStringLiteral("Volume") + num));
        WriteProfileInt(kBrowser, k + QStringLiteral("MediaID") + num,
            EarlierInt(k + QStringLiteral("MediaID") + num, 0));
        WriteProfileInt(kBrowser, k + QStringLiteral("ReadOnly") + num,
            EarlierInt(k + QStringLiteral("ReadOnly") + num, 0));
    }
}

// The values of one section of a tool list, each line "key=value" read as it
// stands: the text after the first "=" is the value, with only the blanks
// around it dropped. Commas, semicolons, quotes and backslashes are part of a
// menu text or a program path, not a list, a comment or an escape. Keys are
// matched without regard to letter case; the first of a repeated key counts.
QHash<QString, QString> ReadIniSection(const QString& path, const QString& section)
{
    QHash<QString, QString> values;
    QFile file(path);
    // An unreadable file gives an empty map, the same as a file without the section.
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    bool inside = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Trimming also removes the carriage return left by Windows line ends.
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without a closing bracket matches no section, so the lines under it are
            // skipped.
            inside = close > 0 && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=" or with nothing before it are dropped. "AppName0 = C:\a=b.exe" gives
        // the key appname0 and the value C:\a=b.exe.
        if (!inside || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString().toLower();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed().toString());
    }
    return values;
}

// A number to carry over, with the value written when the earlier profile holds none that can be
// read.
struct IntPreference {
    const char* name;
    int fallback;
};

} // namespace

// The migration must come before the default album. SetupDefaultDesktop fills LocalDesktopPath0,
// and MigrateAlbumRegistrations does nothing once that is set, so the reverse order would lose the
// earlier albums.
void RunFirstRunSetup()
{
    LoadToolMenuEntries();
    MigrateFromVelmora();
    SetupDefaultDesktop();
}

void LoadToolMenuEntries()
{
    const QString list = g_ProgramDir + QStringLiteral("Orrinda.ini");
    // A first menu text already in the profile means the list was loaded before, and it is not
    // overwritten.
    if (!QFileInfo(list).isFile() || !GetProfileString(kBrowser, QStringLiteral("MenuString0")).isEmpty())
        return;
    const QHash<QString, QString> ini = ReadIniSection(list, QStringLiteral("Orrinda"));
    // ReadIniSection stores its keys in lower case, so the lookup must lower the name as well.
    auto value = [&ini](const char* name, int n) { return ini.value(Numbered(name, n).toLower()); };
    ProfileWriteBatch batch;
    int n = 0;
    for (; n <= 13; ++n) {
        bool ok = false;
        int flags = value("DropImage", n).toInt(&ok);
        // A missing or non-numeric DropImage marks the end of the list, stored as -100 with an
        // empty text and path.
        if (!ok)
            flags = -100;
        QString text = value("MenuString", n).left(259);
        QString path = value("AppName", n).left(259);
        if (flags == -100)
            text.clear(), path.clear();
        WriteProfileString(kBrowser, Numbered("MenuString", n), text);
        WriteProfileString(kBrowser, Numbered("AppName", n), path);
        WriteProfileInt(kBrowser, Numbered("DropImage", n), flags);
        if (flags == -100)
            break;
    }
    // Clears the slots behind the end mark. With tools in 0 to 2, slot 3 holds the mark and 4 to
    // 13 are filled here; with all 14 in use the loop does not run.
    for (++n; n <= 13; ++n) {
        WriteProfileString(kBrowser, Numbered("MenuString", n), QString());
        WriteProfileString(kBrowser, Numbered("AppName", n), QString());
        WriteProfileInt(kBrowser, Numbered("DropImage", n), -100);
    }
}

void MigrateFromVelmora()
{
    // Without a first local album in the earlier profile nothing is migrated, not even the
    // settings.
    if (!EarlierProfileExists() || EarlierString(QStringLiteral("LocalDesktopPath0")).isEmpty())
        return;
    CDlgTakeOverNotice notice;
    // Painted before the copying and repairs, which keep this thread busy until they finish.
    notice.Create();
    MigrateRemovableDatabases(1);
    MigrateAlbumRegistrations(1);
    MigrateKankyoSettings(1);
    notice.close();
}

// Copies the earlier data folder and then repairs the databases of removable albums. Any run value
// other than 1 does nothing, as in the two functions after it.
void MigrateRemovableDatabases(int run)
{
    if (run != 1)
        return;
    QString maker;
    if (!GetMakerDataFolder(&maker))
        return;
    const QString earlier = maker + QStringLiteral("/Orrinda");
    if (!QFileInfo(earlier).isDir())
        return;
    const QString removable = RemovableDBFolder();
    // The copy is made only while the removable folder is absent, so a later call does not write
    // over databases already in use.
    if (!QFileInfo::exists(removable)) {
        QString data = g_UserDataDir;
        if (data.endsWith(u'/'))
            data.chop(1);
        QDir().mkpath(data);
        (void)CopyFolderTree(earlier, data);
    }
    // Every database found is repaired, whether it was copied just now or was there before.
    const QFileInfoList files = QDir(removable).entryInfoList(
        {QStringLiteral("*.mdb")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& f : files)
        RepairAlbum(f.absoluteFilePath());
}

void MigrateAlbumRegistrations(int run)
{
    // One registered local album is enough to leave all three lists alone.
    if (run != 1 || !GetProfileString(kBrowser, QStringLiteral("LocalDesktopPath0")).isEmpty())
        return;
    ProfileWriteBatch batch;
    MigrateAlbumKind("LocalDesktop");
    MigrateAlbumKind("NetworkDesktop");
    // Removable albums are registered by path alone, with no file name test and no repair here:
    // MigrateRemovableDatabases has already worked on the database files.
    for (int n = 0;; ++n) {
        const QString num = QString::number(n);
        const QString path = EarlierString(QStringLiteral("RemovableDesktopPath") + num);
        if (path.isEmpty())
            break;
        WriteProfileString(kBrowser, QStringLiteral("RemovableDesktopPath") + num, path);
        for (const char* s : {"LocalDBName", "Volume"}) {
            // Both profiles use the same value name, for example RemovableDesktopVolume0, so one
            // string serves for reading and writing.
            const QString name = QStringLiteral("RemovableDesktop") + QString::fromLatin1(s) + num;
            WriteProfileString(kBrowser, name, EarlierString(name));
        }
        for (const char* s : {"MediaID", "ReadOnly"}) {
            const QString name = QStringLiteral("RemovableDesktop") + QString::fromLatin1(s) + num;
            WriteProfileInt(kBrowser, name, EarlierInt(name, 0));
        }
    }
}

void MigrateKankyoSettings(int run)
{
    if (run != 1)
        return;
    static const char* const strings[] = {"KankyoCDBurnUseApName", "KankyoImportDateFormat1",
        "KankyoImportDateFormat2", "KankyoImportDateFormat3", "KankyoImportDateFormat4", "KankyoScanNameBase",
        "KankyoTagName1", "KankyoTagName2", "KankyoTagName3", "KankyoTagName4", "KankyoTagName5",
        "KankyoTagName6", "KankyoThumbExt"};
    // Grouped by fallback value, with the -1 entries last.
    static const IntPreference ints[] = {{"KankyoCDBurnUseType", 0}, {"KankyoExifDCFFileName", 0},
        {"KankyoScanSpin", 0}, {"KankyoScanSpinR", 0}, {"KankyoShowExtMode", 0}, {"KankyoViewerConfirm", 0},
        {"KankyoEditOriginal", 1}, {"KankyoExifFileSize", 1}, {"KankyoImageAutoCmp2", 1},
        {"KankyoImageAutoCmp3", 1}, {"KankyoImageAutoCmp4", 1}, {"KankyoImportDate", 1},
        {"KankyoImportCamwardenMode", 1}, {"KankyoScanNameDate", 1}, {"KankyoShowExpand", 1},
        {"KankyoShowMovieSize", 1}, {"KankyoShowSImageSizeLimit", 1}, {"KankyoImageAutoCmp1", 2},
        {"KankyoImageJpegComp", 2}, {"KankyoScanNameTime", 2}, {"KankyoExifCameraMake", 3},
        {"KankyoExifCameraModel", 4}, {"KankyoExifDateTimeOriginal", 5}, {"KankyoShowFontSize", 100},
        {"KankyoShowFolderMax2000", 2000}, {"KankyoColorBackColor", 0xFFFFFF},
        {"KankyoColorGradient1", 0xFFF7F7}, {"KankyoColorGradient2", 0xBDA2A5}, {"KankyoColorItemColor", -1},
        {"KankyoColorPreBackColor", -1}, {"KankyoColorTitleColor", -1}, {"KankyoExifApertureValue", -1},
        {"KankyoExifBrightnessValue", -1}, {"KankyoExifColorSpace", -1}, {"KankyoExifCopyRight", -1},
        {"KankyoExifDateTime", -1}, {"KankyoExifDateTimeDigitized", -1}, {"KankyoExifExifVersion", -1},
        {"KankyoExifExposurbiasValue", -1}, {"KankyoExifExposureIndex", -1},
        {"KankyoExifExposureProgram", -1}, {"KankyoExifExposurTime", -1}, {"KankyoExifFileSource", -1},
        {"KankyoExifFlash", -1}, {"KankyoExifFlashPixVersion", -1}, {"KankyoExifFNumber", -1},
        {"KankyoExifFocallength", -1}, {"KankyoExifFocalplanereSolusion", -1},
        {"KankyoExifImageDescription", -1}, {"KankyoExifImageSize", -1}, {"KankyoExifIsoSpeedRatings", -1},
        {"KankyoExifLightSource", -1}, {"KankyoExifMaxApetureValue", -1}, {"KankyoExifMeteringMode", -1},
        {"KankyoExifRelatedSoundFile", -1}, {"KankyoExifSceneType", -1}, {"KankyoExifSensingMethod", -1},
        {"KankyoExifShutterSpeedValue", -1}, {"KankyoExifSoftWare", -1}, {"KankyoExifSubJectDistance", -1},
        {"KankyoExifUserComment", -1}};
    // 13 strings and 61 numbers. Adding or dropping a name stops the build until the total is
    // changed too.
    static_assert(std::size(strings) + std::size(ints) == 74);
    ProfileWriteBatch batch;
    for (const char* name : strings) {
        const QString n = QString::fromLatin1(name);
        // A string the earlier profile lacks is written as empty; the numbers below get their
        // fallback instead.
        WriteProfileString(kBrowser, n, EarlierString(n));
    }
    for (const IntPreference& p : ints) {
        const QString n = QString::fromLatin1(p.name);
        WriteProfileInt(kBrowser, n, EarlierInt(n, p.fallback));
    }
}

void SetupDefaultDesktop()
{
    QDir programParent(g_ProgramDir);
    // The picture folder is a sibling of the program folder: for C:/Apps/Orrinda/ it is
    // C:/Apps/oqf_pictures.
    if (!programParent.cdUp())
        return;
    const QString shipped = programParent.absoluteFilePath(QStringLiteral("oqf_pictures"));
    if (!QFileInfo(shipped).isDir())
        return;
    const int version = GetWindowsVersionCode();
    // For codes 7 to 11 the album is a copy in the user's documents; for the others the shipped
    // folder itself is registered.
    const bool ownCopy = version >= 7 && version <= 11;
    QString album = shipped;
    if (ownCopy) {
        QString documents;
        if (!GetMyDocumentsFolder(&documents))
            return;
        // Joined without a separator, so the documents path has to end with a slash.
        album = documents + QStringLiteral("oqf_pictures");
    }
    // Any album already in slot 0, including one just migrated, rules out the default.
    if (!GetProfileString(kBrowser, QStringLiteral("LocalDesktopPath0")).isEmpty())
        return;
    // A folder that already exists is used as it stands, so pictures in it are not overwritten. If
    // the copy fails, no album is registered.
    if (ownCopy && !QFileInfo::exists(album)) {
        if (!QDir().mkpath(album) || !CopyFolderTree(shipped, album))
            return;
    }
    ProfileWriteBatch batch;
    WriteProfileString(
        kBrowser, QStringLiteral("LocalDesktopPath0"), album + QStringLiteral("/QF_desktop.mdb"));
    WriteProfileString(kBrowser, QStringLiteral("LocalDesktopLocalDBName0"), MakeLocalDBName());
    WriteProfileInt(kBrowser, QStringLiteral("LocalDesktopMediaID0"), 0);
    WriteProfileString(kBrowser, QStringLiteral("LocalDesktopVolume0"), album);
    WriteProfileInt(kBrowser, QStringLiteral("LocalDesktopReadOnly0"), 0);
    // Slot 1 is written empty so that the list ends after the default album, even if older values
    // were left there.
    WriteProfileString(kBrowser, QStringLiteral("LocalDesktopPath1"), QString());
    WriteProfileString(kBrowser, QStringLiteral("LocalDesktopLocalDBName1"), QString());
    WriteProfileInt(kBrowser, QStringLiteral("LocalDesktopMediaID1"), 0);
    WriteProfileString(kBrowser, QStringLiteral("LocalDesktopVolume1"), QString());
    WriteProfileInt(kBrowser, QStringLiteral("LocalDesktopReadOnly1"), 0);
}
