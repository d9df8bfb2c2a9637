// Mail and office-program detection against fake programs on a private PATH,
// and the comment edit of a displayed item against a scripted comment dialog.
#include "platform/dao/daorecordset.h"
#include "store/db/storedtext.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/officeapps.h"
#include "store/services/commentdialog.h"
#include "store/services/mainframe.h"
#include "store/system/userfolders.h"
#include "support/storefakes.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;

namespace {

// Runs the test with PATH set to a fresh folder (and no install locations).
class OfficeDetectionTest : public ::testing::Test
{
protected:
    // Cuts the detection off from the machine it runs on: PATH leads to an empty folder and one
    // that does not exist, and the list of install locations is empty. A program found later is
    // therefore one the test put there.
    void SetUp() override
    {
        m_savedPath = qgetenv("PATH");
        m_bin = testsupport::MakeTempDir(QStringLiteral("bin"));
        qputenv("PATH", QFile::encodeName(m_bin + QStringLiteral(":/nonexistent")));
        SetOfficeInstallLocationsForTests({});
    }
    void TearDown() override
    {
        // Both settings are process-wide, so they are put back for the tests that follow.
        qputenv("PATH", m_savedPath);
        SetOfficeInstallLocationsForTests(DefaultOfficeInstallLocations());
    }
    QString fakeProgram(const QString& dir, const QString& name, bool executable)
    {
        const QString path = dir + u'/' + name;
        EXPECT_TRUE(testsupport::WriteBytes(path, "#!/bin/sh\nexit 0\n"));
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            p |= QFile::ExeOwner;
        // Sets the whole permission set after writing, so a file made with executable false is
        // present but cannot be run. Calling it again for the same name turns that file into a
        // runnable one.
        QFile::setPermissions(path, p);
        return path;
    }

    QByteArray m_savedPath;
    QString m_bin;
};

TEST_F(OfficeDetectionTest, MailNeedsARunnableXdgEmail)
{
    const QString missing = QStringLiteral(
        "メールプログラムに受け渡す xdg-email が見つかりません。\nxdg-utils をインストールして下さい。");
    const QString disabled = QStringLiteral(
        "メールプログラムに受け渡す xdg-email を実行できません。\nxdg-email に実行の権限を与えて下さい。");
    {
        // A recorder for each step, so that its count starts at zero and covers a single call.
        MessageRecorder boxes;
        EXPECT_FALSE(CheckMapiAvailable());
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.lastText(), missing);
        EXPECT_EQ(boxes.lastCaption(), AppTitle());
    }
    // The file now exists but may not be run, which has to give the advice about permissions and
    // not the one about installing.
    fakeProgram(m_bin, QStringLiteral("xdg-email"), false);
    {
        MessageRecorder boxes;
        EXPECT_FALSE(CheckMapiAvailable());
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.lastText(), disabled);
    }
    fakeProgram(m_bin, QStringLiteral("xdg-email"), true);
    {
        MessageRecorder boxes;
        EXPECT_TRUE(CheckMapiAvailable());
        // Success is silent; the two failures above showed exactly one message.
        EXPECT_EQ(boxes.count(), 0u);
    }
}

