/*
 * Stores the program's settings through QSettings and maps registry-style paths onto the same
 * storage. Profile() opens one shared object on first use, and the section and entry functions
 * work on it. Their writes go to disk at once unless a ProfileWriteBatch is open, in which case
 * the last batch to commit flushes them. The Registry functions split a subkey into organization,
 * application and group, and mostly open a QSettings of their own for the call.
 */
#include "platform/settings/profile.h"

#include <QSettings>
#include <QStringList>
#include <memory>

namespace {

std::unique_ptr<QSettings>& profileSlot()
{
    // Handed out by reference so that ResetProfileForTests() can empty it and RegistryWrite() can
    // test for an open profile without creating one.
    static std::unique_ptr<QSettings> settings;
    return settings;
}

// The registry's unnamed "default value" has no QSettings spelling of its own.
QString valueKey(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("(Default)") : name;
}

struct KeyLocation {
    QString organization;
    QString application;
    QString group;
};

int& batchDepth()
{
    static int depth = 0;
    return depth;
}

// Writes the profile file unless a batch holds the writes back.
bool flushProfile()
{
    // Inside a batch this reports success without touching the disk; a write error shows in the
    // result of the outermost commit().
    if (batchDepth() > 0)
        return true;
    Profile().sync();
    return Profile().status() == QSettings::NoError;
}

// A whole 32-bit number: signed, or unsigned as a DWORD written by another tool
// (0xFFFFFFFF is -1).
bool parseInt32(const QString& text, int* value)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok) {
        *value = n;
        return true;
    }
    // "4294967295" does not fit toInt(), but toUInt() accepts it and the conversion gives -1. On
    // failure *value is left alone.
    const uint u = text.toUInt(&ok);
    if (ok)
        *value = int(u);
    return ok;
}

KeyLocation locate(const QString& subKey)
{
    // "Software\Org\App\A\B" gives organization "Org", application "App" and group "A/B". Empty
    // parts are skipped, and a missing organization or application falls back to "Registry" or
    // "Default".
    QStringList parts = subKey.split(u'\\', Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front().compare(u"Software", Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    KeyLocation loc;
    loc.organization = parts.value(0, QStringLiteral("Registry"));
    loc.application = parts.value(1, QStringLiteral("Default"));
    if (parts.size() > 2)
        loc.group = parts.mid(2).join(u'/');
    return loc;
}

std::unique_ptr<QSettings> open(RegRoot root, const KeyLocation& loc)
{
    const auto scope = root == RegRoot::CurrentUser ? QSettings::UserScope : QSettings::SystemScope;
    return std::make_unique<QSettings>(QSettings::NativeFormat, scope, loc.organization, loc.application);
}

QString entryKey(const QString& group, const QString& name)
{
    return group.isEmpty() ? valueKey(name) : group + u'/' + valueKey(name);
}

} // namespace

QSettings& Profile()
{
    auto& s = profileSlot();
    if (!s)
        s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromLatin1(kProfileOrganization), QString::fromLatin1(kProfileApplication));
    return *s;
}

int GetProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    const QVariant v = Profile().value(entryKey(section, entry));
    if (!v.isValid())
        return defaultValue;
    int n = 0;
    // Text that is not a whole 32-bit number counts as a missing entry and gives the default.
    return parseInt32(v.toString().trimmed(), &n) ? n : defaultValue;
}

// Whether the entry holds that text already: writing it again would only flush
// the same file to the disk once more (the start-up writes several such values
// before its first paint).
bool holds(const QString& key, const QString& text)
{
    const QVariant v = Profile().value(key);
    // A list of several items turns into an empty string, so without the type check it would pass
    // for an entry that already holds empty text.
    return v.isValid() && v.typeId() != QMetaType::QStringList && v.toString() == text;
}

bool WriteProfileInt(const QString& section, const QString& entry, int value)
{
    const QString key = entryKey(section, entry);
    // Compared as text, so a number read back from the file as a string still matches.
    if (holds(key, QString::number(value)))
        return true;
    Profile().setValue(key, value);
    return flushProfile();
}

QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue)
{
    const QVariant v = Profile().value(entryKey(section, entry));
    return v.isValid() ? v.toString() : defaultValue;
}

bool WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    const QString key = entryKey(section, entry);
    if (holds(key, value))
        return true;
    Profile().setValue(key, value);
    return flushProfile();
}

bool DeleteProfileEntry(const QString& section, const QString& entry)
{
    Profile().remove(entryKey(section, entry));
    return flushProfile();
}

ProfileWriteBatch::ProfileWriteBatch()
{
    ++batchDepth();
}

ProfileWriteBatch::~ProfileWriteBatch()
{
    commit();
}

bool ProfileWriteBatch::commit()
{
    // The flag keeps the destructor from lowering the depth a second time after an explicit
    // commit().
    if (m_committed)
        return true;
    m_committed = true;
    --batchDepth();
    // With two nested batches the inner commit leaves the depth at 1 and writes nothing; the outer
    // one brings it to 0 and flushes.
    return flushProfile();
}

QVariant RegistryValue(RegRoot root, const QString& subKey, const QString& valueName)
{
    const KeyLocation loc = locate(subKey);
    if (root == RegRoot::CurrentUser && loc.organization == QLatin1String(kProfileOrganization)
        && loc.application == QLatin1String(kProfileApplication)) {
        // The program's own key is read through the shared object. sync() first takes in changes
        // made to the file by others, and also writes out what is still pending, even during a
        // batch.
        Profile().sync();
        return Profile().value(entryKey(loc.group, valueName));
    }
    return open(root, loc)->value(entryKey(loc.group, valueName));
}

bool RegistryWrite(RegRoot root, const QString& subKey, const QString& valueName, const QVariant& value)
{
    const KeyLocation loc = locate(subKey);
    auto s = open(root, loc);
    s->setValue(entryKey(loc.group, valueName), value);
    s->sync();
    // The value was written through a separate object, so a profile that is already open is synced
    // to take it in.
    if (root == RegRoot::CurrentUser && profileSlot())
        Profile().sync();
    return s->status() == QSettings::NoError;
}

bool RegistryDelete(RegRoot root, const QString& subKey, const QString& valueName)
{
    const KeyLocation loc = locate(subKey);
    auto s = open(root, loc);
    s->remove(entryKey(loc.group, valueName));
    s->sync();
    return s->status() == QSettings::NoError;
}

void ResetProfileForTests()
{
    // Destroying the object writes its pending changes, and the next Profile() opens a new one.
    // References obtained earlier are invalid from here on.
    profileSlot().reset();
}
