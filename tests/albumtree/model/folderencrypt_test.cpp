// Encrypting and decrypting the pictures of the current folder from the album
// tree, with and without the folders below it: a folder "AB" is not below "A",
// a wrong password is told once at the end, a cancel or a row that cannot be
// written leaves the file as it was, byte for byte.
#include "albumtree/treeviewtest.h"
#include "browser/operations/firstversion.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/dialogs/dlgpasswordbase.h"
#include "shell/progress/dlgprogress.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"
#include "support/hostilerows.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

// Encrypts and decrypts the pictures of an album with the folders "A", "A/Sub" and "AB", then
// compares each picture's file, its row and its stored thumbnail with what they were. SetUp() has
// the tree register the folders, since addPicture() needs their numbers; a test then adds
// pictures, makes a folder current with show() and starts the command with run(). That call comes
// back only when the command is over, a timer having answered its password dialog meanwhile.
// m_volumes sets the free space the commands see, and m_messages records their boxes.
class FolderEncryptTest : public TreeViewTest
{
protected:
    void SetUp() override
    {
        TreeViewTest::SetUp();
        // 2 to the power of 40 bytes, 1 TiB, so that space stops no run unless a test lowers it.
        // The cast comes before the shift, which would overflow a 32-bit int.
        m_volumes.free = quint64(1) << 40;
        m_album = testsupport::MakeTempDir(QStringLiteral("encalbum"));
        m_number = addLocalAlbum(m_album);
        // "A/Sub" makes "A" on the way.
        for (const char* sub : {"A/Sub", "AB"})
            QDir().mkpath(m_album + u'/' + QLatin1String(sub));
        buildFromProfile();
        // The album current, its folders registered.
        m_tree->ExpandNode(top(0));
        // The album is made current first because db() is the manager's own database, which
        // folderNo() and addPicture() use without opening one. Expanding the nodes afterwards
        // gives the folders below their rows.
        m_tree->setCurrentItem(albumNode());
        m_tree->ExpandNode(albumNode());
        m_tree->ExpandNode(child(albumNode(), QStringLiteral("A")));
    }

