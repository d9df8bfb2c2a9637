// The import command through its file-import dialog, driven offscreen.
#include "pipeline/dialogs/dlgimportfile.h"
#include "requestsfixture.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/importcommand.h"
#include "store/files/filekind.h"
#include "support/testenv.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListView>
#include <QStandardPaths>
#include <QTest>

using testsupport::MessageRecorder;

namespace {

// Starts each test with an album's root folder selected and a separate folder of files to pick
// from.
class ImportCommandTest : public RequestsTest
{
protected:
    void SetUp() override
    {
        RequestsTest::SetUp();
        // A failed ASSERT in the base returns from the base's SetUp() alone, so the failure has to
        // be asked for here before the frame is used.
        if (HasFatalFailure())
            return;
        makeAlbum();
        ASSERT_EQ(view().tree.SelectFolderByPath(m_albumDirs.first()), 0);
        // Reads the selection back to learn the root's FolderNo, which fillFolder() and the counts
        // need.
        g_DesktopManager.GetSelection(&m_root, nullptr);
        m_source = testsupport::MakeTempDir(QStringLiteral("pick"));
        // The dialog opens here, so tests can type bare file names; the trailing slash is part of
        // the stored form.
        g_strLastImportDir = m_source + u'/';
    }

    // Items already in the root folder, as rows only.
    void fillFolder(int count)
    {
        // No files are made for these rows, which keeps filling a folder with 1990 items cheap.
        CdbDatabase& db = g_DesktopManager.m_db;
        for (int i = 0; i < count; ++i) {
            ItemData item;
            item.FolderNo = m_root.FolderNo;
            item.Title = QStringLiteral("old%1").arg(i);
            item.Ext = QStringLiteral("jpg");
            item.ItemType = IT_PICTURE;
            item.ItemDateTime = COleDateTime(2024, 5, 6, 7, 8, 9);
            ASSERT_TRUE(db.AddItem(item)) << qPrintable(db.m_strError);
        }
    }

    // Writes n0.jpg, n1.jpg and so on. The red part is i * 10, so a count above 26 would pass 255
    // and give an invalid colour.
    QStringList pictures(int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names << QStringLiteral("n%1.jpg").arg(i);
            picture(m_source + u'/' + names.last(), QColor(i * 10, 100, 0));
        }
        return names;
    }

    // Gives the form a file dialog reads as several names: "n0.jpg" "n1.jpg".
    static QString quoted(const QStringList& names)
    {
        QStringList q;
        for (const QString& n : names)
            q << u'"' + n + u'"';
        return q.join(u' ');
    }

    FolderData m_root;
    QString m_source;
};

// Types the names into the dialog and presses OK; returns whether it stayed open.
bool confirm(CDlgImport* dlg, const QString& typed)
{
    auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The dialog keeps the names last chosen until the text changes.
    edit->clear();
    edit->setText(typed);
    // A refused choice leaves the dialog visible, so true means refused. The caller must then
    // reject it, or the command would not return.
    dlg->accept();
    return dlg->isVisible();
}

} // namespace

