// The album property dialog: its size texts, its album, folder and CD/DVD
// forms, and the tree's properties command over a real album through the
// folder information and the dialog's host.
#include "albumtree/dialogs/dlgalbumproperty.h"
#include "albumtree/dialogs/folderinfohost.h"
#include "albumtree/model/treeregistrations.h"
#include "albumtree/treeviewtest.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopdbaccess.h"
#include "support/pipelinefakes.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TEST(AlbumPropertyTexts, ThousandsAndSizes)
{
    struct Case {
        qint64 value;
        const char* thousands;
        const char* size;
    };
    // The unit follows from the byte count and not from the rounded figure. 1048575 / 1024 is
    // 1023.999, which rounds to 1024.00 yet stays in KB, and one byte more gives 1.00 MB.
    // 5000000000 / 1073741824 is 4.657, shown as 4.66. Negative values stay in bytes whatever
    // their size. The smallest qint64 is in the table because its positive counterpart does not
    // fit in a qint64, so grouping by plain negation would overflow.
    const Case cases[] = {
        {0, "0", "0 バイト"},
        {123, "123", "123 バイト"},
        {1023, "1,023", "1,023 バイト"},
        {1024, "1,024", "1.00 KB (1,024 バイト)"},
        {1536, "1,536", "1.50 KB (1,536 バイト)"},
        {1048575, "1,048,575", "1024.00 KB (1,048,575 バイト)"},
        {1048576, "1,048,576", "1.00 MB (1,048,576 バイト)"},
        {1234567, "1,234,567", "1.18 MB (1,234,567 バイト)"},
        {1073741824, "1,073,741,824", "1.00 GB (1,073,741,824 バイト)"},
        {5000000000LL, "5,000,000,000", "4.66 GB (5,000,000,000 バイト)"},
        {-1234, "-1,234", "-1,234 バイト"},
        {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808",
            "-9,223,372,036,854,775,808 バイト"},
    };
    // The literals are decoded as UTF-8 because the size texts hold Japanese. The streamed value
    // names the row that failed.
    for (const Case& c : cases) {
        EXPECT_EQ(FormatThousands(c.value), QString::fromUtf8(c.thousands)) << c.value;
        EXPECT_EQ(FormatAlbumSize(c.value), QString::fromUtf8(c.size)) << c.value;
    }
}

namespace {

// Holds one dialog that is filled through its public fields and then built by OnInitDialog without
// ever being shown. A test that needs its own path sets it on m_dlg before calling fill.
class DlgAlbumPropertyTest : public AlbumTreeTest
{
protected:
    QString text(int id) const
    {
        if (auto* label = m_dlg.GetDlgItem<QLabel>(id))
            return label->text();
        if (auto* edit = m_dlg.GetDlgItem<QLineEdit>(id))
            return edit->text();
        return QStringLiteral("<none>");
    }
    QPushButton* button(int id) const { return m_dlg.GetDlgItem<QPushButton>(id); }
    // Sets the figures and builds the dialog from them. The sizes lie at unit borders so that each
    // shown text has one exact expected form: 1 GB of data, a 1024 byte database and 1023 bytes of
    // originals.
    void fill(int nodeKind, int mode)
    {
        // A path set by the test beforehand is kept; the card's path is only the default.
        if (m_dlg.m_strAlbumPath.isEmpty())
            m_dlg.m_strAlbumPath = QStringLiteral("/media/card");
        m_dlg.m_nNodeKind = nodeKind;
        m_dlg.m_nMode = mode;
        m_dlg.m_nFolderCount = 2;
        m_dlg.m_nDataSize = 1073741824;
        m_dlg.m_nItemCount = 14;
        m_dlg.m_nDBSize = 1024;
        m_dlg.m_nOriginalSize = 1023;
        // The fields must be complete here, since the tests read the texts right after this call.
        // A failed assertion leaves this helper only; the calling test goes on.
        ASSERT_TRUE(m_dlg.OnInitDialog());
    }
    CDlgAlbumProperty m_dlg;
};

} // namespace