TEST_F(OfficeDetectionTest, TheOfficeProgramIsFoundOnPathOrWhereItIsUsuallyInstalled)
{
    // Neither PATH nor the install locations hold anything yet, so the result is an empty string.
    EXPECT_EQ(FindWordExecutable(), QString());
    EXPECT_EQ(FindExcelExecutable(), QString());

    // A file that may not be run does not count, on PATH or elsewhere.
    fakeProgram(m_bin, QStringLiteral("soffice"), false);
    const QString installed = testsupport::MakeTempDir(QStringLiteral("opt"));
    const QString notRunnable = fakeProgram(installed, QStringLiteral("libreoffice"), false);
    const QString runnable = fakeProgram(installed, QStringLiteral("soffice"), true);
    // Tried in order: a path that does not exist, a file without the right to run, a folder, and
    // then the real candidate. The first three must be passed over, as must the soffice on PATH
    // that cannot be run.
    SetOfficeInstallLocationsForTests(
        {installed + QStringLiteral("/missing"), notRunnable, installed, runnable});
    EXPECT_EQ(FindWordExecutable(), runnable);

    // Now both places have a runnable soffice, and the one on PATH wins over the installed one.
    const QString onPath = fakeProgram(m_bin, QStringLiteral("soffice"), true);
    // Word and Excel documents go to the same program. OFFICE_JXW has no counterpart, and numbers
    // that are no known kind, such as 4 and 0, give an empty string as well.
    const struct {
        int kind;
        QString expected;
    } cases[] = {
        {OFFICE_WORD, onPath},
        {OFFICE_EXCEL, onPath},
        {OFFICE_JXW, QString()},
        {4, QString()},
        {0, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindOfficeAppExecutable(c.kind), c.expected) << c.kind;
    EXPECT_EQ(FindExcelExecutable(), onPath);
    EXPECT_EQ(FindJxwExecutable(), QString());
}

// ---- comment editing ----

QByteArray pngOf(int w, int h)
{
    // The caller chooses the size, so an unusual one such as 21 x 13 shows that the preview really
    // comes from the stored thumbnail.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Sets up an album with one folder row and replaces both the main frame and the comment dialog.
// Rows are written with plain SQL, so the stored state the tests begin with does not depend on the
// functions that add items.
class EditCommentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = {g_ProgramDir, g_UserDataDir};
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_frame.settings = MainFrameSettings();
        // By default there is no main view, so most tests also show that the edit works without
        // one; the test about repainting turns it on.
        m_frame.withView = false;
        m_seams.emplace(SeamSet().set<IMainFrame>(&m_frame).set<ICommentDialog>(&m_dialog));
        DesktopEntry e;
        e.Path = testsupport::MakeTempDir(QStringLiteral("album")) + QStringLiteral("/QF_desktop.mdb");
        e.LocalDBName = QStringLiteral("Local001.mdb");
        g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e);
        ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
        CdbDatabase& db = g_DesktopManager.m_db;
        db.Execute(QStringLiteral("INSERT INTO FolderMST (Path, Desktop) VALUES ('', 1)"));
        m_folderNo = lastNumber("FolderNo", "FolderMST");
    }
    void TearDown() override
    {
        // The album is closed while the fakes are still in place, and the folder variables are
        // restored last.
        g_DesktopManager.CloseDesktop(NK_NONE);
        g_DesktopManager.FreeDesktopEntries();
        m_seams.reset();
        g_ProgramDir = m_saved[0];
        g_UserDataDir = m_saved[1];
    }

    // Gives the number of the newest row by taking the highest one, so call it right after the
    // insert into that table. Table and column names cannot be bound as parameters, hence the text
    // substitution; it is meant for fixed names.
    qint32 lastNumber(const char* column, const char* table)
    {
        CDaoRecordset rs(&g_DesktopManager.m_db);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT max(%1) FROM %2").arg(QLatin1String(column), QLatin1String(table)));
        return rs.GetFieldValue(0).ToLong();
    }

    // An item with a thumbnail, shown as entry 0 of the item list.
    ItemData showItem(const QString& comment, quint32 extFlag = 0, qint32 folderNo = -1)
    {
        CdbDatabase& db = g_DesktopManager.m_db;
        ItemData item;
        // A negative number stands for the album's root folder made in SetUp.
        item.FolderNo = folderNo < 0 ? m_folderNo : folderNo;
        // The apostrophe checks that a title with a quote passes through storage and dialog
        // unharmed.
        item.Title = QStringLiteral("旅行's");
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.Comment = comment;
        item.ExtFlag = extFlag;
        // Title and comment are stored in encoded form, so storedComment has to decode what it
        // reads. The flags are widened to 64 bits because an unsigned 32-bit value may not fit a
        // signed one.
        db.Execute(QStringLiteral("INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType, Comment, ExtFlag) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
            {COleVariant(item.FolderNo), COleVariant(EncodeDbText(item.Title)), COleVariant(item.Ext),
                COleVariant(item.ItemType), COleVariant(EncodeDbText(comment)),
                COleVariant(qint64(extFlag))});
        // Needed before the thumbnail is inserted, as its row refers to the item by this number.
        item.ItemNo = lastNumber("ItemNo", "ItemMST");
        db.Execute(
            QStringLiteral("INSERT INTO ThumbMST (ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, ThumbData) "
                           "VALUES (?, 45000.5, 21, 13, ?)"),
            {COleVariant(item.ItemNo), COleVariant(pngOf(21, 13))});
        auto entry = std::make_unique<ItemEntry>();
        entry->Item = item;
        // Leaves the list with this one entry, whatever an earlier call or test put there.
        g_ItemArray.RemoveAll();
        g_ItemArray.SetAtGrow(0, std::move(entry));
        return item;
    }

    QString storedComment(qint32 itemNo)
    {
        CDaoRecordset rs(&g_DesktopManager.m_db);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT Comment FROM ItemMST WHERE ItemNo = ?"),
            {COleVariant(itemNo)});
        return DecodeDbText(rs.GetFieldValue(0).ToString());
    }

    testsupport::FakeMainFrame m_frame;
    testsupport::FakeCommentDialog m_dialog;
    // Declared after both fakes and so destroyed before them.
    std::optional<ScopedSeams> m_seams;
    QStringList m_saved;
    qint32 m_folderNo = 0;
};

