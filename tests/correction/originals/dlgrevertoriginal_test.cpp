// The restore dialog driven through its buttons, and the two commands over kept
// first versions: their enabling rules and the deletion's course.
#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "correction/dialogs/dlgrevertoriginal.h"
#include "correction/originals/firstversionrestore.h"
#include "correction/originals/originalcommands.h"
#include "platform/imaging/leadex.h"
#include "shell/mainframe/cmdui.h"
#include "store/records/itemptrarray.h"
#include "store/sidefiles/sidefiles.h"
#include "support/currentalbumtest.h"

#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

namespace {

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Drives the restore dialog through real clicks and calls the two commands' functions over the
// current test album. AddItem writes only a row; AddChangedPicture adds a red file and, through
// Keep, a green first version, so one pixel tells which version a file holds. Tests that open the
// dialog register a WhenModal callback first, because the modal call returns only once the dialog
// has closed. What the callback clicked is then checked against the dialog's lists, the disk,
// HasFirstVersion and the recorded message boxes.
class RevertDialogTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        m_folder = m_albumDir + u'/';
    }

    // Creates no file, so an item added by this alone has a row but nothing to show. The copy is
    // returned after the insertion, since callers go on to use its ItemNo.
    ItemData AddItem(const QString& title, const QString& ext, int type)
    {
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = type;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        // EXPECT_ rather than ASSERT_, because ASSERT_ macros return without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(db().AddItem(item));
        return item;
    }

    // A picture item whose kept first version is a green picture of w x h.
    ItemData AddChangedPicture(const QString& title, int w = 60, int h = 40)
    {
        QImage changed(w, h, QImage::Format_RGB32);
        changed.fill(Qt::red);
        EXPECT_TRUE(changed.save(m_folder + title + QStringLiteral(".png")));
        const ItemData item = AddItem(title, QStringLiteral("png"), IT_PICTURE);
        // The kept file is named after the item number, so the row has to be inserted before this
        // call.
        Keep(item.ItemNo, QStringLiteral("png"), w, h);
        return item;
    }

    // ext comes without its dot, which is added below, and it also decides the format QImage
    // writes. An ASSERT_ failing here leaves only this helper; the calling test runs on.
    void Keep(qint32 itemNo, const QString& ext, int w, int h)
    {
        QImage first(w, h, QImage::Format_RGB32);
        first.fill(Qt::green);
        ASSERT_TRUE(QDir().mkpath(OriginalFolderOf(m_dbPath)));
        ASSERT_TRUE(first.save(OriginalFilePath(m_dbPath, itemNo, u'.' + ext)));
    }

    // Writes one second of a single colour at 320 x 240 and 25 frames a second. The result is
    // false both when the tool is absent and when it does not finish properly within 60 seconds.
    static bool MakeVideo(const QString& path, const QString& colour)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (tool.isEmpty())
            return false;
        QProcess p;
        p.start(tool,
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("color=c=%1:s=320x240:r=25:d=1,format=yuv420p").arg(colour), path});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }

    // The dialog's buttons are found by object name, which is the decimal text of the command id.
    static void Click(QWidget* dialog, int id)
    {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(id)), Qt::LeftButton);
    }

    QString m_folder;
};