// An album shows its complete set of figures, including the three that a folder leaves out.
TEST_F(DlgAlbumPropertyTest, AnAlbumsProperties)
{
    fill(NK_REMOVABLE_ALBUM, 0);
    EXPECT_EQ(m_dlg.windowTitle(), QStringLiteral("アルバムのプロパティ"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_MESSAGE), QStringLiteral("アルバムの情報は以下の通りです。"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_PLACE), QStringLiteral("/media/card"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_DATA_SIZE), QStringLiteral("1.00 GB (1,073,741,824 バイト)"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_DB_SIZE), QStringLiteral("1.00 KB (1,024 バイト)"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_TOTAL_LABEL), QStringLiteral("合計サイズ："));
    // The total is data plus database: 1073741824 + 1024 = 1073742848. The kilobyte disappears in
    // the rounded 1.00 GB and shows up only in the exact count.
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_TOTAL_SIZE), QStringLiteral("1.00 GB (1,073,742,848 バイト)"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_ORIGINAL_SIZE), QStringLiteral("1,023 バイト"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_ITEM_COUNT), QStringLiteral("14個"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_FOLDER_COUNT), QStringLiteral("2個"));
    // isHidden is asked, not isVisible: the dialog is never shown, so isVisible would be false for
    // each control and prove nothing.
    EXPECT_TRUE(button(IDOK)->isHidden());
    EXPECT_EQ(button(IDCANCEL)->text(), QStringLiteral("閉じる"));
    EXPECT_TRUE(m_dlg.GetDlgItem(CDlgAlbumProperty::IDC_CD_NOTE)->isHidden());
}

// Uses the same figures as the album test, so that the differences in the texts come from the node
// kind alone.
TEST_F(DlgAlbumPropertyTest, AFolderLeavesTheAlbumsFiguresOut)
{
    // Must come before fill, which would otherwise put in the card's path. g_MyDocumentsDir ends
    // with a slash, so the folder name is appended directly.
    m_dlg.m_strAlbumPath = g_MyDocumentsDir + QStringLiteral("Photos/Trip");
    fill(NK_LOCAL_FOLDER, 0);
    EXPECT_EQ(m_dlg.windowTitle(), QStringLiteral("フォルダのプロパティ"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_MESSAGE), QStringLiteral("フォルダの情報は以下の通りです。"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_PLACE), QStringLiteral("マイ ドキュメント/Photos/Trip"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_DATA_SIZE), QStringLiteral("1.00 GB (1,073,741,824 バイト)"));
    // fill has set 1024 and 1023 for the database and the originals, so the dash shows that the
    // kind decides, not a figure of zero.
    for (int id : {CDlgAlbumProperty::IDC_DB_SIZE, CDlgAlbumProperty::IDC_TOTAL_SIZE,
             CDlgAlbumProperty::IDC_ORIGINAL_SIZE})
        EXPECT_EQ(text(id), QStringLiteral("―")) << id;
}

// The documents folder's own path is replaced by its display name, and the rest of the path
// follows unchanged.
TEST_F(DlgAlbumPropertyTest, TheDocumentsFolderIsNamedInThePlace)
{
    m_dlg.m_strAlbumPath = g_MyDocumentsDir + QStringLiteral("Photos");
    fill(NK_LOCAL_ALBUM, 0);
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_PLACE), QStringLiteral("マイ ドキュメント/Photos"));
    // Only whole folder names count.
    CDlgAlbumProperty other;
    // Dropping the final slash and adding "2" makes a neighbour whose name merely begins like the
    // documents folder, as in "Docs2" beside "Docs". Its path must be shown in full.
    other.m_strAlbumPath = g_MyDocumentsDir.chopped(1) + QStringLiteral("2/Photos");
    other.OnInitDialog();
    EXPECT_EQ(other.GetDlgItem<QLineEdit>(CDlgAlbumProperty::IDC_PLACE)->text(), other.m_strAlbumPath);
}

