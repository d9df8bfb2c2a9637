// Encrypting and decrypting the selected pictures (operation codes 39 and 40).
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "browser/operations/firstversion.h"
#include "browser/rewrite/itemencryption.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/dialogs/dlgpasswordbase.h"
#include "shell/mainframe/commandids.h"
#include "shell/progress/dlgprogress.h"
#include "store/sidefiles/sidefiles.h"

#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <map>

namespace {

// A file that cannot be opened reads as empty bytes, just like an empty file, so a comparison
// through this helper also fails when an expected file with content has gone missing.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The tests share one course: import pictures, show the album, select items by number, run the
// command through the pane, then compare the result in several places. These are the bytes on
// disk, the database row, the thumbnail row and the recorded message boxes. File contents are read
// before the command so that they can be compared afterwards.
class EncryptionTest : public FolderDisplayTest
{
protected:
    // Answers the next password dialog with the text, once it shows.
    static void AnswerPassword(const QString& password)
    {
        // The timer lives on the heap without a parent because it has to outlast this function:
        // the dialog opens only later, inside the command. It disposes of itself once it has
        // answered.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, password] {
            // Until the password dialog is the active modal widget the cast gives null, and the
            // tick ends without effect; the next one tries again 5 ms later.
            auto* dlg = qobject_cast<CDlgPasswordBase*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // Stopped before OnOK, so that no further tick can answer the same dialog twice. The
            // deletion is deferred because this code runs inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            // A field the dialog does not have is skipped, so the same answer serves a dialog with
            // or without the confirmation field.
            for (int id : {IDC_EDIT_PASSWORD, IDC_EDIT_PASSWORD_CONFIRM})
                if (auto* edit = dlg->GetDlgItem<QLineEdit>(id))
                    edit->setText(password);
            dlg->OnOK();
        });
        poll->start(5);
    }
    void Run(int id, const QString& password)
    {
        // The answer must be armed before the command starts: a modal dialog holds the call in
        // RunItemCommand, and only an event such as the timer's tick can close it from there.
        AnswerPassword(password);
        pane().RunItemCommand(id, 0);
        Settle();
    }
    // Built from the title and extension in the copy passed in. The item data taken at import
    // therefore keeps pointing at the file through encrypting and decrypting, as long as the
    // command leaves the name alone.
    QString FileOf(const ItemData& item) const { return m_albumDir + u'/' + item.Title + u'.' + item.Ext; }
    // Reads the row afresh from the database, with ItemNo as the key, so the result shows what was
    // stored and not what the list in memory holds.
    ItemData Row(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }
    bool HasThumb(qint32 itemNo) { return ThumbRow(itemNo).ItemNo == itemNo; }
    // A picture encrypted with the password before it is imported.
    ItemData ImportEncrypted(const QString& name, const QString& password)
    {
        // The prefix keeps the clear source and the sealed file apart by name; the item takes its
        // title from the sealed one.
        const QString plain = Picture(QStringLiteral("plain-") + name);
        const QString sealed = m_sources + u'/' + name;
        // The fourth argument picks the direction: false encrypts here, true decrypts in
        // DecryptedBytes. A result of 0 means success.
        EXPECT_EQ(EncryptImageFile(plain, sealed, password, false, false), 0);
        return Import(sealed);
    }
    void Select(const std::vector<qint32>& itemNos)
    {
        // The clearing command is only queued, so it has to be settled before cells are selected;
        // run later, it would wipe out the new selection.
        QueueItemCommand(pane(), itemcmd::SelectNone, 0);
        Settle();
        // Cells are addressed by their place in the list, not by item number, hence the lookup for
        // each number.
        for (qint32 no : itemNos)
            thumbs().Cell(IndexOf(no))->SetSelected(true);
        Settle();
    }
    std::vector<QString> TmpFiles() const
    {
        std::vector<QString> found;
        // Matches the text anywhere in the name, so parked files are found whatever number
        // follows, such as big.jpg.tmp0 and big.jpg.tmp1.
        for (const QString& name : QDir(m_albumDir).entryList(QDir::Files))
            if (name.contains(QStringLiteral(".tmp")))
                found.push_back(name);
        return found;
    }
};