    static CdbDatabase& db() { return g_DesktopManager.m_db; }
    QTreeWidgetItem* albumNode() { return top(0)->child(0); }
    // Expects the folder to have a row already; a path that was never registered fails the test
    // here, not later with a wrong number.
    qint32 folderNo(const QString& path)
    {
        FolderData row;
        row.Path = path;
        EXPECT_TRUE(db().GetFolderByPath(row)) << qPrintable(path);
        return row.FolderNo;
    }
    QString fileOf(const QString& folder, const QString& title) const
    {
        return (folder.isEmpty() ? m_album : m_album + u'/' + folder) + u'/' + title + QStringLiteral(".jpg");
    }
    // A picture item with its file and a stored thumbnail; its number.
    qint32 addPicture(const QString& folder, const QString& title, int extraBytes = 0)
    {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(qRgb(200, 60, 30));
        const QString path = fileOf(folder, title);
        EXPECT_TRUE(img.save(path, "JPEG", 90));
        // Bytes after the end of the JPEG data do not keep it from being decoded; they only make
        // the file longer, so that the cipher has more blocks to go through.
        if (extraBytes) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::Append));
            f.write(QByteArray(extraBytes, 'x'));
        }
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = folderNo(folder);
        EXPECT_TRUE(db().AddItem(item));
        ThumbData thumb;
        thumb.ItemNo = item.ItemNo;
        thumb.ThumbSizeX = 4;
        thumb.ThumbSizeY = 3;
        // Not a real image: tests ask only whether a thumbnail is stored, so that one dropped by
        // encrypting and made again by decrypting can be seen.
        thumb.ThumbData = QByteArray("BMthumb");
        g_DesktopManager.StoreThumbnail(&db(), thumb);
        return item.ItemNo;
    }
    ItemData row(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }
    bool hasThumb(qint32 itemNo)
    {
        bool has = false;
        // The result tells whether the query worked, the second argument whether there is a
        // thumbnail.
        EXPECT_TRUE(db().HasThumbnail(itemNo, has));
        return has;
    }
    // Files named like a parked original anywhere in the album.
    QStringList parkedFiles() const
    {
        QStringList found;
        // The four folders SetUp() makes, the album's root being the empty one; a folder added by
        // a test would have to be listed here too.
        for (const char* sub : {"", "A", "A/Sub", "AB"}) {
            const QString dir = *sub ? m_album + u'/' + QLatin1String(sub) : m_album;
            for (const QString& name : QDir(dir).entryList(QDir::Files))
                if (name.contains(QStringLiteral(".tmp")))
                    found << name;
        }
        return found;
    }
    void show(const QString& folder)
    {
        QTreeWidgetItem* at = albumNode();
        // Empty parts are skipped, so show("") takes no step and stays at the album's own node.
        for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
            m_tree->ExpandNode(at);
            at = child(at, part);
        }
        ASSERT_NE(at, nullptr);
        m_tree->setCurrentItem(at);
        ASSERT_EQ(selection().Path, folder);
    }
    // Runs the command 32888 or 32889 with the password dialog answered once it
    // shows.
    void run(bool decrypt, const QString& password, bool subFolders)
    {
        // OnCommand() does not return while the password dialog is open, so the answer has to come
        // from a timer running in the dialog's event loop. The timer is on the heap and deletes
        // itself once it has answered.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, password, subFolders] {
            // Null while no dialog is open or another kind is in front; the next tick looks again.
            auto* dlg = qobject_cast<CDlgPasswordBase*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // Stopped before OnOK(), so that events handled later in the run cannot answer a
            // second time.
            poll->stop();
            poll->deleteLater();
            // A dialog lacking one of the two fields is filled in as far as it goes.
            for (int id : {IDC_EDIT_PASSWORD, IDC_EDIT_PASSWORD_CONFIRM})
                if (auto* edit = dlg->GetDlgItem<QLineEdit>(id))
                    edit->setText(password);
            auto* box = dlg->GetDlgItem<QCheckBox>(IDC_CHECK_SUBFOLDER);
            // The box must be offered for a folder command in both directions, whether or not the
            // test ticks it.
            EXPECT_TRUE(box && box->isVisible() && box->isEnabled());
            if (box)
                box->setChecked(subFolders);
            dlg->OnOK();
        });
        // Started before the command, which blocks from here until the run is over.
        poll->start(5);
        // As the context menu runs them.
        EXPECT_TRUE(m_tree->OnCommand(
            decrypt ? CDesktopTreeCtrl::ID_DECRYPT_FOLDER : CDesktopTreeCtrl::ID_ENCRYPT_FOLDER));
    }

    QString m_album;
    int m_number = 0;
};

} // namespace

