/*
 * Answers whether other programs are present, mostly from what they left in the registry. The
 * simple lookups go through FoundIn, which turns a stored string into a result code. The OCR
 * search instead walks the version subkeys and also checks the disk, and the office suite check
 * reads no registry at all but goes by the files beside the resolved program.
 */
#include "shell/office/officedetect.h"

#include "platform/settings/profile.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace {

const QString kRunKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");

// Returns the caller's result code when the value holds text, otherwise 0. On 0, *out keeps what
// it had, so callers must test the result before using it; out may be null when only the answer
// matters.
int FoundIn(RegRoot root, const QString& key, const QString& value, QString* out, int result)
{
    const QString found = RegReadString(root, key, value);
    if (found.isEmpty())
        return 0;
    if (out)
        *out = found;
    return result;
}

bool HoldsFile(const QString& folder, const QString& name)
{
    return QFileInfo(JoinFolderAndFile(folder, name)).isFile();
}

} // namespace

QString JoinFolderAndFile(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder + name : folder + u'/' + name;
}

int FindOcrProgram(QString* folder)
{
    // The highest version from 8.0 on whose folder holds the program.
    double best = 0;
    QString bestFolder;
    const QString base = QStringLiteral("Software\\Tavrenco\\Scrivano");
    QSettings key(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Tavrenco"),
        QStringLiteral("Scrivano"));
    // Versions are compared as numbers, so "10.0" beats "9.0", which a text comparison would order
    // the other way. Subkeys whose names are not numbers are skipped.
    for (const QString& name : key.childGroups()) {
        bool ok = false;
        const double version = name.toDouble(&ok);
        if (!ok || version < 8.0 || version <= best)
            continue;
        QString path = RegReadString(HKEY_LOCAL_MACHINE, base + u'\\' + name, QStringLiteral("InstPath"));
        // Trailing separators go, but a path of one character is kept, so a lone "/" does not
        // become empty.
        while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
            path.chop(1);
        // best rises only once the program file is seen. If 9.0 is registered but its file is
        // gone, an installed 8.0 still wins.
        if (!path.isEmpty() && HoldsFile(path, QStringLiteral("Scrivano.exe"))) {
            best = version;
            bestFolder = path;
        }
    }
    if (best == 0)
        return 0;
    if (folder)
        *folder = bestFolder;
    return best >= 7.0 ? 7 : best >= 6.0 ? 6 : best >= 5.0 ? 5 : best >= 4.0 ? 4 : 1;
}

int FindCardovel(QString* path)
{
    // The launcher records the product's place when it starts; it keeps running.
    const QString launcher = g_ProgramDir + QStringLiteral("quorlan2.exe");
    if (QFileInfo(launcher).isExecutable())
        QProcess::startDetached(launcher, {QStringLiteral("/c")}, g_ProgramDir);
    // Read even when there is no launcher to start, so a place recorded earlier still counts.
    return FoundIn(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrenco\\Quorlan2"),
        QStringLiteral("AppPath"), path, 1);
}

int FindPdfFactory(QString* value)
{
    // Pro is asked first: with both dispatchers registered the result is 1 and *value holds the
    // Pro entry.
    if (int r
        = FoundIn(HKEY_LOCAL_MACHINE, kRunKey, QStringLiteral("pdfFactory Pro Dispatcher v2"), value, 1))
        return r;
    return FoundIn(HKEY_LOCAL_MACHINE, kRunKey, QStringLiteral("pdfFactory Dispatcher v2"), value, 2);
}

int FindFinePrint(QString* value)
{
    return FoundIn(HKEY_LOCAL_MACHINE, kRunKey, QStringLiteral("FinePrint Dispatcher v5"), value, 1);
}

int FindPhotoshopElements(QString* folder)
{
    return FoundIn(HKEY_LOCAL_MACHINE,
        QStringLiteral("SOFTWARE\\Adobe\\Photoshop Elements\\2.0\\ApplicationPath"), QString(), folder, 1);
}

int FindDvdPictureShow(QString* folder)
{
    return FoundIn(HKEY_LOCAL_MACHINE,
        QStringLiteral("SOFTWARE\\Ulead Systems\\Ulead DVD PictureShow\\2.0\\Installer"),
        QStringLiteral("Path"), folder, 1);
}

int FindKestova(QString* folder)
{
    return FoundIn(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tavrenco\\Kestova\\1.0"),
        QStringLiteral("InstPath"), folder, 1);
}

bool OfficeSuiteCanShowWindows(const QString& program)
{
    // The suite's command is a link or a small script; its program folder is
    // where the real program and its window plug-ins lie.
    const QString resolved = QFileInfo(program).canonicalFilePath();
    // canonicalFilePath gives an empty string for a file that does not exist; that counts as not
    // recognised, not as windowless.
    if (resolved.isEmpty())
        return true;
    const QDir folder = QFileInfo(resolved).dir();
    if (!folder.exists(QStringLiteral("soffice.bin")))
        return true;
    return !folder.entryList({QStringLiteral("libvclplug_*.so")}, QDir::Files).isEmpty();
}
