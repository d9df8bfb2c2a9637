#pragma once
// The application's profile: the settings tree "Software\Tavrenco\Orrindav.2.0\"
// with its sections ("Browser", "Viewer" ...), kept by QSettings in its native
// format (an INI file under $XDG_CONFIG_HOME/Tavrenco on Linux).
#include <QString>
#include <QVariant>

class QSettings;

// Registry roots that the program reads; each maps to one QSettings scope.
enum class RegRoot { CurrentUser, LocalMachine };
inline constexpr RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;
inline constexpr RegRoot HKEY_LOCAL_MACHINE = RegRoot::LocalMachine;

inline constexpr const char* kProfileOrganization = "Tavrenco";
inline constexpr const char* kProfileApplication = "Orrindav.2.0";

// The profile itself; created on first use.
QSettings& Profile();

int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
bool WriteProfileInt(const QString& section, const QString& entry, int value);
QString GetProfileString(
    const QString& section, const QString& entry, const QString& defaultValue = QString());
bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
bool DeleteProfileEntry(const QString& section, const QString& entry);

// Holds back the file write of every profile change made while it lives, so that
// a save of many values writes the file once; the outermost batch writes when it
// ends. The writes inside report success; ok() tells how the final write went.
class ProfileWriteBatch
{
public:
    ProfileWriteBatch();
    ~ProfileWriteBatch();
    ProfileWriteBatch(const ProfileWriteBatch&) = delete;
    ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;
    // Writes now when this is the outermost batch; true when the file is written.
    bool commit();

private:
    bool m_committed = false;
};

// A registry key path ("Software\Tavrenco\Camwarden\CamwardenInfo") under a root,
// read through the QSettings file that stands for it: "Software\<org>\<app>\<rest>"
// is the file <org>/<app> of the root's scope, section <rest>. Values are returned
// as stored (text), or an invalid QVariant when the key or value is missing.
QVariant RegistryValue(RegRoot root, const QString& subKey, const QString& valueName);
bool RegistryWrite(RegRoot root, const QString& subKey, const QString& valueName, const QVariant& value);
bool RegistryDelete(RegRoot root, const QString& subKey, const QString& valueName);

// Tests: drops the cached profile so that the next use reads the files anew (after
// they moved XDG_CONFIG_HOME or the QSettings paths).
void ResetProfileForTests();
