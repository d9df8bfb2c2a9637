/*
 * Encrypts or decrypts the files of album items in place, one item after another. CipherItems
 * reads each row again and hands it to Rewrite, which checks the file, moves it to a parking name,
 * writes the new file at the old path, treats the kept first version alike and then updates the
 * row. A failure up to that point puts the parked file back; afterwards it is deleted and the
 * thumbnail is remade or dropped. Messages and changed rows gather in one ItemChanges shared by
 * the whole run.
 */
#include "browser/operations/itemcipher.h"

#include "browser/operations/cipherfiles.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/system/systeminfo.h"

#include <QFileInfo>

namespace {

// Done and Next both let the batch go on; Stop, returned when the cipher is cancelled, ends it.
enum class Outcome { Done, Next, Stop };

// Holds references to the caller's objects, so it must not outlive the CipherItems call that made
// it. wrongPassword gathers over all items.
struct CipherRun {
    const AlbumAccess& album;
    const itemops::CipherOptions& options;
    ItemChanges& out;
    bool wrongPassword = false;

    QString Caption() const
    {
        return options.decrypt ? QStringLiteral("暗号化の解除") : QStringLiteral("暗号化");
    }
    void Tell(const QString& text, const QString& caption) { out.messages.push_back({text, caption, MB_OK}); }

    // Nothing on disk changes before the move to the parking name, so the returns ahead of it have
    // nothing to undo.
    Outcome Rewrite(const ItemData& item, const QString& folder)
    {
        const bool decrypt = options.decrypt;
        const QString caption = Caption();
        const QString name = ItemFileName(item);
        const QString path = ItemFilePath(folder, item);
        if (path.isEmpty()) {
            Tell(UnsafeItemFileNameText(item), caption);
            return Outcome::Next;
        }
        const QFileInfo file(path);
        // exists() follows links, so a link whose target is gone would count as missing; it passes
        // here and is skipped silently by the isFile() test.
        if (!file.exists() && !file.isSymLink()) {
            Tell(QStringLiteral("ファイルが見つかりません。\n") + name, caption);
            return Outcome::Next;
        }
        if (!file.isFile())
            return Outcome::Next;
        if (IsWriteProtected(file)) {
            Tell(QStringLiteral("ファイル ") + name
                    + (decrypt ? QStringLiteral(" 書き込み禁止になっていますので、暗号化の解除ができません。")
                               : QStringLiteral(" 書き込み禁止になっていますので、暗号化できません。")),
                caption);
            return Outcome::Next;
        }
        quint64 free = 0;
        // A failed query counts as no free space. Room for a second file is needed because the
        // parked one stays until the row is written: 5 MB with 4 MB free is refused.
        if (GetDriveFreeSpace(path, &free) != 0)
            free = 0;
        if (free < quint64(file.size())) {
            Tell(MountPointOf(path)
                    + (decrypt
                            ? QStringLiteral(
                                " ドライブの空き容量が十分でない為、暗号化解除処理を中止します。")
                            : QStringLiteral(" ドライブの空き容量が十分でない為、暗号化処理を中止します。")),
                decrypt ? QStringLiteral("暗号化解除") : QStringLiteral("暗号化"));
            return Outcome::Next;
        }

        const int state = GetEncryptState(path);
        // Encrypting goes on only from state 0 and decrypting only from state 1; other files are
        // passed over without a message.
        if (!decrypt && state != 0)
            return Outcome::Next;
        if (decrypt) {
            if (state != 1)
                return Outcome::Next;
            if (CheckEncryptPassword(path, options.password) != 0) {
                // Told once after the batch, however many files it concerns, and the item does not
                // go into failed.
                wrongPassword = true;
                return Outcome::Next;
            }
        }

        const QString failed = (decrypt ? QStringLiteral("暗号化の解除に失敗しました。\n(%1)")
                                        : QStringLiteral("暗号化に失敗しました。\n(%1)"))
                                   .arg(path);
        // Only reports the failure. Once the file is parked, the caller has to restore it before
        // calling this.
        auto fail = [&] {
            Tell(failed, caption);
            out.failed.append(item.ItemNo);
            return Outcome::Next;
        };
        const QString parked = ParkingName(path);
        // Read before the move, since the path will hold a newly written file later.
        const QFile::Permissions permissions = file.permissions();
        if (MoveFileForce(path, parked) != 0)
            return fail();
        const int result = EncryptImageFile(
            parked, path, options.password, decrypt, options.forceProgress, options.progress);
        // Result 10 is treated as a cancel: the file comes back and the batch ends, but the item
        // is not listed as failed.
        if (result == 10) {
            RestoreParkedFile(path, parked);
            Tell(decrypt ? QStringLiteral("暗号化の解除処理を中止しました。")
                         : QStringLiteral("暗号化処理を中止しました。"),
                caption);
            return Outcome::Stop;
        }
        if (result != 0) {
            RestoreParkedFile(path, parked);
            return fail();
        }
        // The kept first version goes the same way, or the item stays as it was.
        CFirstVersionCipher kept(item.ItemNo);
        if (kept.Apply(options.password, decrypt) != 0) {
            RestoreParkedFile(path, parked);
            return fail();
        }

        // The row first: an item whose row still says the old state must keep
        // its old file.
        ItemData changed = item;
        // Bit 0 of ExtFlag marks the encrypted state, so decrypting turns 0x11 into 0x10. Only the
        // two picture types are swapped; an item of another type keeps its type and changes just
        // the flag.
        if (decrypt) {
            changed.ExtFlag &= ~quint32(1);
            if (changed.ItemType == IT_ENCRYPTED_PICTURE)
                changed.ItemType = IT_PICTURE;
        } else {
            changed.ExtFlag |= 1;
            if (changed.ItemType == IT_PICTURE)
                changed.ItemType = IT_ENCRYPTED_PICTURE;
        }
        CdbDatabase& db = album.db;
        // The turning point: until this write succeeds both the item's file and its first version
        // can be put back, and after it the parked file is deleted.
        if (!db.UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_EXTFLAG, changed)) {
            kept.Rollback();
            RestoreParkedFile(path, parked);
            return fail();
        }
        kept.Finish();
        (void)DeleteFileForce(parked); // the new file and its row are complete
        (void)QFile::setPermissions(path, permissions); // the cipher's file keeps its mode otherwise

