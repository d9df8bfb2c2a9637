#pragma once
// The kinds of a folder's entries by name, read in one listing. A batch that
// moves or renames thousands of files of one folder asks the listing instead
// of querying the file system about each file on its own: the listing reads
// the entries' kinds from the folder itself, many to a call.
#include <QByteArray>
#include <QHash>
#include <QString>

class FolderEntryKinds
{
public:
    enum Kind {
        Missing, // no entry of that name
        File, // a regular file
        Folder, // a real folder
        Other, // a link, a device, or a kind the file system did not tell: ask on its own
    };

    // Lists the folder (given with or without a trailing "/"). False when it
    // cannot be listed, or when it holds more than maxEntries entries (0: no
    // limit), so that a caller wanting a few names of a huge folder asks for
    // them one by one instead; the listing then knows nothing.
    bool Read(const QString& folder, qsizetype maxEntries = 0);
    bool IsRead() const { return m_read; }
    // The kind of the entry with that name (a name, no separator); Other when
    // the folder was not read.
    Kind KindOf(const QString& name) const;

private:
    QHash<QByteArray, unsigned char> m_kinds;
    bool m_read = false;
};
