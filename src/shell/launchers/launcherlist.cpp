/*
 * Moves launcher entries between the profile, the "AppReg.dat" text and memory, and checks where
 * their programs are. In the profile an entry is three values sharing a slot number, and the first
 * empty text ends the list, so writing has to clear the slots behind the last entry. Parsing the
 * offered entries takes the registered ones as a filter and therefore needs them read first.
 */
#include "shell/launchers/launcherlist.h"

#include "platform/settings/profile.h"
#include "platform/text/cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>

namespace {

const QString kSection = QStringLiteral("Browser");

QString Slot(const char* name, int n)
{
    return QString::fromLatin1(name) + QString::number(n);
}

// atoi: leading blanks, a sign and the digits that follow; anything else ends it.
int AtoI(const QString& text)
{
    // "-9021" gives -9021, while an empty text or one starting with a letter gives 0.
    return std::atoi(text.toLatin1().constData());
}

} // namespace

std::vector<LauncherEntry> ReadRegisteredLaunchers()
{
    std::vector<LauncherEntry> entries;
    for (int n = 0; n < kMaxLaunchers; ++n) {
        LauncherEntry e;
        e.text = GetProfileString(kSection, Slot("MenuString", n));
        // Entries behind an empty slot are not reached, so the list must be stored without gaps.
        if (e.text.isEmpty())
            break;
        e.path = GetProfileString(kSection, Slot("AppName", n));
        e.flags = GetProfileInt(kSection, Slot("DropImage", n), 0);
        entries.push_back(e);
    }
    return entries;
}

bool WriteRegisteredLaunchers(const std::vector<LauncherEntry>& entries)
{
    ProfileWriteBatch batch;
    // Runs one slot past the limit, so that a full list of 13 still has an empty slot behind it.
    // Two entries fill slots 0 and 1 and clear 2 to 13. Callers must keep to kMaxLaunchers.
    for (int n = 0; n <= kMaxLaunchers; ++n) {
        const bool used = n < int(entries.size());
        WriteProfileString(kSection, Slot("MenuString", n), used ? entries[size_t(n)].text : QString());
        WriteProfileString(kSection, Slot("AppName", n), used ? entries[size_t(n)].path : QString());
        WriteProfileInt(kSection, Slot("DropImage", n), used ? entries[size_t(n)].flags : -100);
    }
    return batch.commit();
}

std::vector<LauncherEntry> ParseAppRegDat(
    const QByteArray& bytes, const std::vector<LauncherEntry>& registered)
{
    const QString text = cp932::decode(bytes);
    std::vector<LauncherEntry> entries;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype cr = text.indexOf(u'\r', pos);
        if (cr < 0)
            break;
        const QString line = text.mid(pos, cr - pos);
        pos = cr + 1;
        if (pos < text.size() && text[pos] == u'\n')
            ++pos;
        // In "Word,,-9021" the commas are at 4 and 5, giving the text "Word", an empty path and
        // the flags -9021.
        const qsizetype first = line.indexOf(u',');
        const qsizetype second = first < 0 ? -1 : line.indexOf(u',', first + 1);
        if (second < 0)
            break;
        LauncherEntry e{
            line.left(first), line.mid(first + 1, second - first - 1), AtoI(line.mid(second + 1))};
        // Compared with the registered entries alone; two lines of the file with the same text are
        // both offered.
        const bool taken = std::any_of(registered.begin(), registered.end(),
            [&](const LauncherEntry& r) { return r.text.compare(e.text, Qt::CaseInsensitive) == 0; });
        if (!taken)
            entries.push_back(e);
    }
    return entries;
}

std::vector<LauncherEntry> ReadAppRegDat(const QString& path, const std::vector<LauncherEntry>& registered)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // A list of a few lines; anything larger is no such list.
    return ParseAppRegDat(file.read(1 << 20), registered);
}

bool FindLauncherFile(QString* path)
{
    const QString p = *path;
    // Without a "/" the search gives -1 and the name is the whole text; "/usr/bin/" leaves an
    // empty name and is refused.
    const QString name = p.mid(p.lastIndexOf(u'/') + 1);
    if (name.isEmpty())
        return false;
    // Only existence is checked here, whereas the search on PATH below accepts executable files
    // only.
    if (p.contains(u'/'))
        return QFileInfo(p).isFile();
    // A bare name is a program on PATH, as the shell would find it.
    const QString found = QStandardPaths::findExecutable(p);
    if (found.isEmpty())
        return false;
    *path = found;
    return true;
}

bool IsSameProgram(const QString& path, const QString& ownProgram)
{
    const QString a = QFileInfo(path).canonicalFilePath();
    // The canonical path of a missing file is empty, so without the first test two missing files
    // would count as the same program.
    return !a.isEmpty() && a == QFileInfo(ownProgram).canonicalFilePath();
}