        // A thumbnail that cannot be made does not undo the decryption; the item still counts as
        // done.
        if (decrypt) {
            ThumbData thumb;
            thumb.ItemNo = changed.ItemNo;
            if (MakeItemThumbnail(1, &thumb, changed, path, 0.0, false))
                g_DesktopManager.StoreThumbnail(&db, thumb);
        } else {
            (void)db.DeleteThumbnail(changed.ItemNo); // an encrypted picture shows no thumbnail
        }
        // Listed in both, so that ApplyItemChanges replaces the row and refreshes the picture too.
        out.changed.push_back(changed);
        out.pictureChanged.append(changed.ItemNo);
        return Outcome::Done;
    }
};

} // namespace

namespace itemops {

ItemChanges CipherItems(
    const AlbumAccess& album, const std::vector<ItemData>& items, const CipherOptions& options)
{
    ItemChanges out;
    CipherRun run{album, options, out};
    for (const ItemData& given : items) {
        // The row as stored: the entry may be older than the album.
        ItemData item = given;
        // An item whose row cannot be read is passed over silently.
        if (!album.db.GetItem(item))
            continue;
        QString folder;
        if (!album.folderDir(item.FolderNo, &folder)) {
            // stopped means that nothing was done, so it is set only while no item has been
            // rewritten. A cancel at the third item after two successes leaves it false, and those
            // two stay changed.
            out.stopped = out.changed.empty();
            return out;
        }
        const Outcome outcome = run.Rewrite(item, folder);
        if (options.closeBar)
            options.closeBar();
        if (outcome == Outcome::Stop) {
            out.stopped = out.changed.empty();
            break;
        }
    }
    if (run.wrongPassword)
        out.messages.push_back(
            {QStringLiteral("パスワードが違っていて、暗号化が解除されないファイルがありました。"),
                QStringLiteral("暗号化の解除"), MB_OK});
    return out;
}

} // namespace itemops