TEST_F(RevertDialogTest, OkRestoresSkipPassesOverAndTheSummaryTellsTheUnhandled)
{
    const ItemData a = AddChangedPicture(QStringLiteral("a"), 400, 300);
    const ItemData b = AddChangedPicture(QStringLiteral("b"));
    const ItemData gone = AddItem(QStringLiteral("gone"), QStringLiteral("png"), IT_PICTURE);
    testsupport::MessageRecorder boxes;
    CDlgRevertOriginal dlg;
    // The order matters: "gone", which has neither a file nor a kept version, lies between the two
    // restorable items, so moving on from a has to step over it.
    dlg.m_auWorkItemsA = {quint32(a.ItemNo), quint32(gone.ItemNo), quint32(b.ItemNo)};
    bool shownBoth = false;
    QSize shownSize;
    // Registered before DoModal, which blocks. The first reads below happen before any click and
    // therefore concern a, the 400 x 300 entry.
    testsupport::WhenModal("CDlgRevertOriginal", [&](QWidget* w) {
        auto* d = static_cast<CDlgRevertOriginal*>(w);
        shownBoth = d->ChangedPicture().PictureHandle() != 0 && d->KeptPicture().PictureHandle() != 0
            && d->ChangedPicture().View().GetWindow()->isVisible()
            && d->KeptPicture().View().GetWindow()->isVisible();
        shownSize = d->KeptPicture().View().GetWindow()->size();
        Click(w, IDOK); // a is restored; "gone" cannot be shown and is passed over
        EXPECT_EQ(d->CurrentIndex(), 2);
        // b is the last entry, so passing over it ends the dialog; DoModal is still expected to
        // give IDOK, although b stays unrestored.
        Click(w, CDlgRevertOriginal::IDC_SKIP);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(shownBoth);
    // A 400 x 300 picture fitted into its 270 x 220 frame box, never enlarged.
    EXPECT_EQ(shownSize, QSize(270, 202));
    // Only a was restored, so neither the skipped item nor the one passed over may appear in this
    // list or in the changes.
    EXPECT_EQ(dlg.m_auWorkItemsB, std::vector<quint32>{quint32(a.ItemNo)});
    EXPECT_EQ(dlg.m_changes.pictureChanged, QList<qint32>{a.ItemNo});
    EXPECT_FALSE(HasFirstVersion(a.ItemNo));
    EXPECT_TRUE(HasFirstVersion(b.ItemNo));
    EXPECT_EQ(QImage(m_folder + QStringLiteral("a.png")).pixel(0, 0), QColor(Qt::green).rgb());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("”オリジナルに戻す”処理をできないものがありました。"));
}

TEST_F(RevertDialogTest, AVideosFirstFramesAreShownAndCancelLeavesTheRest)
{
    // This call also finds out whether the tool can be used: false skips the test. The second
    // video is asserted, as the tool has worked by then.
    if (!MakeVideo(m_folder + QStringLiteral("clip.avi"), QStringLiteral("blue")))
        GTEST_SKIP() << "no ffmpeg tool";
    const ItemData video = AddItem(QStringLiteral("clip"), QStringLiteral("avi"), IT_VIDEO);
    ASSERT_TRUE(QDir().mkpath(OriginalFolderOf(m_dbPath)));
    ASSERT_TRUE(MakeVideo(
        OriginalFilePath(m_dbPath, video.ItemNo, QStringLiteral(".avi")), QStringLiteral("yellow")));
    CDlgRevertOriginal dlg;
    dlg.m_auWorkItemsA = {quint32(video.ItemNo)};
    // Zero makes the checks for bright colours fail if the callback never runs.
    QRgb changed = 0, kept = 0;
    testsupport::WhenModal("CDlgRevertOriginal", [&](QWidget* w) {
        auto* d = static_cast<CDlgRevertOriginal*>(w);
        // The middle of the 320 x 240 frame.
        changed = d->ChangedPicture().ToImage().pixel(160, 120);
        kept = d->KeptPicture().ToImage().pixel(160, 120);
        Click(w, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Limits instead of exact colours, because the conversion to yuv420p and the video coding
    // shift the values. Blue has to be high in blue and low in red, yellow high in both red and
    // green.
    EXPECT_GT(qBlue(changed), 200);
    EXPECT_LT(qRed(changed), 60);
    EXPECT_GT(qRed(kept), 200);
    EXPECT_GT(qGreen(kept), 200);
    EXPECT_TRUE(HasFirstVersion(video.ItemNo));
    EXPECT_TRUE(dlg.m_auWorkItemsB.empty());
}

TEST_F(RevertDialogTest, TheEnablingRulesOfTheTwoCommands)
{
    const ItemData picture = AddChangedPicture(QStringLiteral("p"));
    const ItemData plain = AddItem(QStringLiteral("plain"), QStringLiteral("png"), IT_PICTURE);
    ItemData video = AddItem(QStringLiteral("v"), QStringLiteral("avi"), IT_VIDEO);
    Keep(video.ItemNo, QStringLiteral("png"), 4, 4);
    // It gets a kept version as well, so the false expected for it below comes from the kind of
    // item and not from a missing file.
    ItemData other = AddItem(QStringLiteral("doc"), QStringLiteral("pdf"), 9);
    Keep(other.ItemNo, QStringLiteral("png"), 4, 4);
    struct RestoreCase {
        std::vector<ItemData> selected;
        bool enabled;
    };
    // One restorable item is enough: plain alone gives false, plain together with picture gives
    // true.
    const std::vector<RestoreCase> restore{{{}, false}, {{plain}, false}, {{picture}, true},
        {{plain, picture}, true}, {{video}, true}, {{other}, false}};
    for (size_t i = 0; i < restore.size(); ++i)
        EXPECT_EQ(RestoreOriginalsEnabled(restore[i].selected), restore[i].enabled) << i;

    // This album has the folder for first versions but nothing in it, so the last deletion case
    // shows that the folder's mere existence does not enable the command.
    const QString empty
        = testsupport::MakeTempDir(QStringLiteral("empty")) + QStringLiteral("/QF_desktop.mdb");
    ASSERT_TRUE(QDir().mkpath(OriginalFolderOf(empty)));
    struct DeleteCase {
        int current;
        bool search;
        int selected;
        QString db;
        bool enabled;
    };
    // From the third row on, each case differs from the first in exactly one argument, so each
    // false can be put down to that argument. m_dbPath holds the versions kept above.
    const std::vector<DeleteCase> del{
        {NK_LOCAL_ALBUM, false, NK_LOCAL_ALBUM, m_dbPath, true},
        {NK_REMOVABLE_ALBUM, false, NK_REMOVABLE_ALBUM, m_dbPath, true},
        {NK_LOCAL_ALBUM, false, NK_LOCAL_FOLDER, m_dbPath, false},
        {NK_LOCAL_ALBUM, false, NK_LOCAL_ROOT, m_dbPath, false},
        {NK_LOCAL_ALBUM, false, 32768, m_dbPath, false},
        {NK_LOCAL_ALBUM, false, NK_NONE, m_dbPath, false},
        {NK_LOCAL_ALBUM, true, NK_LOCAL_ALBUM, m_dbPath, false},
        {NK_LOCAL_ROOT, false, NK_LOCAL_ALBUM, m_dbPath, false},
        {NK_NONE, false, NK_LOCAL_ALBUM, m_dbPath, false},
        {NK_LOCAL_ALBUM, false, NK_LOCAL_ALBUM, empty, false},
    };
    for (size_t i = 0; i < del.size(); ++i)
        EXPECT_EQ(
            DeleteOriginalsEnabled(del[i].current, del[i].search, del[i].selected, del[i].db), del[i].enabled)
            << i;
}

// A stack's page that was changed is restored like any picture when the stack
// is selected showing it.
TEST_F(RevertDialogTest, AStacksShownPageIsRestoredFromTheSelection)
{
    ItemData page = AddChangedPicture(QStringLiteral("scan_p1"));
    const ItemData other = AddItem(QStringLiteral("scan_p2"), QStringLiteral("png"), IT_PICTURE);
    ItemData stack;
    stack.FolderNo = m_root.FolderNo;
    stack.Title = QStringLiteral("scan");
    const qint32 pages[]{page.ItemNo, other.ItemNo};
    ASSERT_TRUE(db().MakeStack(pages, 2, stack)) << qPrintable(db().m_strError);
    // Read again because MakeStack changes the page's row; the local copy would still lack the
    // MotherItemNo checked next.
    ASSERT_TRUE(db().GetItem(page));
    ASSERT_EQ(page.MotherItemNo, stack.ItemNo);
    // The entry carries both the stack and the page it shows. The restore has to work on Item,
    // since the page is what has a kept version.
    auto entry = std::make_unique<ItemEntry>();
    entry->IsStack = 1;
    entry->Stack = stack;
    entry->Item = page;
    g_ItemArray.RemoveAll();
    // The array takes ownership of the entry, so it must not be used here afterwards. Being the
    // sole element, it is selected as index 0.
    ASSERT_TRUE(g_ItemArray.InsertAt(0, std::move(entry)));
    CListItemBrowser browser(g_ItemArray);
    browser.Context().SetSelection({0});

    CCmdUI ui(32895);
    OnUpdateRestoreOriginals(browser, ui);
    EXPECT_TRUE(ui.IsEnabled());

    testsupport::MessageRecorder boxes;
    int shown = 0;
    testsupport::WhenModal("CDlgRevertOriginal", [&](QWidget* w) {
        ++shown;
        Click(w, IDOK);
    });
    OnRestoreOriginals(browser, nullptr);
    // The array is global, so the entry is taken out before the checks and does not stay behind
    // for another test.
    g_ItemArray.RemoveAll();
    // Counting the calls proves that the dialog really opened; without it, a command that did
    // nothing would be noticed only by the file checks.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(boxes.count(), 0u) << qPrintable(boxes.lastText());
    EXPECT_FALSE(HasFirstVersion(page.ItemNo));
    EXPECT_EQ(QImage(m_folder + QStringLiteral("scan_p1.png")).pixel(0, 0), QColor(Qt::green).rgb());
}

TEST_F(RevertDialogTest, TheDeletionAsksAndEmptiesTheFolder)
{
    testsupport::MessageRecorder boxes;
    // Nothing has been kept yet, so the command only reports that and has no question to ask.
    OnDeleteOriginals();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("このアルバムにはオリジナルファイルがありません。"));
    EXPECT_EQ(boxes.lastCaption(), QStringLiteral("オリジナル削除"));

    const ItemData item = AddChangedPicture(QStringLiteral("x"));
    boxes.clear();
    // The answer has to be queued beforehand, because the box is answered while OnDeleteOriginals
    // is still running.
    boxes.queueAnswer(IDNO);
    OnDeleteOriginals();
    EXPECT_EQ(
        boxes.lastText(), QStringLiteral("アルバム単位でオリジナルデータを削除します。\nよろしいですか？"));
    EXPECT_TRUE(HasFirstVersion(item.ItemNo));

    boxes.clear();
    boxes.queueAnswer(IDYES);
    OnDeleteOriginals();
    // The question is the only box: a successful deletion is not reported.
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_FALSE(HasFirstVersion(item.ItemNo));
    // Only the folder's contents go. The folder itself and the album's present picture stay.
    EXPECT_TRUE(QDir(OriginalFolderOf(m_dbPath)).exists());
    EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("x.png")));

    // The kept versions are already gone at this point, yet the expected text asks for an album
    // instead of repeating the first message.
    g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ROOT, 0, false);
    boxes.clear();
    OnDeleteOriginals();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("対象となるアルバムを指定してください。"));
    // The desktop manager is global, so the album is made current again.
    g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, m_albumNo, false);
}

} // namespace
