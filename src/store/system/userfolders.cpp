#include "store/system/userfolders.h"

#include "platform/datetime/oledatetime.h"
#include "platform/text/cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QVariant>

QString g_ProgramDir;
QString g_UserDataDir;
QString g_MyDocumentsDir;
QString g_DesktopDir;

namespace {

// Longest text an expanded settings value may need, terminating zero included.
constexpr qsizetype kMaxPathBytes = 260;
// A desktop entry is a few lines; anything far larger is not one.
constexpr qint64 kMaxShortcutFileBytes = 1 << 20;

std::function<QString(int)>& specialFolderSource()
{
    static std::function<QString(int)> source;
    return source;
}

QString& fallbackRoot()
{
    static QString root = QStringLiteral("/");
    return root;
}

// The fallback root without its trailing "/", ready for "/Tavrenco" or "/" to be
// appended ("" for the file system's root).
QString fallbackBase()
{
    QString base = fallbackRoot();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString executablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString systemSpecialFolder(int csidl)
{
    switch (csidl) {
    case CSIDL_APPDATA:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case CSIDL_PERSONAL:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case CSIDL_DESKTOPDIRECTORY:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case CSIDL_STARTUP: {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        return config.isEmpty() ? QString() : config + QStringLiteral("/autostart");
    }
    default:
        return {};
    }
}

// The special folder, or the stand-in root when the system names none, without a
// trailing "/".
bool folderOrFallback(int csidl, QString* folder)
{
    if (executablePath().isEmpty())
        return false;
    QString path;
    if (!GetSpecialFolderPath(csidl, &path))
        path = fallbackBase();
    // The file system's root appends as "" so that "/Tavrenco" is not "//Tavrenco".
    if (path == QLatin1String("/"))
        path.clear();
    *folder = path;
    return true;
}

// Makes the folder when nothing is there, with any missing parents: on a new
// account even the application-data folder may not exist yet. Something other
// than a folder in its place counts as failure, since nothing could be stored in
// it.
bool ensureFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return info.isDir();
    return QDir().mkpath(path);
}

// "%NAME%" references replaced by the environment's values. A name that is not
// set, "%%" and a lone "%" stay as written.
QString expandEnvironment(const QString& text)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'%', i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const qsizetype close = text.indexOf(u'%', open + 1);
        if (close < 0) {
            out += QStringView(text).mid(open);
            break;
        }
        const QString name = text.mid(open + 1, close - open - 1);
        if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData()))
            out += qEnvironmentVariable(name.toLocal8Bit().constData());
        else
            out += QStringView(text).mid(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

// Settings files keep every value as text; lists and byte blocks are the only
// values of another kind that they can hold, and count as "not text". A number
// still cached from a write in this process reads as its text.
bool valueText(const QVariant& v, QString* text)
{
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        *text = v.toString();
        return true;
    default:
        return false;
    }
}

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= u'0' && u <= u'9')
        d = u - u'0';
    else if (u >= u'a' && u <= u'f')
        d = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        d = u - u'A' + 10;
    return d < base ? d : -1;
}

// A whole number in 32 bits: decimal (a negative one as its two's complement, as
// a signed value written here reads back) or "0x" hexadecimal.
bool parseDword(const QString& raw, quint32* value)
{
    const QString s = raw.trimmed();
    int base = 10;
    qsizetype first = 0;
    bool negative = false;
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        first = 2;
    } else if (s.startsWith(u'-')) {
        negative = true;
        first = 1;
    }
    if (s.size() <= first)
        return false;
    quint64 n = 0;
    for (qsizetype i = first; i < s.size(); ++i) {
        const int d = digitValue(s[i], base);
        if (d < 0)
            return false;
        n = n * quint64(base) + quint64(d);
        if (n > 0xFFFFFFFFull)
            return false;
    }
    if (negative) {
        if (n > 0x80000000ull)
            return false;
        n = (0x100000000ull - n) & 0xFFFFFFFFull;
    }
    *value = quint32(n);
    return true;
}

// --- Desktop entries -------------------------------------------------------

// One word of an Exec line: words with characters that the launcher would read
// specially go in double quotes, with the four characters that stay special
// inside quotes escaped; a literal "%" is written "%%".
QString quoteExecWord(const QString& word)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = word.isEmpty();
    for (const QChar c : word)
        needsQuotes |= reserved.contains(c);
    QString out;
    if (!needsQuotes) {
        out = word;
    } else {
        out += u'"';
        for (const QChar c : word) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                out += u'\\';
            out += c;
        }
        out += u'"';
    }
    out.replace(u'%', QStringLiteral("%%"));
    return out;
}

// A value as a desktop entry stores it: backslash escapes for the backslash and
// the control characters, and a leading or trailing space kept as "\s" so that
// readers that trim around "=" keep it.
QString escapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u' ' && (i == 0 || i == value.size() - 1))
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

QString unescapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value[++i];
        if (n == u's')
            out += u' ';
        else if (n == u'n')
            out += u'\n';
        else if (n == u't')
            out += u'\t';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'\\')
            out += u'\\';
        else {
            out += c;
            out += n;
        }
    }
    return out;
}

// Splits an Exec value into its words (quotes and backslash escapes removed,
// "%%" back to "%"); false for an unterminated quote.
bool splitExec(const QString& exec, QStringList* words)
{
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord)
                words->append(word);
            word.clear();
            inWord = false;
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c == u'\\' && i + 1 < exec.size()) {
            word += exec[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return false;
    if (inWord)
        words->append(word);
    for (QString& w : *words)
        w.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return true;
}

// The keys of the file's "Desktop Entry" group (the first value of a key wins).
QHash<QString, QString> readDesktopEntry(const QByteArray& bytes)
{
    QHash<QString, QString> keys;
    bool inEntry = false;
    bool seenEntry = false;
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[')) {
            if (seenEntry && inEntry)
                break;
            inEntry = trimmed == QLatin1String("[Desktop Entry]");
            seenEntry |= inEntry;
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1);
        while (!value.isEmpty() && (value[0] == u' ' || value[0] == u'\t'))
            value.remove(0, 1);
        if (!keys.contains(key))
            keys.insert(key, unescapeValue(value));
    }
    return keys;
}

} // namespace