TEST_F(EncryptionTest, EncryptingPassesAnEncryptedPictureSilentlyAndMarksTheOthers)
{
    const ItemData plain = Import(Picture(QStringLiteral("plain.jpg")));
    const ItemData sealed = ImportEncrypted(QStringLiteral("sealed.jpg"), QStringLiteral("OLD"));
    ASSERT_EQ(sealed.ItemType, IT_ENCRYPTED_PICTURE);
    // Taken before the run: the sealed picture must keep exactly these bytes, which shows that it
    // is neither encrypted a second time nor changed to the new password.
    const QByteArray sealedBytes = Bytes(FileOf(sealed));
    const QByteArray plainBytes = Bytes(FileOf(plain));
    // Makes sure a thumbnail exists beforehand, so that its absence after encrypting is the
    // command's doing.
    ASSERT_TRUE(HasThumb(plain.ItemNo));
    Show(m_root);
    Select({plain.ItemNo, sealed.ItemNo});

    Run(cmd::CellEncrypt, QStringLiteral("SECRET"));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(Bytes(FileOf(sealed)), sealedBytes);
    // GetEncryptState gives 1 for an encrypted file and 0 for a clear one; CheckEncryptPassword
    // gives 0 when the password fits.
    EXPECT_EQ(GetEncryptState(FileOf(plain)), 1);
    EXPECT_EQ(CheckEncryptPassword(FileOf(plain), QStringLiteral("SECRET")), 0);
    const ItemData row = Row(plain.ItemNo);
    EXPECT_EQ(row.ItemType, IT_ENCRYPTED_PICTURE);
    // The lowest bit of ExtFlag goes with the item type: set on encrypting, cleared again on
    // decrypting.
    EXPECT_EQ(row.ExtFlag & 1, 1u);
    EXPECT_FALSE(HasThumb(plain.ItemNo));
    // The list in memory has to change along with the database row, or the pane would go on
    // treating the item as a clear picture.
    EXPECT_EQ(g_ItemArray.GetAt(IndexOf(plain.ItemNo))->Item.ItemType, IT_ENCRYPTED_PICTURE);
    EXPECT_TRUE(TmpFiles().empty());

    // And back: the same bytes as before, a type 5 row and a fresh thumbnail.
    Select({plain.ItemNo});
    Run(cmd::CellDecrypt, QStringLiteral("SECRET"));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(Bytes(FileOf(plain)), plainBytes);
    EXPECT_EQ(Row(plain.ItemNo).ItemType, IT_PICTURE);
    EXPECT_EQ(Row(plain.ItemNo).ExtFlag & 1, 0u);
    EXPECT_TRUE(HasThumb(plain.ItemNo));
}

