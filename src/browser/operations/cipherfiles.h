#pragma once
// The files of an in-place cipher run: where the unchanged file is parked while
// the cipher writes the new one, the write-protection test, the volume named
// when space runs short, putting a parked file back, and the item's kept first
// version following the item.
#include "platform/fs/writeprotected.h"

#include <QString>
#include <QtGlobal>

class QFileInfo;

// The first free name "<path>.tmp<n>", n = 0, 1, 2 ...
QString ParkingName(const QString& path);

// Where the file system of the path is mounted: Linux has no drive letters.
QString MountPointOf(const QString& path);

// The unchanged file back under its own name, whatever the cipher left there.
void RestoreParkedFile(const QString& path, const QString& parked);

// The kept first version of an item follows the item when the item is encrypted
// or decrypted, with the same password, so that an encrypted picture is never
// kept in the clear and a decrypted one can be restored. Apply writes the kept
// version's new form and puts it in the kept version's place, the old form
// parked as a hidden file beside it; Finish drops the parked form once the
// item's row is written; Rollback (also on destruction without Finish) puts the
// old form back. An item without a kept version, or whose kept version is
// already in the state asked for (or of the older edition, left to its own
// program), has nothing to do.
class CFirstVersionCipher
{
public:
    // The item's kept version in the current album.
    explicit CFirstVersionCipher(qint32 itemNo);
    ~CFirstVersionCipher();
    CFirstVersionCipher(const CFirstVersionCipher&) = delete;
    CFirstVersionCipher& operator=(const CFirstVersionCipher&) = delete;

    // 0 done or nothing to do; otherwise the kept version is as it was and the
    // result is EncryptImageFile's, 9 also for a kept version that the password
    // does not open, 11 when it cannot be read or moved.
    int Apply(const QString& password, bool decrypt);
    void Finish();
    void Rollback();

private:
    qint32 m_itemNo;
    QString m_kept;
    QString m_parked;
};
