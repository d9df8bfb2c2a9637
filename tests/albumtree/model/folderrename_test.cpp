// Renaming a folder in place: the name cleaned and checked, the folder renamed
// on disk without replacing anything, its rows and those below it rebased
// together, and the folder put back when its rows cannot follow.
#include "albumtree/treecommandstest.h"
#include "store/system/systeminfo.h"

namespace {

class FolderRenameTest : public TreeCommandsTest
{
protected:
    // Edits the node's name to the text and ends the edit with Enter.
    void renameTo(const QString& sub, const QString& text)
    {
        ASSERT_TRUE(m_tree->LabelEdit().EditLabel(node(sub))) << qPrintable(sub);
        edit()->setText(text);
        key(Qt::Key_Return);
    }
    bool isDir(const QString& sub) const { return QFileInfo(m_album + u'/' + sub).isDir(); }
};

} // namespace

TEST_F(FolderRenameTest, TheFolderItsRowsAndThoseBelowItFollowTheCleanedName)
{
    select(QStringLiteral("Trip"));
    m_tree->ExpandNode(node(QStringLiteral("Trip")));
    const FolderData trip = row(QStringLiteral("Trip")), day1 = row(QStringLiteral("Trip/Day1")),
                     day2 = row(QStringLiteral("Trip/Day2")), lower = row(QStringLiteral("trip"));
    ASSERT_GE(day2.FolderNo, 0);
    const qint32 inDay1 = addItem(
        QStringLiteral("Trip/Day1"), QStringLiteral("IMG_0001"), QStringLiteral("JPG"), QDate(2005, 3, 7));
    const qint32 inLower = addItem(
        QStringLiteral("trip"), QStringLiteral("IMG_0002"), QStringLiteral("JPG"), QDate(2005, 3, 7));

    renameTo(QStringLiteral("Trip"), QStringLiteral("  ..abc.. "));
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    EXPECT_FALSE(isDir(QStringLiteral("Trip")));
    EXPECT_TRUE(isDir(QStringLiteral("abc/Day1")));
    EXPECT_TRUE(isDir(QStringLiteral("abc/Day2")));
    EXPECT_TRUE(QFileInfo::exists(m_album + QStringLiteral("/abc/Day1/IMG_0001.JPG")));
    // The same rows under their new paths; "trip" is another folder.
    EXPECT_EQ(row(QStringLiteral("abc")).FolderNo, trip.FolderNo);
    EXPECT_EQ(row(QStringLiteral("abc/Day1")).FolderNo, day1.FolderNo);
    EXPECT_EQ(row(QStringLiteral("abc/Day2")).FolderNo, day2.FolderNo);
    EXPECT_EQ(row(QStringLiteral("Trip")).FolderNo, -1);
    EXPECT_EQ(row(QStringLiteral("Trip/Day1")).FolderNo, -1);
    EXPECT_EQ(row(QStringLiteral("trip")).FolderNo, lower.FolderNo);
    EXPECT_TRUE(isDir(QStringLiteral("trip")));
    EXPECT_EQ(item(inDay1).FolderNo, day1.FolderNo);
    EXPECT_EQ(item(inLower).FolderNo, lower.FolderNo);
    // The node takes the name and its sorted place, children and selection kept;
    // the shown folder is the renamed one.
    EXPECT_EQ(texts(node(QString())), QStringList({QStringLiteral("abc"), QStringLiteral("trip")}));
    EXPECT_EQ(
        texts(node(QStringLiteral("abc"))), QStringList({QStringLiteral("Day1"), QStringLiteral("Day2")}));
    EXPECT_EQ(m_tree->currentItem(), node(QStringLiteral("abc")));
    EXPECT_EQ(selection().Path, QStringLiteral("abc"));
    ResolvedNode resolved;
    ASSERT_EQ(m_tree->ResolveNode(m_tree->HandleOf(node(QStringLiteral("abc/Day2"))), &resolved), 0);
    EXPECT_EQ(resolved.SubPath, QStringLiteral("abc/Day2"));

    // The same name again changes nothing and says nothing.
    renameTo(QStringLiteral("abc"), QStringLiteral("abc"));
    EXPECT_EQ(m_messages.count(), 0u);
    EXPECT_EQ(edit(), nullptr);
}

