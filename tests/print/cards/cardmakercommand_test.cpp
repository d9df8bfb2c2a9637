// Command 33009 with the card maker registered: the menu, the command and the
// navigation bar's 35004 open the design dialog, and once it closes the main
// window's album is open again with its items shown.
#include "browser/datapane/folderfixture.h"
#include "print/cards/cardmakerservice.h"
#include "print/cards/dlgmaketrump.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"

#include <QAction>
#include <QMenuBar>
#include <QTreeWidget>

namespace {

class CardMakerCommandTest : public FolderDisplayTest
{
protected:
    void BeforeFrame() override
    {
        m_seam = std::make_unique<ScopedSeams>(SeamSet().set<ICardMaker>(&m_cards));
        ASSERT_TRUE(
            WriteProfileString(QStringLiteral("Browser"), QStringLiteral("LocalDesktopPath0"), m_dbPath));
        ASSERT_TRUE(
            WriteProfileString(QStringLiteral("Browser"), QStringLiteral("LocalDesktopVolume0"), m_albumDir));
    }
    // Runs the trigger and closes the dialog it opens; how many albums its tree
    // showed (-1: no dialog).
    int OpenAndClose(const std::function<void()>& trigger)
    {
        int albums = -1;
        testsupport::WhenModal("CDlgMakeTrump", [&albums](QWidget* w) {
            auto* dlg = static_cast<CDlgMakeTrump*>(w);
            albums = dlg->GetDlgItem<QTreeWidget>(1500)->topLevelItem(0)->childCount();
            dlg->reject();
        });
        trigger();
        EXPECT_TRUE(QTest::qWaitFor([&albums] { return albums >= 0; }, 60000))
            << "the card maker never opened";
        Settle();
        return albums;
    }
    QAction* MenuAction(const QString& text)
    {
        for (QAction* a : m_frame->menuBar()->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    CCardMakerService m_cards;
    std::unique_ptr<ScopedSeams> m_seam;
};

TEST_F(CardMakerCommandTest, EveryRouteOpensTheDesignDialog)
{
    for (int i = 0; i < 2; ++i)
        Import(Picture(QStringLiteral("p%1.jpg").arg(i)));
    Show(m_root);
    ASSERT_EQ(g_ItemArray.GetSize(), 2);
    CCmdUI ui(cmd::CardMaker);
    m_frame->UpdateCmdUI(ui);
    EXPECT_TRUE(ui.IsEnabled());

    EXPECT_EQ(OpenAndClose([this] { m_frame->OnCommand(cmd::CardMaker); }), 1);
    QAction* menu = MenuAction(QStringLiteral("vorozuza(&L)..."));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(OpenAndClose([menu] { menu->trigger(); }), 1);
    EXPECT_EQ(OpenAndClose([this] { m_frame->OnCommand(cmd::NaviCardMaker); }), 1);

    // The album the dialog closed and opened again is current, its items shown.
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    EXPECT_EQ(kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(number, m_albumNo);
    EXPECT_EQ(g_ItemArray.GetSize(), 2);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
}

} // namespace