// A limit of 2000 with 1990 items leaves room for 10: eleven files are refused whole, ten fill the
// folder exactly.
TEST_F(ImportCommandTest, TheDialogTakesNoMoreFilesThanTheFolderHasRoomFor)
{
    frame().Settings().KankyoShowFolderMax2000 = 2000;
    fillFolder(1990);
    const QStringList names = pictures(11);
    MessageRecorder recorder;
    // Stays -1 if no dialog opens, which the check for 10 below then reports.
    int room = -1;
    bool refusedEleven = false;
    QString title;
    // Eleven files: refused, the dialog stays; the user gives up.
    testsupport::WhenModal(nullptr, [&](QWidget* w) {
        auto* dlg = qobject_cast<CDlgImport*>(w);
        ASSERT_NE(dlg, nullptr);
        room = dlg->m_nMaxImportFiles;
        title = dlg->windowTitle();
        refusedEleven = confirm(dlg, quoted(names));
        dlg->reject();
    });
    // The command blocks while the dialog is open, so the handler that works the dialog has to be
    // set up before it.
    frame().OnCommand(cmd::Import);
    EXPECT_EQ(room, 10);
    EXPECT_EQ(title, QStringLiteral("ファイルのインポート"));
    EXPECT_TRUE(refusedEleven);
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.lastText(),
        QStringLiteral("インポートできるファイル数を超えています。\nこのフォルダにインポートできるファイル数"
                       "は 10件です。"));
    int count = 0;
    // The refusal must not import the first ten of the eleven either.
    ASSERT_TRUE(g_DesktopManager.m_db.CountFolderItems(m_root.FolderNo, count));
    EXPECT_EQ(count, 1990);

    // Ten files: taken and imported.
    bool stayed = true;
    testsupport::WhenModal(nullptr, [&](QWidget* w) {
        auto* dlg = qobject_cast<CDlgImport*>(w);
        ASSERT_NE(dlg, nullptr);
        stayed = confirm(dlg, quoted(names.mid(0, 10)));
        if (stayed)
            dlg->reject();
    });
    frame().OnCommand(cmd::Import);
    EXPECT_FALSE(stayed);
    // The recorder still holds the one box of the refused try; a count of 1 means the second try
    // added none.
    EXPECT_EQ(recorder.count(), 1u) << qPrintable(recorder.lastText());
    ASSERT_TRUE(g_DesktopManager.m_db.CountFolderItems(m_root.FolderNo, count));
    // 1990 + 10 reaches the limit itself, which is still allowed.
    EXPECT_EQ(count, 2000);
    EXPECT_EQ(g_strLastImportDir, m_source + u'/');
    EXPECT_EQ(g_bRequestBusy, 0);
}

TEST_F(ImportCommandTest, AFullFolderIsRefusedBeforeTheDialog)
{
    // Three items under a limit of 3 leave room for none.
    frame().Settings().KankyoShowFolderMax2000 = 3;
    fillFolder(3);
    MessageRecorder recorder;
    // Nothing closes a dialog here: the command returns only because none opened.
    frame().OnCommand(cmd::Import);
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.lastText(),
        QStringLiteral("このフォルダは登録上限(3件)を超えました。\n追加登録できません。"));
    EXPECT_EQ(recorder.lastCaption(), QStringLiteral("インポート"));
}

TEST_F(ImportCommandTest, PicturesOfAnyLetterCaseAreListedAndACancelStillServesTheQueues)
{
    picture(m_source + QStringLiteral("/A.JPG"));
    ASSERT_TRUE(testsupport::WriteBytes(m_source + QStringLiteral("/notes.txt"), "x"));
    MessageRecorder recorder;
    QStringList listed;
    testsupport::WhenModal(nullptr, [&](QWidget* w) {
        auto* dlg = qobject_cast<CDlgImport*>(w);
        ASSERT_NE(dlg, nullptr);
        auto* list = dlg->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        // The file model reads the folder in the background, so the rows appear some time after
        // the dialog does. The list is cleared on each poll so that no name is gathered twice.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QModelIndex root = list->rootIndex();
                listed.clear();
                for (int r = 0; r < list->model()->rowCount(root); ++r)
                    listed << list->model()->index(r, 0, root).data().toString();
                return !listed.isEmpty();
            },
            60000));
        dlg->reject();
    });
    // Put straight into the queue before the command; that it is empty after the cancel shows that
    // the queues are served even when nothing was imported.
    frame().Requests().m_saPX2ConvertQueue = QStringList{QStringLiteral("/PX2.Import x")};
    frame().OnCommand(cmd::Import);
    EXPECT_EQ(listed, QStringList{QStringLiteral("A.JPG")});
    EXPECT_TRUE(frame().Requests().m_saPX2ConvertQueue.isEmpty());
    EXPECT_EQ(g_bRequestBusy, 0);
    EXPECT_EQ(titlesIn(QString()), QStringList{});
}