// Five pictures mark the limits of the run: two in "A" and below it, one in "AB", one in the album
// above, and one in "A" that is encrypted already.
TEST_F(FolderEncryptTest, TheFolderAndTheFoldersBelowItAreEncryptedButNotOneWhoseNameOnlyBeginsAlike)
{
    const qint32 a = addPicture(QStringLiteral("A"), QStringLiteral("a"));
    const qint32 sub = addPicture(QStringLiteral("A/Sub"), QStringLiteral("s"));
    const qint32 ab = addPicture(QStringLiteral("AB"), QStringLiteral("ab"));
    const qint32 top = addPicture(QString(), QStringLiteral("top"));
    // Already encrypted with another password: left exactly as it is.
    const qint32 sealed = addPicture(QStringLiteral("A"), QStringLiteral("sealed"));
    // EncryptImageFile() reads one path and writes another, so the picture steps aside under a
    // second name and is encrypted back to its own. Its row still says IT_PICTURE, and the run
    // must leave that alone too.
    const QString plain = fileOf(QStringLiteral("A"), QStringLiteral("sealed")) + QStringLiteral(".plain");
    ASSERT_TRUE(QFile::rename(fileOf(QStringLiteral("A"), QStringLiteral("sealed")), plain));
    ASSERT_EQ(EncryptImageFile(plain, fileOf(QStringLiteral("A"), QStringLiteral("sealed")),
                  QStringLiteral("OTHER"), false, false),
        0);
    QFile::remove(plain);
    // Read after the sealing, so that encrypting it again, or with the new password, would show as
    // a difference.
    const QByteArray sealedBytes
        = testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("sealed")));
    const QByteArray abBytes = testsupport::ReadBytes(fileOf(QStringLiteral("AB"), QStringLiteral("ab")));
    show(QStringLiteral("A"));
    m_messages.clear();

    run(false, QStringLiteral("SECRET"), true);

    // No box at all: the picture encrypted beforehand is passed over silently.
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    for (const auto& [no, folder, title] : {std::tuple{a, "A", "a"}, std::tuple{sub, "A/Sub", "s"}}) {
        SCOPED_TRACE(title);
        // State 1 is an encrypted file and 0 a plain one, as the check of "top" below shows;
        // CheckEncryptPassword() gives 0 when the password fits.
        EXPECT_EQ(GetEncryptState(fileOf(QLatin1String(folder), QLatin1String(title))), 1);
        EXPECT_EQ(CheckEncryptPassword(
                      fileOf(QLatin1String(folder), QLatin1String(title)), QStringLiteral("SECRET")),
            0);
        EXPECT_EQ(row(no).ItemType, IT_ENCRYPTED_PICTURE);
        // The lowest bit of ExtFlag goes with the encrypted type: set here, cleared again by
        // decrypting.
        EXPECT_EQ(row(no).ExtFlag & 1, 1u);
        EXPECT_FALSE(hasThumb(no));
    }
    // "AB" begins with "A" but does not lie below "A/", so its file, row and thumbnail all stay.
    EXPECT_EQ(testsupport::ReadBytes(fileOf(QStringLiteral("AB"), QStringLiteral("ab"))), abBytes);
    EXPECT_EQ(row(ab).ItemType, IT_PICTURE);
    EXPECT_TRUE(hasThumb(ab));
    EXPECT_EQ(GetEncryptState(fileOf(QString(), QStringLiteral("top"))), 0);
    EXPECT_EQ(row(top).ItemType, IT_PICTURE);
    EXPECT_EQ(testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("sealed"))), sealedBytes);
    EXPECT_EQ(row(sealed).ItemType, IT_PICTURE);
    EXPECT_TRUE(parkedFiles().isEmpty()) << qPrintable(parkedFiles().join(u' '));
    // The shown folder was shown again with the rows as they are now.
    ASSERT_GT(g_ItemArray.GetSize(), 0);
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        if (g_ItemArray.GetAt(i)->Item.ItemNo == a) {
            EXPECT_EQ(g_ItemArray.GetAt(i)->Item.ItemType, IT_ENCRYPTED_PICTURE);
        }
}

