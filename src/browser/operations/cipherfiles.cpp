/*
 * Finds names for the files of an in-place cipher run and takes an item's kept first version
 * through the same change. Apply writes the new form under one hidden name, moves the old form to
 * another and the new form into its place, then remembers the pair in m_kept and m_parked. Finish
 * deletes the parked form and Rollback restores it; both clear the pair, so a later call, the
 * destructor's included, does nothing.
 */
#include "browser/operations/cipherfiles.h"

#include "pipeline/crypto/encryptfile.h"
#include "platform/fs/writeprotected.h"
#include "store/files/filefunctions.h"
#include "store/sidefiles/sidefiles.h"

#include <QFileInfo>
#include <QStorageInfo>

QString ParkingName(const QString& path)
{
    // The exists test follows links, so a link to a missing target counts as absent; isSymLink
    // keeps its name from being taken. With "a.jpg.tmp0" present the result is "a.jpg.tmp1".
    for (int n = 0;; ++n) {
        const QString name = path + QStringLiteral(".tmp%1").arg(n);
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

QString MountPointOf(const QString& path)
{
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() ? storage.rootPath() : path.left(1);
}

void RestoreParkedFile(const QString& path, const QString& parked)
{
    (void)DeleteFileForce(path); // a partial or unwanted result
    // A parked file that cannot be moved back stays beside the file, whole.
    (void)MoveFileForce(parked, path);
}

namespace {

// A free hidden name beside the kept version: the first-version lookup passes
// over hidden files.
QString HiddenNameBeside(const QString& path, const char* tag)
{
    const QFileInfo info(path);
    for (int n = 0;; ++n) {
        const QString name
            = info.path() + QStringLiteral("/.") + info.fileName() + QLatin1String(tag) + QString::number(n);
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

} // namespace

CFirstVersionCipher::CFirstVersionCipher(qint32 itemNo)
    : m_itemNo(itemNo)
{
}

CFirstVersionCipher::~CFirstVersionCipher()
{
    Rollback();
}

int CFirstVersionCipher::Apply(const QString& password, bool decrypt)
{
    // An unfinished earlier Apply is undone first, since its parked name would be overwritten
    // below.
    Rollback();
    QString kept;
    if (!FindOriginalFile(m_itemNo, &kept))
        return 0;
    // Encrypting proceeds only from state 0 and decrypting only from state 1; state 3 is an error,
    // and other states leave the file alone.
    const int state = GetEncryptState(kept);
    if (state == 3)
        return 11;
    if (decrypt) {
        if (state != 1)
            return 0;
        if (CheckEncryptPassword(kept, password) != 0)
            return 9;
    } else if (state != 0) {
        return 0;
    }
    const QString written = HiddenNameBeside(kept, ".new");
    const int result = EncryptImageFile(kept, written, password, decrypt, false, nullptr);
    if (result != 0) {
        (void)DeleteFileForce(written);
        return result;
    }
    // The old form is moved aside, not deleted, so it can return if the next move fails.
    const QString parked = HiddenNameBeside(kept, ".old");
    if (MoveFileForce(kept, parked) != 0) {
        (void)DeleteFileForce(written);
        return 11;
    }
    if (MoveFileForce(written, kept) != 0) {
        (void)MoveFileForce(parked, kept);
        (void)DeleteFileForce(written);
        return 11;
    }
    // Set only after both moves, so a failed Apply leaves Rollback nothing to undo.
    m_kept = kept;
    m_parked = parked;
    return 0;
}

void CFirstVersionCipher::Finish()
{
    if (!m_parked.isEmpty())
        (void)DeleteFileForce(m_parked);
    m_kept.clear();
    m_parked.clear();
}

void CFirstVersionCipher::Rollback()
{
    if (!m_parked.isEmpty())
        RestoreParkedFile(m_kept, m_parked);
    m_kept.clear();
    m_parked.clear();
}