// Every ending the import files is in the dialog's lists: a MacPaint, GEM
// raster or fax page is picked like a JPEG, under "全て" and under "画像".
TEST_F(ImportCommandTest, EveryEndingTheImportTakesIsListed)
{
    QStringList pictureNames;
    QStringList videoNames;
    // The names are built from the program's own lists of endings, so an ending added there is
    // tested without a change here.
    for (const QString& ending : AlbumPictureEndings())
        pictureNames << QStringLiteral("p.") + ending;
    for (const QString& ending : AlbumVideoEndings())
        videoNames << QStringLiteral("v.") + ending;
    for (const QString& name : pictureNames + videoNames + QStringList{QStringLiteral("notes.txt")})
        ASSERT_TRUE(testsupport::WriteBytes(m_source + u'/' + name, "x"));
    // These three guard the lists themselves: an ending dropped from them would otherwise drop out
    // of the expectation as well.
    ASSERT_TRUE(pictureNames.contains(QStringLiteral("p.mac")));
    ASSERT_TRUE(pictureNames.contains(QStringLiteral("p.fax")));
    ASSERT_TRUE(pictureNames.contains(QStringLiteral("p.img")));

    MessageRecorder recorder;
    QStringList all;
    QStringList pictures;
    QStringList filters;
    testsupport::WhenModal(nullptr, [&](QWidget* w) {
        auto* dlg = qobject_cast<CDlgImport*>(w);
        ASSERT_NE(dlg, nullptr);
        auto* list = dlg->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        filters = dlg->nameFilters();
        // Waits until the sorted rows equal the expected names, which must be sorted too. On a
        // timeout the last rows seen remain in listed, so the comparison after the dialog shows
        // what differs.
        const auto listedAre = [&](const QStringList& expected, QStringList& listed) {
            return QTest::qWaitFor(
                [&] {
                    const QModelIndex root = list->rootIndex();
                    listed.clear();
                    for (int r = 0; r < list->model()->rowCount(root); ++r)
                        listed << list->model()->index(r, 0, root).data().toString();
                    listed.sort();
                    return listed == expected;
                },
                60000);
        };
        QStringList expectAll = pictureNames + videoNames;
        expectAll.sort();
        QStringList expectPictures = pictureNames;
        expectPictures.sort();
        (void)listedAre(expectAll, all);
        // The filter count is asserted after the dialog has closed, so the index is guarded here
        // and the dialog is rejected either way.
        if (filters.size() > 1) {
            dlg->selectNameFilter(filters[1]);
            (void)listedAre(expectPictures, pictures);
        }
        dlg->reject();
    });
    frame().OnCommand(cmd::Import);
    ASSERT_GE(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("全て")));
    EXPECT_TRUE(filters[1].startsWith(QStringLiteral("画像")));
    QStringList expectAll = pictureNames + videoNames;
    expectAll.sort();
    // Sorted after expectAll has been built, to match the sorted rows gathered in the dialog.
    pictureNames.sort();
    EXPECT_EQ(all, expectAll);
    EXPECT_EQ(pictures, pictureNames);
    EXPECT_EQ(recorder.count(), 0u);
}

TEST(ImportDialogFolder, TheFirstDialogOpensInThePictures)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The folder may not exist for a test user, and a dialog cannot open in a missing one.
    QDir().mkpath(pictures);
    ASSERT_TRUE(QDir(pictures).exists());
    // The folder is a global that earlier tests may have set; empty stands for no import yet.
    g_strLastImportDir.clear();
    CMainFrame frame(nullptr);
    QString opened;
    testsupport::WhenModal(nullptr, [&](QWidget* w) {
        opened = static_cast<QFileDialog*>(w)->directory().absolutePath();
        static_cast<QDialog*>(w)->reject();
    });
    QStringList paths;
    // A cancelled dialog gives 0 files, and the check below shows that it leaves the remembered
    // folder unset.
    EXPECT_EQ(frame.FileImport().SelectImportFiles(paths, 5), 0);
    EXPECT_EQ(opened, QDir(pictures).absolutePath());
    EXPECT_TRUE(g_strLastImportDir.isEmpty());
}