// The run starts at the album itself, so "AB" is included this time, and three pictures meet the
// wrong password where one box is expected.
TEST_F(FolderEncryptTest, AWrongPasswordIsToldOnceAndTheRightOneGivesThePicturesBackWithThumbnails)
{
    const qint32 t = addPicture(QString(), QStringLiteral("t"));
    const qint32 a = addPicture(QStringLiteral("A"), QStringLiteral("a"));
    const qint32 ab = addPicture(QStringLiteral("AB"), QStringLiteral("ab"));
    // The bytes before the first run, against which the decrypted file is compared at the end.
    const QByteArray before = testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("a")));
    show(QString());
    run(false, QStringLiteral("RIGHT"), true);
    ASSERT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    const QByteArray sealed = testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("a")));
    ASSERT_EQ(GetEncryptState(fileOf(QStringLiteral("AB"), QStringLiteral("ab"))), 1);

    m_messages.clear();
    run(true, QStringLiteral("WRONG"), true);
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(),
        QStringLiteral("パスワードが違っていて、暗号化が解除されないファイルがありました。"));
    EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("暗号化の解除"));
    // Compared with the encrypted bytes: a wrong password must not write anything into the file.
    EXPECT_EQ(testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("a"))), sealed);
    for (const qint32 no : {t, a, ab})
        EXPECT_EQ(row(no).ItemType, IT_ENCRYPTED_PICTURE) << no;

    m_messages.clear();
    run(true, QStringLiteral("RIGHT"), true);
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    // Decrypting gives back the very bytes, not merely a picture that looks the same.
    EXPECT_EQ(testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("a"))), before);
    for (const qint32 no : {t, a, ab}) {
        EXPECT_EQ(row(no).ItemType, IT_PICTURE) << no;
        EXPECT_EQ(row(no).ExtFlag & 1, 0u) << no;
        // Made again from the picture, also in folders not shown.
        EXPECT_TRUE(hasThumb(no)) << no;
    }
    EXPECT_TRUE(parkedFiles().isEmpty()) << qPrintable(parkedFiles().join(u' '));
}

TEST_F(FolderEncryptTest, ACancelLeavesTheFileByteForByteAndStopsTheRun)
{
    // Several blocks, so that the cipher's bar shows and asks about a cancel.
    const qint32 big = addPicture(QStringLiteral("A"), QStringLiteral("big"), 3 * kEncryptBlockSize);
    // Lies in the folder below, so it is left plain only if the cancel ends the whole run and not
    // just the current file.
    const qint32 later = addPicture(QStringLiteral("A/Sub"), QStringLiteral("later"));
    const QByteArray bigBytes = testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("big")));
    const QByteArray laterBytes
        = testsupport::ReadBytes(fileOf(QStringLiteral("A/Sub"), QStringLiteral("later")));
    show(QStringLiteral("A"));
    m_messages.clear();
    QTimer poll;
    // Works beside the timer of run(): that one waits for the password dialog, this one for a
    // visible progress window, whose cancel button it presses once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<CDlgProgress*>(w); dlg && dlg->isVisible())
                if (auto* cancel = dlg->GetDlgItem<QPushButton>(IDCANCEL)) {
                    cancel->click();
                    poll.stop();
                }
    });
    poll.start(0);

    run(false, QStringLiteral("SECRET"), true);
    // Stops the polling also when no progress window came up.
    poll.stop();

    // The cancel is told in one box, and the second picture brings none of its own.
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("暗号化処理を中止しました。"));
    EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("暗号化"));
    EXPECT_EQ(testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("big"))), bigBytes);
    EXPECT_EQ(row(big).ItemType, IT_PICTURE);
    EXPECT_EQ(testsupport::ReadBytes(fileOf(QStringLiteral("A/Sub"), QStringLiteral("later"))), laterBytes);
    EXPECT_EQ(row(later).ItemType, IT_PICTURE);
    EXPECT_TRUE(parkedFiles().isEmpty()) << qPrintable(parkedFiles().join(u' '));
}