TEST_F(EncryptionTest, ADifferentPasswordIsReportedOnceAndTheOthersAreDecrypted)
{
    const ItemData a = ImportEncrypted(QStringLiteral("a.jpg"), QStringLiteral("KEY"));
    const ItemData b = ImportEncrypted(QStringLiteral("b.jpg"), QStringLiteral("OTHER"));
    const ItemData c = ImportEncrypted(QStringLiteral("c.jpg"), QStringLiteral("KEY"));
    // Sealed with the right password but left out of the selection, so only the selection keeps it
    // from being decrypted.
    const ItemData d = ImportEncrypted(QStringLiteral("d.jpg"), QStringLiteral("KEY"));
    const QByteArray bBytes = Bytes(FileOf(b));
    Show(m_root);
    Select({a.ItemNo, b.ItemNo, c.ItemNo});

    Run(cmd::CellDecrypt, QStringLiteral("KEY"));
    // The wrong password for b leads to one message for the run, and not to the message that names
    // a single failed file.
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("パスワードが違っていて、暗号化が解除されないファイルがありました。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("暗号化の解除"));
    // Both items sealed with KEY are decrypted although b, selected between them, does not open
    // with it.
    for (const ItemData& item : {a, c}) {
        EXPECT_EQ(GetEncryptState(FileOf(item)), 0) << item.Title.toStdString();
        EXPECT_EQ(Row(item.ItemNo).ItemType, IT_PICTURE);
        EXPECT_TRUE(HasThumb(item.ItemNo));
    }
    EXPECT_EQ(Bytes(FileOf(b)), bBytes);
    EXPECT_EQ(Row(b.ItemNo).ItemType, IT_ENCRYPTED_PICTURE);
    EXPECT_EQ(GetEncryptState(FileOf(d)), 1) << "not selected: the reloads after each item never reach it";
    EXPECT_TRUE(TmpFiles().empty());
}

TEST_F(EncryptionTest, DecryptingInTheCalendarTouchesOnlyTheSelectedItems)
{
    std::vector<ItemData> items;
    for (const char* name : {"k1.jpg", "k2.jpg", "k3.jpg", "k4.jpg"})
        items.push_back(ImportEncrypted(QString::fromLatin1(name), QStringLiteral("KEY")));
    const QDate day(2009, 5, 17);
    for (size_t i = 0; i < items.size(); ++i) {
        // The items fall on the same day, one minute apart: index 0 gives 9:00 and index 3 gives
        // 9:03. The day's filter thus takes in all four, each with a time of its own.
        items[i].ItemDateTime = COleDateTime(2009, 5, 17, 9, int(i), 0);
        ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_DATE, items[i]));
    }
    // The calendar setting and the selected day come first because the filter fetched below is the
    // pane's filter for the calendar day.
    m_frame->Settings().m_bCalendarView = 1;
    m_view->SetCalendarSelectedDay(day);
    FolderData node = m_root;
    // The mask keeps the low byte of the album's kind and drops the higher bits before 0x1000 is
    // added: a kind of 0x0205 would become 0x1005.
    node.Kind = (m_root.Kind & 0xFF) | 0x1000; // the calendar's day of the album
    const ItemFilterData filter = pane().CalendarDayFilter();
    pane().RedisplayItems(node, 1, 0, false, -1, &filter);
    Settle();
    ASSERT_EQ(g_ItemArray.GetSize(), 4);
    // Every other item is selected, so a run that lost its place by one after a reload would
    // decrypt a neighbour and fail the checks below.
    Select({items[1].ItemNo, items[3].ItemNo});

    Run(cmd::CellDecrypt, QStringLiteral("KEY"));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(GetEncryptState(FileOf(items[0])), 1);
    EXPECT_EQ(GetEncryptState(FileOf(items[1])), 0);
    EXPECT_EQ(GetEncryptState(FileOf(items[2])), 1);
    EXPECT_EQ(GetEncryptState(FileOf(items[3])), 0);
    EXPECT_EQ(g_ItemArray.GetSize(), 4) << "the calendar's day reloaded";
    m_frame->Settings().m_bCalendarView = 0;
}

TEST_F(EncryptionTest, ACancelOrAFailedRowPutsTheFileBackUnderItsOwnName)
{
    // Large enough for the cipher's bar: several blocks.
    const ItemData big = Import(Picture(QStringLiteral("big.jpg")));
    {
        // The bytes are appended to the album's own file after the import, so the item that gets
        // encrypted is the enlarged one.
        QFile f(FileOf(big));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(3 * kEncryptBlockSize, 'x'));
    }
    const ItemData next = Import(Picture(QStringLiteral("next.jpg")));
    const QByteArray bigBytes = Bytes(FileOf(big));
    const QByteArray nextBytes = Bytes(FileOf(next));
    // A file of the first parking name is in the way and stays as it was.
    {
        // With .tmp0 occupied the parking name has to move on to the next number, .tmp1, instead
        // of overwriting a file that does not belong to the run.
        QFile f(FileOf(big) + QStringLiteral(".tmp0"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone else's");
    }
    EXPECT_EQ(CItemEncryption::ParkingName(FileOf(big)), FileOf(big) + QStringLiteral(".tmp1"));
    Show(m_root);
    Select({big.ItemNo, next.ItemNo});

    // Cancel in the cipher's bar as soon as it shows.
    QTimer poll;
    // This timer runs beside the one that answers the password. It is a local captured by
    // reference, which holds because Run returns before the test leaves this scope.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<CDlgProgress*>(w); dlg && dlg->isVisible())
                if (auto* cancel = dlg->GetDlgItem<QPushButton>(IDCANCEL)) {
                    cancel->click();
                    poll.stop();
                }
    });
    poll.start(0);
    Run(cmd::CellEncrypt, QStringLiteral("SECRET"));
    // Stopped here as well in case no bar was seen, so that it cannot cancel the second run
    // further down.
    poll.stop();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("暗号化処理を中止しました。"));
    EXPECT_EQ(Bytes(FileOf(big)), bigBytes);
    EXPECT_EQ(Bytes(FileOf(next)), nextBytes) << "no further item after a cancel";
    EXPECT_EQ(Row(big.ItemNo).ItemType, IT_PICTURE);
    // Only the file that was there beforehand is left: the parked original has gone back to its
    // own name and no partly encrypted file remains.
    EXPECT_EQ(TmpFiles(), std::vector<QString>{QStringLiteral("big.jpg.tmp0")});
    EXPECT_EQ(Bytes(FileOf(big) + QStringLiteral(".tmp0")), QByteArray("someone else's"));

    // A row that cannot be written: the encrypted file goes, the original comes back.
    m_boxes.clear();
    // The trigger aborts any update of ItemMST, so the run fails at its row and has to undo what
    // it did to the file.
    db().Execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Select({next.ItemNo});
    Run(cmd::CellEncrypt, QStringLiteral("SECRET"));
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("暗号化に失敗しました。\n(%1)").arg(FileOf(next)));
    EXPECT_EQ(Bytes(FileOf(next)), nextBytes);
    EXPECT_EQ(Row(next.ItemNo).ItemType, IT_PICTURE);
    EXPECT_EQ(TmpFiles(), std::vector<QString>{QStringLiteral("big.jpg.tmp0")});
}