TEST_F(EditCommentTest, AChangedCommentIsStoredAndShown)
{
    MessageRecorder boxes;
    const ItemData item = showItem(QStringLiteral("古い"));
    // Quotes and a bar are characters that could break a statement put together as text or a
    // stored format, so the comment must come back unchanged.
    m_dialog.newComment = QStringLiteral("新しい 'コメント' | です");
    // The value 2 reports a changed comment. The row and the list entry are then checked
    // separately, since both have to follow.
    EXPECT_EQ(EditItemComment(0), 2);
    EXPECT_EQ(storedComment(item.ItemNo), m_dialog.newComment);
    EXPECT_EQ(g_ItemArray.GetAt(0)->Item.Comment, m_dialog.newComment);

    ASSERT_EQ(m_dialog.shown.size(), 1);
    const CommentDialogData& shown = m_dialog.shown[0];
    EXPECT_EQ(shown.ItemNo, item.ItemNo);
    // The dialog is given the text from before the edit.
    EXPECT_EQ(shown.Comment, QStringLiteral("古い"));
    EXPECT_EQ(shown.Title, QStringLiteral("旅行's"));
    EXPECT_EQ(shown.Preview.size(), QSize(21, 13));
    EXPECT_EQ(boxes.count(), 0u);

    // The same text confirmed again: stored, but nothing changed.
    EXPECT_EQ(EditItemComment(0), 0);
    EXPECT_EQ(storedComment(item.ItemNo), m_dialog.newComment);
}