// Three reasons for a picture to stay plain: the file may not be written, the row may not be
// written, and the volume lacks the space.
TEST_F(FolderEncryptTest, ARowThatCannotBeWrittenAReadOnlyFileAndTooLittleSpaceLeaveTheFilesAsTheyWere)
{
    const qint32 locked = addPicture(QStringLiteral("A"), QStringLiteral("locked"));
    const qint32 refused = addPicture(QStringLiteral("A"), QStringLiteral("refused"));
    ASSERT_TRUE(QFile::setPermissions(fileOf(QStringLiteral("A"), QStringLiteral("locked")),
        QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray lockedBytes
        = testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("locked")));
    const QByteArray refusedBytes
        = testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("refused")));
    show(QStringLiteral("A"));
    // Set after the pictures are in, and dropped again before the second run. It refuses each
    // update of an item row, so "refused" can be encrypted on disk but not recorded, and its file
    // must come back as it was.
    db().Execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    m_messages.clear();

    run(false, QStringLiteral("SECRET"), false);

    // The write-protected file is told by name and passed over; the run goes on to "refused",
    // whose failed row gives the second, general box.
    ASSERT_EQ(m_messages.count(), 2u);
    EXPECT_EQ(m_messages.messages()[0].text,
        QStringLiteral("ファイル locked.jpg 書き込み禁止になっていますので、暗号化できません。"));
    EXPECT_EQ(m_messages.messages()[0].caption, QStringLiteral("暗号化"));
    EXPECT_EQ(m_messages.messages()[1].text, QStringLiteral("暗号化処理中にエラーが発生しました"));
    EXPECT_EQ(testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("locked"))), lockedBytes);
    EXPECT_EQ(testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("refused"))), refusedBytes);
    EXPECT_EQ(row(locked).ItemType, IT_PICTURE);
    EXPECT_EQ(row(refused).ItemType, IT_PICTURE);
    EXPECT_TRUE(parkedFiles().isEmpty()) << qPrintable(parkedFiles().join(u' '));

    // Too little space on the file's volume: told with that volume, nothing changes.
    db().Execute(QStringLiteral("DROP TRIGGER refuse"));
    // Ten bytes are fewer than the picture needs. With the trigger gone, space is the only thing
    // left to stop "refused".
    m_volumes.free = 10;
    m_messages.clear();
    run(false, QStringLiteral("SECRET"), false);
    // "locked" is still write-protected and brings its box again, before the one about the space.
    ASSERT_EQ(m_messages.count(), 2u);
    // The text begins with the volume, which depends on the machine, so only its end is compared.
    EXPECT_TRUE(m_messages.lastText().endsWith(
        QStringLiteral(" ドライブの空き容量が十分でない為、暗号化処理を中止します。")))
        << qPrintable(m_messages.lastText());
    EXPECT_EQ(testsupport::ReadBytes(fileOf(QStringLiteral("A"), QStringLiteral("refused"))), refusedBytes);
    EXPECT_EQ(row(refused).ItemType, IT_PICTURE);
}

// A kept first version follows its picture: encrypted with the folder's
// password and decrypted with it again, never left in the clear.
TEST_F(FolderEncryptTest, TheKeptFirstVersionsFollowTheirPictures)
{
    const qint32 a = addPicture(QStringLiteral("A"), QStringLiteral("a"));
    const QString file = fileOf(QStringLiteral("A"), QStringLiteral("a"));
    // Serves for both comparisons at the end, since the kept version is stored from this unchanged
    // file.
    const QByteArray first = testsupport::ReadBytes(file);
    show(QStringLiteral("A"));
    ASSERT_TRUE(StoreFirstVersion(a, file, QStringLiteral("jpg"), false));
    QString kept;
    ASSERT_TRUE(FindOriginalFile(a, &kept));
    // The kept version must lie inside the test's album, or the checks below would be looking at
    // some other file.
    ASSERT_TRUE(kept.startsWith(m_album)) << qPrintable(kept);
    m_messages.clear();

    run(false, QStringLiteral("SECRET"), false);
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    EXPECT_EQ(GetEncryptState(file), 1);
    EXPECT_EQ(GetEncryptState(kept), 1);
    EXPECT_EQ(CheckEncryptPassword(kept, QStringLiteral("SECRET")), 0);
    // Hidden files are listed too, so a clear copy under a dotted name would be seen.
    const QStringList left
        = QDir(QFileInfo(kept).path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QFileInfo(kept).fileName()}) << "no clear copy beside it";

    run(true, QStringLiteral("SECRET"), false);
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    EXPECT_EQ(row(a).ItemType, IT_PICTURE);
    // The first version comes back with its picture in the same run, byte for byte.
    EXPECT_EQ(testsupport::ReadBytes(kept), first);
    EXPECT_EQ(testsupport::ReadBytes(file), first);
}