// Every file under the first-version folder, hidden ones too, with its bytes.
std::map<QString, QByteArray> FirstVersionFiles(const QString& dbPath)
{
    // Keyed by full path, so two states of the folder can be compared as whole maps, names and
    // contents together.
    std::map<QString, QByteArray> files;
    QDirIterator it(OriginalFolderOf(dbPath), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path] = Bytes(path);
    }
    return files;
}

// Decrypts into a side file and returns its bytes; an empty result means the decryption failed,
// for example for a password that does not fit.
QByteArray DecryptedBytes(const QString& path, const QString& password)
{
    const QString plain = path + QStringLiteral(".check");
    (void)QFile::remove(plain);
    if (EncryptImageFile(path, plain, password, true, false) != 0)
        return QByteArray();
    // The bytes are read before the side file is removed. It lies in the same folder as its
    // source, so leaving it would add an entry to FirstVersionFiles.
    const QByteArray bytes = Bytes(plain);
    (void)QFile::remove(plain);
    return bytes;
}

TEST_F(EncryptionTest, TheKeptFirstVersionIsEncryptedAndDecryptedWithItsItem)
{
    // A picture changed after its first version was kept, as a correction
    // keeps it.
    const ItemData item = Import(Picture(QStringLiteral("kept.jpg")));
    // The clear bytes are noted before the first version is stored and the item changed; they are
    // what the kept file must give back later.
    const QByteArray first = Bytes(FileOf(item));
    ASSERT_TRUE(StoreFirstVersion(item.ItemNo, FileOf(item), item.Ext, false));
    QString kept;
    ASSERT_TRUE(FindOriginalFile(item.ItemNo, &kept));
    {
        // The appended text makes the item and its kept version differ, so mixing up the two files
        // would show in the comparisons below.
        QFile f(FileOf(item));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("corrected");
    }
    const QByteArray changed = Bytes(FileOf(item));
    Show(m_root);
    Select({item.ItemNo});

    Run(cmd::CellEncrypt, QStringLiteral("SECRET"));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(Row(item.ItemNo).ItemType, IT_ENCRYPTED_PICTURE);
    QString keptNow;
    ASSERT_TRUE(FindOriginalFile(item.ItemNo, &keptNow));
    // The kept version is encrypted in place: a lookup by item number still leads to the same
    // path.
    EXPECT_EQ(keptNow, kept);
    EXPECT_EQ(GetEncryptState(kept), 1);
    EXPECT_EQ(DecryptedBytes(kept, QStringLiteral("SECRET")), first);
    // Nothing in the clear is left under the first-version folder.
    const auto files = FirstVersionFiles(m_dbPath);
    EXPECT_EQ(files.size(), 1u);
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(GetEncryptState(path), 1) << qPrintable(path);

    Select({item.ItemNo});
    Run(cmd::CellDecrypt, QStringLiteral("SECRET"));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    // Each file returns to its own content: the item with the appended text, the kept version
    // without it.
    EXPECT_EQ(Bytes(FileOf(item)), changed);
    EXPECT_EQ(Bytes(kept), first);
    EXPECT_EQ(FirstVersionFiles(m_dbPath).size(), 1u);
}