TEST_F(EditCommentTest, CancelAndTheSettingsOfTheDialog)
{
    // With mode 1 the title in the dialog carries the extension, "旅行's.jpg"; with the default
    // settings of the test above it is just "旅行's".
    m_frame.settings.KankyoShowExtMode = 1;
    const ItemData item = showItem(QStringLiteral("元"), 0x1);
    m_dialog.answer = IDCANCEL;
    m_dialog.newComment = QStringLiteral("捨てる");
    EXPECT_EQ(EditItemComment(0), 0);
    EXPECT_EQ(storedComment(item.ItemNo), QStringLiteral("元"));
    EXPECT_EQ(g_ItemArray.GetAt(0)->Item.Comment, QStringLiteral("元"));
    ASSERT_EQ(m_dialog.shown.size(), 1);
    EXPECT_EQ(m_dialog.shown[0].Title, QStringLiteral("旅行's.jpg"));
    EXPECT_TRUE(m_dialog.shown[0].Preview.isNull()); // an encrypted item shows no picture

    // No such entry, or no album to resolve the folder in: no dialog at all.
    EXPECT_EQ(EditItemComment(5), 0);
    EXPECT_EQ(EditItemComment(-1), 0);
    g_DesktopManager.CloseDesktop(NK_NONE);
    // Set again after closing the album, so that index 0 surely has an entry and the closed album
    // is what stops the edit.
    auto entry = std::make_unique<ItemEntry>();
    entry->Item = item;
    g_ItemArray.SetAtGrow(0, std::move(entry));
    MessageRecorder boxes;
    EXPECT_EQ(EditItemComment(0), 0);
    // Still the one dialog from the cancelled edit at the top.
    EXPECT_EQ(m_dialog.shown.size(), 1);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(EditCommentTest, AFailedUpdateIsReportedAndNotShownAsSaved)
{
    const ItemData item = showItem(QStringLiteral("元"));
    m_dialog.newComment = QStringLiteral("新");
    // The item disappears while the dialog is open.
    m_dialog.whileOpen = [&] {
        g_DesktopManager.m_db.Execute(
            QStringLiteral("DELETE FROM ItemMST WHERE ItemNo = ?"), {COleVariant(item.ItemNo)});
    };
    MessageRecorder boxes;
    EXPECT_EQ(EditItemComment(0), 0);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("コメントを保存できませんでした。\n")));
    // The message names the item number, so the user can tell which item was affected.
    EXPECT_TRUE(boxes.lastText().contains(QString::number(item.ItemNo)));
    EXPECT_EQ(g_ItemArray.GetAt(0)->Item.Comment, QStringLiteral("元"));

    // The list was read again while the dialog was open: the new list is left
    // alone, whatever it holds.
    const ItemData edited = showItem(QStringLiteral("別"));
    m_dialog.whileOpen = [] { g_ItemArray.RemoveAll(); };
    boxes.clear();
    // The comment is saved by item number, so it reaches the row and 2 is returned even though the
    // list is now empty.
    EXPECT_EQ(EditItemComment(0), 2);
    EXPECT_EQ(g_ItemArray.GetSize(), 0);
    EXPECT_EQ(storedComment(edited.ItemNo), QStringLiteral("新"));
    m_dialog.whileOpen = [&] {
        auto other = std::make_unique<ItemEntry>();
        // The offset keeps this number apart from the edited item, which showItem adds only after
        // this function is set up.
        other->Item.ItemNo = edited.ItemNo + 100;
        other->Item.Comment = QStringLiteral("他");
        g_ItemArray.SetAtGrow(0, std::move(other));
    };
    showItem(QStringLiteral("別"));
    EXPECT_EQ(EditItemComment(0), 2);
    // The save succeeded, but the entry now at index 0 is another item and keeps its own comment.
    EXPECT_EQ(g_ItemArray.GetAt(0)->Item.Comment, QStringLiteral("他"));
}

TEST_F(EditCommentTest, TheMainViewIsToldWhichShownEntryChanged)
{
    // Read when the edit asks the frame for its view, so it has to be set before the first call.
    m_frame.withView = true;
    const ItemData item = showItem(QStringLiteral("古い"));
    m_dialog.answer = IDCANCEL;
    EXPECT_EQ(EditItemComment(0), 0);
    EXPECT_TRUE(m_frame.view.changed.isEmpty());

    m_dialog.answer = IDOK;
    m_dialog.newComment = QStringLiteral("新しい");
    EXPECT_EQ(EditItemComment(0), 2);
    // One notification, with the item number and not the list index; the cancelled edit before it
    // added none.
    EXPECT_EQ(m_frame.view.changed, QList<qint32>{item.ItemNo});
    EXPECT_TRUE(m_frame.view.redisplayed.isEmpty()) << "one cell, not the folder";

    // A failed update leaves the entry as it was: nothing to repaint.
    m_frame.view.changed.clear();
    MessageRecorder boxes;
    m_dialog.newComment = QStringLiteral("失敗");
    // Deletes the row while the dialog is open, which makes the update fail after the user has
    // confirmed.
    m_dialog.whileOpen = [&] {
        g_DesktopManager.m_db.Execute(
            QStringLiteral("DELETE FROM ItemMST WHERE ItemNo = ?"), {COleVariant(item.ItemNo)});
    };
    EXPECT_EQ(EditItemComment(0), 0);
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(m_frame.view.changed.isEmpty());
}

TEST_F(EditCommentTest, AFolderThatCannotBeResolvedStopsTheEdit)
{
    // The path leads out of the album folder, so no file path can be formed for an item in it.
    g_DesktopManager.m_db.Execute(
        QStringLiteral("INSERT INTO FolderMST (Path, Desktop) VALUES ('../elsewhere', 0)"));
    // The folder number is worked out before showItem runs, while the row above is still the
    // newest.
    showItem(QStringLiteral("元"), 0, lastNumber("FolderNo", "FolderMST"));
    MessageRecorder boxes;
    EXPECT_EQ(EditItemComment(0), 0);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("ファイルのパスが確認できません。"));
    // The path is checked before the dialog opens, so the user does not type a comment that could
    // not be saved.
    EXPECT_TRUE(m_dialog.shown.isEmpty());
}

} // namespace