// Mode 1 turns the same dialog into a question before the disc output. The title stays that of an
// album, while the message, the label of the total and the buttons change and the note appears.
TEST_F(DlgAlbumPropertyTest, TheCdDvdConfirmation)
{
    fill(NK_LOCAL_ALBUM, 1);
    EXPECT_EQ(m_dlg.windowTitle(), QStringLiteral("アルバムのプロパティ"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_MESSAGE), QStringLiteral("CD/DVD出力情報は以下の通りです。"));
    EXPECT_EQ(text(CDlgAlbumProperty::IDC_TOTAL_LABEL), QStringLiteral("CD/DVD出力サイズ："));
    EXPECT_FALSE(button(IDOK)->isHidden());
    EXPECT_EQ(button(IDOK)->text(), QStringLiteral("CD/DVD出力"));
    EXPECT_EQ(button(IDCANCEL)->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    auto* note = m_dlg.GetDlgItem<QLabel>(CDlgAlbumProperty::IDC_CD_NOTE);
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(),
        QStringLiteral("※リムーバブルアルバムCD/DVD作成は分割出力できません。\n"
                       "　出力サイズを確認してからCD/DVDに出力してください。"));
    EXPECT_EQ(note->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

// ---- the tree's command ----

namespace {

// Builds a real album on disk, with database rows and files of known size, so that the figures
// come from the actual collection and not from values set by hand.
class AlbumPropertiesCommandTest : public TreeViewTest
{
protected:
    void SetUp() override
    {
        TreeViewTest::SetUp();
        m_dir = g_MyDocumentsDir + QStringLiteral("Photos");
        m_no = addLocalAlbum(m_dir);
        // A connection of the test's own writes the rows before the tree knows the album. It is
        // closed again before buildFromProfile.
        CDesktopDBAccess access;
        ASSERT_EQ(access.Open(NK_LOCAL_ALBUM, m_no), 0);
        CdbDatabase* db = access.GetDatabase();
        FolderData root;
        root.Desktop = true;
        root.Kind = NK_LOCAL_ALBUM;
        root.DesktopNo = m_no;
        // The root's row goes in ahead of the folders. It is part of the database but does not
        // count as a folder in the figures tested below.
        ASSERT_FALSE(g_DesktopManager.LookupFolder(db, root, false));
        // One file in each folder: just under a kilobyte, one kilobyte, and a
        // gigabyte (sparse, so that it takes no room).
        const struct {
            const char* folder;
            qint64 size;
        } files[] = {{"k1023", 1023}, {"k1024", 1024}, {"g1", 1073741824}};
        for (const auto& f : files) {
            FolderData row;
            row.Path = QString::fromLatin1(f.folder);
            row.Kind = NK_LOCAL_FOLDER;
            row.DesktopNo = m_no;
            // After this call row.FolderNo holds the folder's number, which ties the item below to
            // its folder. The order of lookup and AddItem therefore matters.
            ASSERT_FALSE(g_DesktopManager.LookupFolder(db, row, false));
            QDir().mkpath(m_dir + u'/' + row.Path);
            QFile file(m_dir + u'/' + row.Path + QStringLiteral("/pic.jpg"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(f.size));
            ItemData item;
            item.Title = QStringLiteral("pic");
            item.Ext = QStringLiteral("jpg");
            item.FolderNo = row.FolderNo;
            ASSERT_TRUE(db->AddItem(item));
        }
        access.Close();
        buildFromProfile();
        m_album = top(0)->child(0);
        // The tests look for the folder nodes among the album's children, so the album is expanded
        // first.
        m_tree->ExpandNode(m_album);
    }

    // The dialog's texts by control id, read while it runs and closed.
    QMap<int, QString> runProperties(QTreeWidgetItem* node)
    {
        QMap<int, QString> seen;
        // Registered before the command, because OnAlbumProperties does not return until the
        // dialog has closed. The capture by reference is fine for the same reason: seen is filled
        // while this function is still running.
        testsupport::WhenModal("CDlgAlbumProperty", [&seen](QWidget* w) {
            auto* dlg = static_cast<CDlgAlbumProperty*>(w);
            for (int id : {CDlgAlbumProperty::IDC_DATA_SIZE, CDlgAlbumProperty::IDC_DB_SIZE,
                     CDlgAlbumProperty::IDC_TOTAL_SIZE, CDlgAlbumProperty::IDC_ORIGINAL_SIZE,
                     CDlgAlbumProperty::IDC_ITEM_COUNT, CDlgAlbumProperty::IDC_FOLDER_COUNT})
                seen[id] = dlg->GetDlgItem<QLabel>(id)->text();
            seen[CDlgAlbumProperty::IDC_PLACE]
                = dlg->GetDlgItem<QLineEdit>(CDlgAlbumProperty::IDC_PLACE)->text();
            // Key 0 carries the window title beside the texts stored under their control ids.
            seen[0] = dlg->windowTitle();
            // Ends the modal loop; without the click the command below would not come back.
            dlg->GetDlgItem<QPushButton>(IDCANCEL)->click();
        });
        m_tree->SetCommandNode(node);
        m_tree->Registrations().OnAlbumProperties();
        // Had no dialog come up, the map would be empty and value() would give empty strings, so
        // the callers' comparisons fail instead of crashing.
        return seen;
    }

    // The album's folder without a final slash; the database file and the folders are appended to
    // it with one.
    QString m_dir;
    int m_no = 0;
    QTreeWidgetItem* m_album = nullptr;
};

} // namespace

TEST_F(AlbumPropertiesCommandTest, FoldersAndTheAlbumShowTheirFigures)
{
    // The real host is used here. It is declared before the seams so that it outlives them, as
    // locals are destroyed in reverse order.
    CFolderInfoHost host;
    ScopedSeams seams(SeamSet().set<IFolderInfoHost>(&host));
    struct Case {
        const char* folder;
        const char* size;
    };
    const Case cases[] = {
        {"k1023", "1,023 バイト"},
        {"k1024", "1.00 KB (1,024 バイト)"},
        {"g1", "1.00 GB (1,073,741,824 バイト)"},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* node = child(m_album, QString::fromLatin1(c.folder));
        ASSERT_NE(node, nullptr) << c.folder;
        const QMap<int, QString> seen = runProperties(node);
        EXPECT_EQ(seen.value(0), QStringLiteral("フォルダのプロパティ"));
        EXPECT_EQ(seen.value(CDlgAlbumProperty::IDC_DATA_SIZE), QString::fromUtf8(c.size)) << c.folder;
        EXPECT_EQ(seen.value(CDlgAlbumProperty::IDC_DB_SIZE), QStringLiteral("―"));
        // A folder counts what lies in it, so its one picture gives 1 item, and the folder itself
        // is not among the 0 folders.
        EXPECT_EQ(seen.value(CDlgAlbumProperty::IDC_ITEM_COUNT), QStringLiteral("1個"));
        EXPECT_EQ(seen.value(CDlgAlbumProperty::IDC_FOLDER_COUNT), QStringLiteral("0個"));
        EXPECT_EQ(seen.value(CDlgAlbumProperty::IDC_PLACE),
            QStringLiteral("マイ ドキュメント/Photos/") + QString::fromLatin1(c.folder));
    }

    const QMap<int, QString> album = runProperties(m_album);
    EXPECT_EQ(album.value(0), QStringLiteral("アルバムのプロパティ"));
    EXPECT_EQ(album.value(CDlgAlbumProperty::IDC_PLACE), QStringLiteral("マイ ドキュメント/Photos"));
    // The album sums up its folders: 1023 + 1024 + 1073741824 = 1073743871. The database file is
    // not part of this figure.
    EXPECT_EQ(
        album.value(CDlgAlbumProperty::IDC_DATA_SIZE), QStringLiteral("1.00 GB (1,073,743,871 バイト)"));
    // The size of the database file is not known in advance, so it is read from disk and formatted
    // by the function tested above. The total must then be the data plus this size.
    const qint64 dbSize = QFileInfo(m_dir + QStringLiteral("/QF_desktop.mdb")).size();
    EXPECT_EQ(album.value(CDlgAlbumProperty::IDC_DB_SIZE), FormatAlbumSize(dbSize));
    EXPECT_EQ(album.value(CDlgAlbumProperty::IDC_TOTAL_SIZE), FormatAlbumSize(1073743871 + dbSize));
    // An album without originals shows a size of zero, unlike a folder, which shows a dash.
    EXPECT_EQ(album.value(CDlgAlbumProperty::IDC_ORIGINAL_SIZE), QStringLiteral("0 バイト"));
    EXPECT_EQ(album.value(CDlgAlbumProperty::IDC_ITEM_COUNT), QStringLiteral("3個"));
    // Three folders, although the database has a fourth row for the root.
    EXPECT_EQ(album.value(CDlgAlbumProperty::IDC_FOLDER_COUNT), QStringLiteral("3個"));
    // Requests of other processes are served again afterwards.
    EXPECT_EQ(g_bRequestBusy, 0);
}

// A fake host stands in so that the test can tell how far the command got: caption is filled once
// a collection begins, shown once the dialog is reached.
TEST_F(AlbumPropertiesCommandTest, GroupsAndTheSearchResultsHaveNone)
{
    testsupport::FakeFolderInfoHost host;
    // A marker that no node kind uses here; if it is still there afterwards, no properties were
    // handed to the host.
    host.shown.NodeKind = -1;
    ScopedSeams seams(SeamSet().set<IFolderInfoHost>(&host));
    for (QTreeWidgetItem* node : {top(0), top(1), top(2)}) {
        m_tree->SetCommandNode(node);
        // Cleared in each round, so that the check below speaks of this node's command alone.
        g_bRequestBusy = 0;
        m_tree->Registrations().OnAlbumProperties();
        EXPECT_EQ(host.shown.NodeKind, -1) << qPrintable(node->text(0));
        EXPECT_EQ(host.caption, QString());
        EXPECT_EQ(g_bRequestBusy, 0);
    }
    // A collection the user cancels shows nothing either.
    host.progress.cancelAfter = 0;
    m_tree->SetCommandNode(m_album);
    m_tree->Registrations().OnAlbumProperties();
    // The caption proves that the collection did start for the album, and the untouched marker
    // below that the cancel stopped it before the dialog.
    EXPECT_EQ(host.caption, QStringLiteral("アルバムのプロパティ"));
    EXPECT_EQ(host.shown.NodeKind, -1);
}