TEST_F(EncryptionTest, AKeptVersionThatCannotFollowLeavesItemAndVersionAsTheyWere)
{
    const ItemData item = Import(Picture(QStringLiteral("stuck.jpg")));
    ASSERT_TRUE(StoreFirstVersion(item.ItemNo, FileOf(item), item.Ext, false));
    QString kept;
    ASSERT_TRUE(FindOriginalFile(item.ItemNo, &kept));
    const QByteArray first = Bytes(kept);
    const QByteArray plainItem = Bytes(FileOf(item));
    Show(m_root);

    // A row that cannot be written: the kept version is clear again as well.
    db().Execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Select({item.ItemNo});
    Run(cmd::CellEncrypt, QStringLiteral("SECRET"));
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("暗号化に失敗しました。\n(%1)").arg(FileOf(item)));
    EXPECT_EQ(Bytes(FileOf(item)), plainItem);
    // The extra parentheses are needed because the commas in the map's type and braces would
    // otherwise split the macro's arguments. The comparison covers both the content of the kept
    // file and the absence of others.
    EXPECT_EQ((FirstVersionFiles(m_dbPath)), (std::map<QString, QByteArray>{{kept, first}}));
    // The trigger has to go before the second half, which needs a successful row update to get an
    // encrypted item.
    db().Execute(QStringLiteral("DROP TRIGGER refuse"));

    // The item encrypted, its kept version under another password (as an
    // older run left it): decrypting the item fails like a failure of the item.
    m_boxes.clear();
    Select({item.ItemNo});
    Run(cmd::CellEncrypt, QStringLiteral("KEY"));
    ASSERT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    // The kept file is replaced at the same path, so the item's lookup finds a version that KEY
    // does not open.
    ASSERT_TRUE(QFile::remove(kept));
    {
        const QString plain = m_sources + QStringLiteral("/first.jpg");
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(first);
        // Closed explicitly so that the buffered bytes are on disk before EncryptImageFile reads
        // the file by its path.
        f.close();
        ASSERT_EQ(EncryptImageFile(plain, kept, QStringLiteral("OTHER"), false, false), 0);
    }
    const QByteArray sealedItem = Bytes(FileOf(item));
    const QByteArray sealedKept = Bytes(kept);
    Select({item.ItemNo});
    Run(cmd::CellDecrypt, QStringLiteral("KEY"));
    ASSERT_EQ(m_boxes.count(), 1u);
    // The message names the item's file, although it is the kept version that could not be
    // decrypted.
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("暗号化の解除に失敗しました。\n(%1)").arg(FileOf(item)));
    EXPECT_EQ(Bytes(FileOf(item)), sealedItem);
    EXPECT_EQ(Row(item.ItemNo).ItemType, IT_ENCRYPTED_PICTURE);
    // Neither half may move alone: the item stays sealed under KEY and the kept version under
    // OTHER, byte for byte.
    EXPECT_EQ((FirstVersionFiles(m_dbPath)), (std::map<QString, QByteArray>{{kept, sealedKept}}));
    EXPECT_TRUE(TmpFiles().empty());
}

TEST_F(EncryptionTest, MissingAndReadOnlyFilesAreNamedAndTheRunGoesOn)
{
    const ItemData gone = Import(Picture(QStringLiteral("gone.jpg")));
    const ItemData locked = Import(Picture(QStringLiteral("locked.jpg")));
    const ItemData fine = Import(Picture(QStringLiteral("fine.jpg")));
    // Only the file goes; the row stays, so the item can still be shown and selected.
    ASSERT_TRUE(QFile::remove(FileOf(gone)));
    ASSERT_TRUE(QFile::setPermissions(FileOf(locked), QFile::ReadOwner));
    Show(m_root);
    Select({gone.ItemNo, locked.ItemNo, fine.ItemNo});

    Run(cmd::CellEncrypt, QStringLiteral("SECRET"));
    // One box for each file that could not be handled, in the order of the selection; the third
    // item adds none.
    ASSERT_EQ(m_boxes.count(), 2u);
    EXPECT_EQ(m_boxes.messages()[0].text, QStringLiteral("ファイルが見つかりません。\ngone.jpg"));
    EXPECT_EQ(m_boxes.messages()[0].caption, QStringLiteral("暗号化"));
    EXPECT_EQ(m_boxes.messages()[1].text,
        QStringLiteral("ファイル locked.jpg 書き込み禁止になっていますので、暗号化できません。"));
    EXPECT_EQ(GetEncryptState(FileOf(locked)), 0);
    // Being encrypted after two failures shows that neither of them ended the run.
    EXPECT_EQ(GetEncryptState(FileOf(fine)), 1);
}

} // namespace