bool GetSpecialFolderPath(int csidl, QString* path)
{
    const auto& source = specialFolderSource();
    QString found = source ? source(csidl) : systemSpecialFolder(csidl);
    while (found.size() > 1 && found.endsWith(u'/'))
        found.chop(1);
    if (found.isEmpty())
        return false;
    *path = found;
    return true;
}

bool GetMakerDataFolder(QString* folder)
{
    QString base;
    if (!folderOrFallback(CSIDL_APPDATA, &base))
        return false;
    const QString maker = base + QStringLiteral("/Tavrenco");
    if (!ensureFolder(maker))
        return false;
    *folder = maker;
    return true;
}

bool GetUserDataFolder(QString* folder)
{
    QString maker;
    if (!GetMakerDataFolder(&maker))
        return false;
    const QString user = maker + QStringLiteral("/Orrinda2");
    if (!ensureFolder(user))
        return false;
    *folder = user + u'/';
    return true;
}

bool GetMyDocumentsFolder(QString* folder)
{
    QString base;
    if (!folderOrFallback(CSIDL_PERSONAL, &base))
        return false;
    *folder = base + u'/';
    return true;
}

bool GetDesktopFolder(QString* folder)
{
    QString base;
    if (!folderOrFallback(CSIDL_DESKTOPDIRECTORY, &base))
        return false;
    *folder = base + u'/';
    return true;
}

bool InitAppPaths()
{
    const QString exe = executablePath();
    g_ProgramDir = exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath() + u'/';
    GetUserDataFolder(&g_UserDataDir);
    GetMyDocumentsFolder(&g_MyDocumentsDir);
    return GetDesktopFolder(&g_DesktopDir);
}

bool GetFileWriteTime(const QString& path, COleDateTime* time)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return false;
    *time = COleDateTime(modified);
    return true;
}

QString RegReadString(RegRoot root, const QString& subKey, const QString& valueName)
{
    QString text;
    if (!valueText(RegistryValue(root, subKey, valueName), &text))
        return {};
    // Only a value with a reference is an expandable one; plain texts come back
    // as stored, whatever their length.
    if (!text.contains(u'%'))
        return text;
    const QString expanded = expandEnvironment(text);
    if (cp932::byteLength(expanded) + 1 > kMaxPathBytes)
        return {};
    return expanded;
}

quint32 RegReadDword(RegRoot root, const QString& subKey, const QString& valueName, quint32 defaultValue)
{
    QString text;
    quint32 value = 0;
    if (!valueText(RegistryValue(root, subKey, valueName), &text) || !parseDword(text, &value))
        return defaultValue;
    return value;
}

int GetShortcutTarget(const QString& shortcutPath, QString* target)
{
    const QFileInfo info(shortcutPath);
    if (shortcutPath.isEmpty() || !info.exists())
        return kShortcutNotFound;
    if (!info.isFile() || info.size() > kMaxShortcutFileBytes)
        return kShortcutNoTarget;
    QFile file(shortcutPath);
    if (!file.open(QIODevice::ReadOnly))
        return kShortcutAccessDenied;
    const QHash<QString, QString> keys = readDesktopEntry(file.read(kMaxShortcutFileBytes));

    QString found;
    const QString type = keys.value(QStringLiteral("Type"));
    if (type == QLatin1String("Application")) {
        QStringList words;
        if (!splitExec(keys.value(QStringLiteral("Exec")), &words) || words.isEmpty())
            return kShortcutNoTarget;
        found = words.front();
    } else if (type == QLatin1String("Link")) {
        const QUrl url(keys.value(QStringLiteral("URL")));
        if (!url.isValid() || !url.isLocalFile())
            return kShortcutNoTarget;
        found = url.toLocalFile();
    }
    if (found.isEmpty())
        return kShortcutNoTarget;
    *target = found;
    return kShortcutOk;
}

bool CreateShortcut(const QString& shortcutPath, const QString& target, const QString& workingFolder,
    const QString& arguments, const QString& description, int showCommand)
{
    Q_UNUSED(showCommand);
    if (shortcutPath.isEmpty() || target.isEmpty())
        return false;

    QString exec = quoteExecWord(target);
    for (const QString& word : QProcess::splitCommand(arguments))
        exec += u' ' + quoteExecWord(word);

    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + escapeValue(QFileInfo(shortcutPath).completeBaseName()) + u'\n';
    text += QStringLiteral("Exec=") + escapeValue(exec) + u'\n';
    if (!workingFolder.isEmpty())
        text += QStringLiteral("Path=") + escapeValue(workingFolder) + u'\n';
    if (!description.isEmpty())
        text += QStringLiteral("Comment=") + escapeValue(description) + u'\n';

    QSaveFile file(shortcutPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString DesktopExecWord(const QString& word)
{
    return quoteExecWord(word);
}

QString DesktopEntryValue(const QString& value)
{
    return escapeValue(value);
}

void SetSpecialFolderSourceForTests(std::function<QString(int csidl)> source)
{
    specialFolderSource() = std::move(source);
}

void SetFallbackRootForTests(const QString& root)
{
    fallbackRoot() = root.isEmpty() ? QStringLiteral("/") : root;
}