TEST_F(FolderRenameTest, ARefusedNameReopensTheEditWithTheOldName)
{
    select(QStringLiteral("Trip"));
    ASSERT_TRUE(testsupport::WriteBytes(m_album + QStringLiteral("/notes"), "x"));
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {" ... ", "フォルダ名を入力して下さい。"},
        {"　", "フォルダ名を入力して下さい。"},
        {"a:b", "フォルダ名には次の文字は使えません。\n\t\"\\/:<>*?|"},
        {"x/y", "フォルダ名には次の文字は使えません。\n\t\"\\/:<>*?|"},
        // Names differ by case here: "trip" is another, existing folder.
        {"trip", "指定された名前のフォルダがすでに存在します。別の名前を指定してください。"},
        {"notes", "指定された名前のファイルがすでに存在します。別の名前を指定してください。"},
        {"<long>", "フォルダ名が長すぎます。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        m_messages.clear();
        const QString typed
            = qstrcmp(c.typed, "<long>") == 0 ? QString(300, u'n') : QString::fromUtf8(c.typed);
        renameTo(QStringLiteral("Trip"), typed);
        ASSERT_EQ(m_messages.count(), 1u);
        EXPECT_EQ(m_messages.lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("名前の変更"));
        EXPECT_EQ(m_messages.messages().back().type, unsigned(MB_OK | MB_ICONHAND));
        // The edit is open again on the same node, its old name all selected.
        ASSERT_NE(edit(), nullptr);
        EXPECT_EQ(edit()->text(), QStringLiteral("Trip"));
        EXPECT_EQ(edit()->selectedText(), QStringLiteral("Trip"));
        key(Qt::Key_Escape);
        EXPECT_TRUE(isDir(QStringLiteral("Trip/Day1")));
        EXPECT_TRUE(isDir(QStringLiteral("trip")));
        EXPECT_GE(row(QStringLiteral("Trip")).FolderNo, 0);
    }
}

TEST_F(FolderRenameTest, AFolderWhoseRowsCannotFollowGoesBackToItsName)
{
    select(QStringLiteral("Trip"));
    m_tree->ExpandNode(node(QStringLiteral("Trip")));
    const FolderData day1 = row(QStringLiteral("Trip/Day1"));
    const QString failure = QStringLiteral("名前の変更に失敗しました。\nデータベースにアクセスできません。");

    // A row that refuses to be written: nothing of the rebase stays.
    db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON FolderMST WHEN NEW.Path LIKE '%Day2' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    renameTo(QStringLiteral("Trip"), QStringLiteral("Journey"));
    EXPECT_EQ(m_messages.lastText(), failure);
    EXPECT_TRUE(isDir(QStringLiteral("Trip/Day1")));
    EXPECT_FALSE(isDir(QStringLiteral("Journey")));
    EXPECT_EQ(row(QStringLiteral("Trip/Day1")).FolderNo, day1.FolderNo);
    EXPECT_EQ(row(QStringLiteral("Journey/Day1")).FolderNo, -1);
    EXPECT_EQ(node(QStringLiteral("Trip"))->text(0), QStringLiteral("Trip"));
    db().Execute(QStringLiteral("DROP TRIGGER refuse"));

    // An album database that cannot be opened: another holds it.
    g_DesktopManager.CloseDesktop(NK_LOCAL_ALBUM);
    CdbDatabase holder;
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, m_albumNo);
    ASSERT_TRUE(
        holder.OpenDatabase(GetComputerUserName(), LocalDBPath(entry->LocalDBName), entry->Path, false));
    m_messages.clear();
    renameTo(QStringLiteral("Trip"), QStringLiteral("Journey"));
    EXPECT_EQ(m_messages.lastText(), failure);
    EXPECT_TRUE(isDir(QStringLiteral("Trip/Day1")));
    EXPECT_FALSE(isDir(QStringLiteral("Journey")));
    EXPECT_EQ(node(QStringLiteral("Trip"))->text(0), QStringLiteral("Trip"));
    (void)holder.CloseDatabase();
}
