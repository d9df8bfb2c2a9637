// The makers' commands in the main view: greyed while the makers are not part
// of the program, alive once their dialogs are registered; the icon maker's
// command takes its size from the dialog into the settings.
#include "browser/datapane/folderfixture.h"
#include "browser/mainview/recordingviewer.h"
#include "browser/thumbpane/thumbcell.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "viewer/makers/dlgmakeicon.h"
#include "viewer/makers/makerdialogservice.h"

#include <QMenu>

namespace {

class MakerCommandsTest : public FolderDisplayTest
{
protected:
    void BeforeFrame() override
    {
        m_makerSeams = std::make_unique<ScopedSeams>(
            SeamSet().set<IViewerFactory>(&m_viewers).set<IMakerDialogs>(&m_makers));
    }
    bool Enabled(int id)
    {
        CCmdUI ui(id);
        m_frame->UpdateCmdUI(ui);
        return ui.IsEnabled();
    }
    bool CellMenuEnabled(int index, int id)
    {
        int target = 0;
        const std::unique_ptr<QMenu> menu = thumbs().Menus().BuildCellMenu(index, &target);
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id)
                return a->isEnabled();
        ADD_FAILURE() << "no entry " << id;
        return false;
    }

    RecordingViewerFactory m_viewers;
    CMakerDialogService m_makers;
    std::unique_ptr<ScopedSeams> m_makerSeams;
};

TEST_F(MakerCommandsTest, AliveWithTheMakersAndGreyedWithout)
{
    const std::vector<ItemData> pics = AddPictureRows(1);
    Show(m_root);
    thumbs().Input().SelectOnly(IndexOf(pics[0].ItemNo));
    Settle();
    const int commands[]{cmd::StandbyImage, cmd::Wallpaper, cmd::IconMaker};
    for (int id : commands)
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(CellMenuEnabled(0, cmd::CellWallpaper));
    {
        ScopedSeams absent(SeamSet().set<IMakerDialogs>(nullptr));
        for (int id : commands)
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_FALSE(CellMenuEnabled(0, cmd::CellWallpaper));
    }

    // The icon maker: the size chosen is kept for the editor.
    bool asked = false;
    testsupport::WhenModal("CDlgMakeIcon", [&asked](QWidget* w) {
        asked = true;
        auto* dlg = static_cast<CDlgMakeIcon*>(w);
        dlg->m_nWidth = 48;
        dlg->m_nHeight = 64;
        dlg->EndDialog(IDOK);
    });
    m_frame->OnCommand(cmd::IconMaker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, 60000));
    Settle();
    EXPECT_EQ(m_frame->Settings().MakeIconSizeW, 48);
    EXPECT_EQ(m_frame->Settings().MakeIconSizeH, 64);
    EXPECT_EQ(m_frame->m_nViewerMode, 3);
}

} // namespace
