#pragma once
// File-system fixtures shared by the tests of the file functions: files that
// cannot be deleted, a folder on another file system, removal by raw bytes.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

inline QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

// True when anything (a link included) exists at the path.
bool exists(const QString& p);

// Makes one file impossible to delete for as long as it lives. Root may delete
// anything in a folder it can write, so for root the file is made immutable;
// anyone else gets a folder without write permission.
class Undeletable
{
public:
    explicit Undeletable(const QString& file);
    ~Undeletable();
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;
    bool ok() const { return m_ok; }

private:
    bool setImmutable(bool on);
    QString m_file;
    QString m_folder;
    bool m_ok = false;
    bool m_immutable = false;
};

// A new folder on another file system than `near`, when the machine has one (a
// tmpfs at /dev/shm); empty otherwise.
QString otherFileSystemDir(const QString& near);

// Removes a folder at the end of a test, by its bytes: the class library's own
// removal skips names that are not valid UTF-8.
struct RemoveLater {
    QString dir;
    ~RemoveLater();
};

} // namespace testsupport
