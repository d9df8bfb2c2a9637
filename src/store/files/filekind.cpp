#include "store/files/filekind.h"

#include "platform/ui/messagebox.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstddef>

namespace {

// The first video-layer version that reads 3GP, 3G2 and MP4 (upper 16 bits, BCD).
constexpr quint32 kModernVideoVersion = 0x0650;
// What our video layer reports: 7.6, past that line.
constexpr quint32 kVideoLayerVersion = 0x07608000;

// Longest system-folder path we accept, as the fixed buffer it was read into.
constexpr qsizetype kMaxPathBytes = 260;

const char* const kModernVideoEndings[] = {".3GP", ".3G2", ".MP4"};
const char* const kPictureEndings[] = {".JPG", ".JPEG", ".TIF", ".TIFF", ".BMP", ".GIF", ".PNG", ".PCX",
    ".DCX", ".PSD", ".RAS", ".WMF", ".EPS",
    // pictures of the rarer formats the imaging layer reads, under the endings
    // it writes them with: MacPaint, GEM raster and raw fax pages
    ".MAC", ".IMG", ".FAX"};
const char* const kVideoEndings[]
    = {".AVI", ".DAT", ".MPG", ".MPEG", ".MPEG2", ".MP2", ".MOV", ".WMV", ".ASF",
        // videos that need the newer video layer
        ".3GP", ".3G2", ".MP4"};

template <std::size_t N> QStringList lowerEndings(const char* const (&endings)[N])
{
    QStringList list;
    for (const char* ending : endings)
        list << QString::fromLatin1(ending + 1).toLower();
    return list;
}

QString& systemFolder()
{
    static QString folder = QStringLiteral("/usr");
    return folder;
}

// Endings are fixed ASCII texts: only ASCII letters fold, so no other character
// can pass for one of them.
bool endsWithAscii(const QString& name, const char* ending)
{
    const qsizetype n = qsizetype(qstrlen(ending));
    if (name.size() < n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = name[name.size() - n + i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != char16_t(ending[i]))
            return false;
    }
    return true;
}

// The path with "." and ".." resolved and doubled separators merged (as the
// file system reads it), ending with "/".
QString withSlash(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

} // namespace

quint32 QuickTimeVersion()
{
    return kVideoLayerVersion;
}

int GetFileKind(const QString& name)
{
    return GetFileKind(name, QuickTimeVersion());
}

int GetFileKind(const QString& name, quint32 quickTimeVersion)
{
    const bool modern = (quickTimeVersion >> 16) >= kModernVideoVersion;
    if (!modern) {
        for (const char* ending : kModernVideoEndings)
            if (endsWithAscii(name, ending))
                return FileKindNeedsNewerQt;
    }
    for (const char* ending : kPictureEndings)
        if (endsWithAscii(name, ending))
            return FileKindAlbum;
    for (const char* ending : kVideoEndings)
        if (endsWithAscii(name, ending))
            return FileKindAlbum;
    return FileKindOther;
}

QStringList AlbumPictureEndings()
{
    return lowerEndings(kPictureEndings);
}

QStringList AlbumVideoEndings()
{
    return lowerEndings(kVideoEndings);
}

int ClassifyFolderLocation(const QString& path)
{
    if (path.startsWith(QLatin1String("//")))
        return FolderOrdinary;

    // With "/" at the end of both, a test of the beginning compares whole
    // components: "/opt/orrinda-old/" is not inside "/opt/orrinda/".
    const QString p = withSlash(path);
    if (!g_ProgramDir.isEmpty()) {
        const QString program = withSlash(g_ProgramDir);
        if (p == program)
            return FolderIsProgram;
        if (program.startsWith(p))
            return FolderHoldsProgram;
        if (p.startsWith(program))
            return FolderInProgram;
    }

    // Before the system-folder tests, so that a documents or desktop folder that
    // lies inside the system folder counts as ordinary.
    for (const QString* user : {&g_MyDocumentsDir, &g_DesktopDir})
        if (!user->isEmpty() && p.startsWith(withSlash(*user)))
            return FolderOrdinary;

    const QString& sys = systemFolder();
    if (sys.isEmpty() || QFile::encodeName(sys).size() >= kMaxPathBytes)
        return FolderSystemUnknown;
    const QString system = withSlash(sys);
    if (p == system)
        return FolderIsSystem;
    if (system.startsWith(p))
        return FolderHoldsSystem;
    if (p.startsWith(system))
        return FolderInSystem;
    return FolderOrdinary;
}

bool CheckDestFolder(const QString& path, const QString& operationWord)
{
    // The root is always usable, whatever is (or is not) mounted there.
    if (path == QLatin1String("/"))
        return false;

    QString folder = path;
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const QFileInfo info(folder);
    QString format;
    if (!folder.isEmpty() && info.exists() && info.isDir()) {
        // A Linux folder is hidden by its name; there is no system attribute.
        if (!QFileInfo(QDir::cleanPath(folder)).fileName().startsWith(u'.'))
            return false;
        format = QStringLiteral("%1先のフォルダは扱えません。(CFE)\n処理を中止します。");
    } else {
        format = QStringLiteral("%1先のフォルダを発見できませんでした。(CFE)\n処理を中止します。");
    }
    BringMainWindowToFront();
    ShowMessage(format.arg(operationWord), QString(), MB_OK);
    return true;
}

void SetSystemFolderForTests(const QString& folder)
{
    systemFolder() = folder;
}
