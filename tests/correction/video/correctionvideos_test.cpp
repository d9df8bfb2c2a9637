// The correction command over a selection that holds videos: each video opens
// the video correction dialog in its turn between the pictures' dialogs, its
// save reaches the shown list, and its "ｷｬﾝｾﾙ" ends the run.
#include "browser/datapane/folderfixture.h"
#include "correction/commands/correctioncommands.h"
#include "correction/dialogs/dlgretouch.h"
#include "correction/video/dlgcorrectmovie.h"
#include "output/videoconvert/videoconverterfactory.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "support/videofixtures.h"

#include <QPushButton>

namespace {

// Drives the correction command over a shown folder with the program's own converter and players,
// so a save here really writes a video. The user's clicks come from handlers set before each modal
// dialog opens.
class CorrectionVideosTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        RegisterCorrectionCommands(*m_frame, *m_view);
        m_seams = std::make_unique<ScopedSeams>(SeamSet().set<IVideoConverterFactory>(&m_converters));
    }
    void TearDown() override
    {
        // The seams hold a pointer to m_converters, so they are let go first, while the fixture
        // below is still up.
        m_seams.reset();
        FolderDisplayTest::TearDown();
    }
    // A button is found by its object name, which is the decimal text of its id. The ASSERT leaves
    // only this helper, so the caller goes on after a missing button.
    static void Click(QWidget* w, int id)
    {
        auto* b = w->findChild<QPushButton*>(QString::number(id));
        ASSERT_TRUE(b) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    ItemData Row(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }

    VideoConverterFactory m_converters;
    std::unique_ptr<ScopedSeams> m_seams;
};

TEST_F(CorrectionVideosTest, VideosOpenTheirDialogInTurnAndItsCancelEndsTheRun)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg"), 160, 120));
    const QString source = m_sources + QStringLiteral("/m.mpg");
    ASSERT_TRUE(testsupport::WriteTestVideo(source));
    const ItemData video = Import(source);
    ASSERT_EQ(video.ItemType, IT_VIDEO);
    // The names a, m and z sort in the order of import, so the video lies between the two pictures
    // under either order.
    const ItemData b = Import(Picture(QStringLiteral("z.jpg"), 160, 120));
    Show(m_root);
    thumbs().Input().SelectAll();
    Settle();

    std::vector<qint32> opened;
    // Makes the handler for one picture dialog: it notes the item, then clicks the button. The
    // button is captured by value because the parameter is gone when the handler runs.
    auto picture = [&](int button) {
        return [&, button](QWidget* w) {
            opened.push_back(static_cast<CDlgRetouch*>(w)->m_nItemNo);
            Click(w, button);
        };
    };
    bool sampleBuilt = false;
    bool afterFrame = false;
    // The handlers are nested because each one must be in place before the click that closes the
    // dialog ahead of it: this one readies the video's, and the video's readies the last
    // picture's.
    testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
        testsupport::WhenModal("CDlgCorrectMovie", [&](QWidget* m) {
            auto* d = static_cast<CDlgCorrectMovie*>(m);
            opened.push_back(d->m_nItemNo);
            sampleBuilt = QTest::qWaitFor([&] { return d->SampleReady(); }, 30000);
            // The sample plays in the real "after" player.
            auto* after = dynamic_cast<CMovieSamplePlayer*>(d->AfterPlayer());
            ASSERT_TRUE(after);
            EXPECT_EQ(after->FileName(), d->SamplePath());
            afterFrame = QTest::qWaitFor([&] { return after->HasFrame(); }, 10000);
            Click(m, CDlgCorrectMovie::IDC_GREY);
            // Set before IDOK, since that click ends the video's dialog and the run goes straight
            // on to z.jpg.
            testsupport::WhenModal("CDlgRetouch", picture(CDlgRetouch::IDC_SKIP));
            Click(m, IDOK);
        });
        picture(CDlgRetouch::IDC_SKIP)(w);
    });
    EXPECT_TRUE(Commands().Trigger(cmd::Correction));
    Settle();
    EXPECT_TRUE(sampleBuilt);
    EXPECT_TRUE(afterFrame);
    EXPECT_EQ(opened, (std::vector<qint32>{a.ItemNo, video.ItemNo, b.ItemNo}));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    // The grey AVI is the item now, in the album and in the shown list.
    const ItemData row = Row(video.ItemNo);
    EXPECT_EQ(row.Ext, QStringLiteral("avi"));
    EXPECT_TRUE(testsupport::DecodeTestVideo(m_albumDir + u'/' + row.Title + QStringLiteral(".avi")).ok);
    // Guards the GetAt below, which would otherwise be given a negative index for an item missing
    // from the list.
    ASSERT_GE(IndexOf(video.ItemNo), 0);
    EXPECT_EQ(g_ItemArray.GetAt(IndexOf(video.ItemNo))->Item.Ext, QStringLiteral("avi"));
    EXPECT_EQ(m_frame->Settings().m_bMovieCorrecting, 0);

    // "ｷｬﾝｾﾙ" in the video's dialog: the picture after it never opens.
    opened.clear();
    thumbs().Input().SelectAll();
    Settle();
    // No handler is set for a second picture dialog this time, as the run must end at the video.
    testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
        testsupport::WhenModal("CDlgCorrectMovie", [&](QWidget* m) {
            opened.push_back(static_cast<CDlgCorrectMovie*>(m)->m_nItemNo);
            Click(m, IDCANCEL);
        });
        picture(CDlgRetouch::IDC_SKIP)(w);
    });
    EXPECT_TRUE(Commands().Trigger(cmd::Correction));
    Settle();
    EXPECT_EQ(opened, (std::vector<qint32>{a.ItemNo, video.ItemNo}));
    // The item is still the AVI of the first run, so cancelling changed nothing in its row.
    EXPECT_EQ(Row(video.ItemNo).Ext, QStringLiteral("avi"));
}

} // namespace