// Rows whose Title or Ext lead out of the folder name no file of it: both
// commands pass them over with a box naming each item, and the picture beside
// the album that their names lead to is left byte for byte, encrypted or not.
TEST_F(FolderEncryptTest, RowsWhoseNamesLeaveTheFolderAreToldByNameAndTouchNoFileOutsideTheAlbum)
{
    // Beside the album directory, not in it: the place the rows' names lead to.
    const QString victim = QFileInfo(m_album).absolutePath() + QStringLiteral("/outside.jpg");
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(qRgb(20, 160, 90));
    ASSERT_TRUE(img.save(victim, "JPEG", 90));
    const qint32 good = addPicture(QString(), QStringLiteral("good"));
    std::vector<qint32> hostile;
    // Taken by value because AddItem() fills in the number that is kept for the checks.
    for (ItemData item :
        testsupport::HostileItemRows(folderNo(QString()), QStringLiteral("outside"), QStringLiteral("jpg"),
            QStringLiteral("A"), QFileInfo(m_album).absolutePath() + QStringLiteral("/outside"))) {
        ASSERT_TRUE(db().AddItem(item));
        hostile.push_back(item.ItemNo);
    }
    show(QString());

    // The order matters: the decrypting pass needs "good" as the encrypting pass left it.
    for (const bool decrypt : {false, true}) {
        SCOPED_TRACE(decrypt ? "decrypt" : "encrypt");
        // Were it plain or under another password, decrypting would leave it alone anyway and the
        // check would prove nothing.
        if (decrypt) {
            // The file outside is encrypted with the same password now.
            const QString plain = victim + QStringLiteral(".plain");
            ASSERT_TRUE(QFile::rename(victim, plain));
            ASSERT_EQ(EncryptImageFile(plain, victim, QStringLiteral("SECRET"), false, false), 0);
            QFile::remove(plain);
        }
        // Made after the file has its state for this pass and before the run, so that only what
        // the run does counts as a change.
        const testsupport::Decoy decoy(victim);
        m_messages.clear();
        run(decrypt, QStringLiteral("SECRET"), false);

        // Not even written back as it was.
        EXPECT_EQ(decoy.Changes(), "");
        // The ordinary picture is still handled, so the rows passed over do not end the run.
        EXPECT_EQ(GetEncryptState(fileOf(QString(), QStringLiteral("good"))), decrypt ? 0 : 1);
        EXPECT_EQ(row(good).ItemType, decrypt ? IT_PICTURE : IT_ENCRYPTED_PICTURE);
        for (const qint32 no : hostile) {
            const ItemData item = row(no);
            EXPECT_EQ(item.ItemType, IT_PICTURE) << no;
            const QString text = UnsafeItemFileNameText(item);
            // The expected text comes from the program's own function, so it is checked separately
            // that it holds the item's number.
            EXPECT_TRUE(text.contains(QString::number(no))) << qPrintable(text);
            const auto& shown = m_messages.messages();
            // Looked for among all boxes, as their order is not part of the rule; the caption must
            // be that of the command being run.
            const bool told = std::any_of(shown.cbegin(), shown.cend(), [&](const auto& m) {
                return m.text == text
                    && m.caption == (decrypt ? QStringLiteral("暗号化の解除") : QStringLiteral("暗号化"));
            });
            EXPECT_TRUE(told) << no << " " << qPrintable(text);
        }
        // Nothing was left or made beside the album either.
        EXPECT_EQ(
            QDir(QFileInfo(m_album).absolutePath()).entryList({QStringLiteral("outside*")}, QDir::Files),
            QStringList{QStringLiteral("outside.jpg")});
    }
    // It lies outside the album's directory, so the test removes it itself.
    QFile::remove(victim);
}
