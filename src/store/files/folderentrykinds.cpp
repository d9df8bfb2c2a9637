/*
 * Takes one snapshot of a folder's entries, keyed by the raw bytes of their names, and answers
 * later lookups from that hash without asking the disk, so changes made after Read go unseen.
 */
#include "store/files/folderentrykinds.h"

#include <QFile>
#include <dirent.h>

bool FolderEntryKinds::Read(const QString& folder, qsizetype maxEntries)
{
    m_kinds.clear();
    m_read = false;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    bool whole = true;
    while (const dirent* e = ::readdir(dir)) {
        if (maxEntries > 0 && m_kinds.size() >= maxEntries) {
            whole = false;
            break;
        }
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        const Kind kind = e->d_type == DT_REG ? File : e->d_type == DT_DIR ? Folder : Other;
        m_kinds.insert(name, static_cast<unsigned char>(kind));
    }
    ::closedir(dir);
    // A partial listing would make KindOf report the entries not reached as Missing, so it is
    // dropped whole.
    if (!whole) {
        m_kinds.clear();
        return false;
    }
    m_read = true;
    return true;
}

FolderEntryKinds::Kind FolderEntryKinds::KindOf(const QString& name) const
{
    if (!m_read)
        return Other;
    const auto it = m_kinds.constFind(QFile::encodeName(name));
    return it == m_kinds.cend() ? Missing : static_cast<Kind>(it.value());
}
