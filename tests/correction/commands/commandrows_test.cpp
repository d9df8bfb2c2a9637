// The program's main window with the browser and the features registered on it
// as the program does: no command id is registered twice, and the navigators'
// commands are the features' own (no stand-in row of the frame answers them).
#include "browser/context/browsercontext.h"
#include "browser/datapane/folderfixture.h"
#include "correction/commands/correctioncommands.h"
#include "output/navigators/navigatorcommands.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "support/testenv.h"

namespace {

class CommandRowsTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        m_refusedBefore = Commands().RefusedIds().size();
        FolderDisplayTest::SetUp();
        RegisterCorrectionCommands(*m_frame, *m_view);
        RegisterNavigatorCommands(*m_frame, *m_view);
    }
    size_t m_refusedBefore = 0;
};

TEST_F(CommandRowsTest, EveryIdHasOneRowAndTheNavigatorsAreTheFeatures)
{
    const std::vector<int>& refused = Commands().RefusedIds();
    EXPECT_EQ(refused.size(), m_refusedBefore) << "refused id " << (refused.empty() ? 0 : refused.back());

    // Nothing selected, then a video alone: the features' own answers.
    const std::vector<ItemData> pictures = AddPictureRows(2);
    ItemData video;
    video.Title = QStringLiteral("clip");
    video.Ext = QStringLiteral("mp4");
    video.ItemType = IT_VIDEO;
    video.FolderNo = m_root.FolderNo;
    ASSERT_TRUE(db().AddItem(video));
    Show(m_root);
    struct Case {
        int command;
        bool videoSelected;
        const char* text;
        const char* caption;
    } cases[]{
        {cmd::NaviRetouch, true,
            "動画アイテムは修整ナビの対象となっていません。画像アイテムのサムネイルを選択してください。 ",
            "修整ナビ"},
        {cmd::NaviRetouch, false,
            "修整可能なサムネイルが選択されていません。修整するアイテムのサムネイルを選択してください。",
            "修整ナビ"},
        {cmd::NaviOutput, false,
            "出力可能なサムネイルが選択されていません。出力するアイテムのサムネイルを選択してください。",
            "出力ナビ"},
    };
    for (const Case& c : cases) {
        m_view->Context().SetSelection(
            c.videoSelected ? std::vector<int>{IndexOf(video.ItemNo)} : std::vector<int>{});
        m_boxes.clear();
        EXPECT_TRUE(Commands().Trigger(c.command)) << c.command;
        ASSERT_EQ(m_boxes.count(), 1u) << c.command;
        EXPECT_EQ(m_boxes.lastText(), QString::fromUtf8(c.text));
        EXPECT_EQ(m_boxes.lastCaption(), QString::fromUtf8(c.caption));
    }

    // A picture selected: each navigator opens its dialog, with no box.
    for (const auto& [command, dialog] :
        {std::pair{cmd::NaviRetouch, "CDlgNaviRetouch"}, std::pair{cmd::NaviOutput, "CDlgNaviOutput"}}) {
        m_view->Context().SetSelection({IndexOf(pictures[0].ItemNo)});
        m_boxes.clear();
        bool opened = false;
        testsupport::WhenModal(dialog, [&opened](QWidget* w) {
            opened = true;
            w->close();
        });
        EXPECT_TRUE(Commands().Trigger(command));
        EXPECT_TRUE(opened) << dialog;
        EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    }
}

} // namespace
