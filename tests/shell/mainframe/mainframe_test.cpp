#include "platform/imaging/colorref.h"
#include "platform/settings/profile.h"
#include "shell/commands/commandregistry.h"
#include "shell/dialogs/dlgmediaswap.h"
#include "shell/help/helpwindow.h"
#include "shell/mainframe/accelerators.h"
#include "shell/mainframe/appbar.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/fakeframeview.h"
#include "shell/mainframe/framehelp.h"
#include "shell/mainframe/framemenu.h"
#include "shell/mainframe/framestatusbar.h"
#include "shell/mainframe/launchertable.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/menutable.h"
#include "shell/mainframe/modeaccelerators.h"
#include "shell/mainframe/paintgradient.h"
#include "shell/mainframe/toolbartable.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"
#include "support/urlcatcher.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::UrlCatcher;

class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProfileForTests();
        Profile().clear();
        // The update command reaches only a closed port of this machine.
        WriteProfileString(
            QStringLiteral("Browser"), QStringLiteral("UpdateServer"), QStringLiteral("https://127.0.0.1:9"));
        Profile().sync();
        MakeFrame();
    }
    void MakeFrame()
    {
        m_frame = std::make_unique<CMainFrame>([this](CMainFrame&) {
            auto v = std::make_unique<FakeFrameView>();
            m_view = v.get();
            return v;
        });
        ASSERT_TRUE(m_frame->Create());
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    std::unique_ptr<CMainFrame> m_frame;
    FakeFrameView* m_view = nullptr;
    testsupport::MessageRecorder m_boxes;
};

TEST_F(MainFrameTest, BarsAndStatusPanesAsTheTableSays)
{
    EXPECT_EQ(m_frame->minimumSize(), QSize(600, 450));
    for (const ToolBarDef& def : SkinToolBars()) {
        CSkinToolBar* bar = m_frame->ToolBar(def.id);
        ASSERT_NE(bar, nullptr) << def.id;
        EXPECT_EQ(bar->windowTitle(), def.title);
        EXPECT_EQ(bar->isVisible(), def.shownAtStart) << def.id;
        EXPECT_EQ(bar->iconSize(), def.imageSize);
        int buttons = 0;
        for (QAction* a : bar->actions())
            buttons += a->isSeparator() ? 0 : 1;
        EXPECT_EQ(
            buttons, int(std::count_if(def.buttons.begin(), def.buttons.end(), [](int id) { return id; })));
    }
    EXPECT_EQ(m_frame->toolBarArea(m_frame->GetNavigationBar()), Qt::TopToolBarArea);
    EXPECT_EQ(m_frame->toolBarArea(m_frame->GetFavoritesToolBar()), Qt::RightToolBarArea);
    EXPECT_EQ(m_frame->toolBarArea(m_frame->ToolBar(kViewerImageBarId)), Qt::LeftToolBarArea);
    EXPECT_TRUE(m_frame->GetAppBar()->isVisible());
    // Row 0, the launcher settings, is always there.
    EXPECT_EQ(m_frame->GetAppBar()->ButtonCount(), 1);

    for (const StatusPaneDef& pane : StatusPanes()) {
        auto* label = m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("StatusPane%1").arg(pane.id));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->width(), pane.width);
        EXPECT_TRUE(label->text().isEmpty());
    }
    m_frame->ShowItemCount(12);
    EXPECT_EQ(m_frame->StatusPanes().PaneText(2103), QStringLiteral("12 個のデータ"));
    m_frame->ShowItemCount(-1);
    EXPECT_TRUE(m_frame->StatusPanes().PaneText(2103).isEmpty());

    // A text wider than its pane widens the pane to show all of it; a shorter
    // one later leaves the pane as wide.
    for (const StatusPaneDef& pane : StatusPanes()) {
        auto* label = m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("StatusPane%1").arg(pane.id));
        const QString text = QStringLiteral("24bit カラー 1920 x 1080");
        m_frame->SetStatusPaneText(pane.id, text);
        const int room = label->contentsRect().width() - 2 * label->margin();
        EXPECT_GE(room, label->fontMetrics().horizontalAdvance(text)) << pane.id;
        const int wide = label->width();
        m_frame->SetStatusPaneText(pane.id, QStringLiteral("1"));
        EXPECT_EQ(label->width(), wide);
    }
}

// A bar's pictures are drawn when it is first shown.
TEST_F(MainFrameTest, BarPicturesWhenFirstShown)
{
    for (const ToolBarDef& def : SkinToolBars())
        EXPECT_EQ(m_frame->ToolBar(def.id)->PicturesDrawn(), def.shownAtStart) << def.id;
    CSkinToolBar* edit = m_frame->ToolBar(kImageEditBarId);
    edit->show();
    EXPECT_TRUE(edit->PicturesDrawn());
    int pictures = 0;
    for (QAction* a : edit->actions())
        pictures += a->isSeparator() ? 0 : !a->icon().isNull();
    EXPECT_GT(pictures, 0);
}

// The icon theme is chosen when the frame is made, not when a bar is first
// shown: the bars' own buttons (their extension buttons) and every widget made
// before the first show take their standard pictures as they are made.
TEST(MainFrameThemeTest, ChosenBeforeAnyBarIsShown)
{
    ResetProfileForTests();
    CMainFrame frame([](CMainFrame&) { return std::make_unique<FakeFrameView>(); });
    ASSERT_TRUE(frame.Create());
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(QIcon::themeName().isEmpty());
    EXPECT_NE(QIcon::themeName(), QStringLiteral("hicolor"));
}

TEST_F(MainFrameTest, EveryMenuCommandIsHandledOrGreyed)
{
    UrlCatcher urls;
    QSignalSpy unhandled(m_frame.get(), &CMainFrame::commandUnhandled);
    // A command that opens a dialog gets it closed again at once.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    closer.start();
    QStringList popups;
    for (QAction* top : m_frame->menuBar()->actions())
        popups << top->text();
    EXPECT_EQ(popups,
        (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("編集(&E)"), QStringLiteral("表示(&V)"),
            QStringLiteral("ツール(&T)"), QStringLiteral("お気に入り(&A)"), QStringLiteral("ヘルプ(&H)")}));
    std::function<void(const std::vector<MenuItemDef>&)> walk = [&](const std::vector<MenuItemDef>& items) {
        for (const MenuItemDef& item : items) {
            if (!item.children.empty()) {
                walk(item.children);
                continue;
            }
            if (item.id <= 0 || item.id == cmd::AppExit)
                continue;
            QAction* a = m_frame->Menus().MenuAction(item.id);
            ASSERT_NE(a, nullptr) << item.id;
            EXPECT_EQ(a->text(), item.text);
            CCmdUI ui(item.id);
            m_frame->UpdateCmdUI(ui);
            // A command whose feature is not part of the program is greyed.
            if (!Commands().IsRegistered(item.id)) {
                EXPECT_FALSE(ui.IsEnabled()) << item.id;
                continue;
            }
            m_frame->OnCommand(item.id);
            if (m_frame->IsFullScreen())
                m_frame->OnCommand(cmd::FullScreen);
        }
    };
    walk(BrowserMenu());
    EXPECT_EQ(unhandled.count(), 0) << (unhandled.isEmpty() ? 0 : unhandled.first().first().toInt());
    // The web pages went to the browser.
    EXPECT_TRUE(urls.opened.contains(QUrl(CFrameHelp::HomePageUrl())));
    EXPECT_TRUE(urls.opened.contains(QUrl(CFrameHelp::SupportPageUrl())));
    // Every bar button is handled or greyed as well.
    for (CSkinToolBar* bar : m_frame->AllBars()) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || !a->data().isValid())
                continue;
            const int id = a->data().toInt();
            CCmdUI ui(id);
            m_frame->UpdateCmdUI(ui);
            if (!ui.IsEnabled() || id == cmd::FullScreen || id == cmd::FullScreenRestore)
                continue;
            m_frame->OnCommand(id);
        }
    }
    EXPECT_EQ(unhandled.count(), 0) << (unhandled.isEmpty() ? 0 : unhandled.first().first().toInt());
}

// While the pointer rests on a menu item or a tool-bar button, the status bar
// says what the command does; the line goes when the menu closes.
TEST_F(MainFrameTest, PromptsOfMenuItemsAndButtonsShowOnTheStatusBar)
{
    QMenu* view = nullptr;
    QAction* add = nullptr;
    for (QAction* top : m_frame->menuBar()->actions())
        if (QMenu* m = top->menu())
            for (QAction* a : m->actions())
                if (a->data().toInt() == cmd::RegisterAlbum) {
                    view = m;
                    add = a;
                }
    ASSERT_NE(add, nullptr);
    // Without an album tree the item is greyed here: a greyed item under the
    // pointer still says what its command would do.
    ASSERT_FALSE(add->isEnabled());
    view->popup(m_frame->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    view->setActiveAction(add);
    EXPECT_EQ(m_frame->statusBar()->currentMessage(), QStringLiteral("アルバムを追加します。"));
    // An item without a prompt of its own leaves the line empty.
    for (QAction* a : view->actions())
        if (a->data().toInt() == cmd::ViewStatusBar)
            view->setActiveAction(a);
    EXPECT_EQ(m_frame->statusBar()->currentMessage(), QString());
    view->setActiveAction(add);
    view->hide();
    EXPECT_EQ(m_frame->statusBar()->currentMessage(), QString());

    // The navigation bar's 修整ナビ button.
    CSkinToolBar* bar = m_frame->ToolBar(kNavigationBarId);
    QWidget* button = nullptr;
    for (QAction* a : bar->actions())
        if (a->data().toInt() == cmd::NaviRetouch)
            button = bar->widgetForAction(a);
    ASSERT_NE(button, nullptr);
    QTest::mouseMove(button, button->rect().center());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return m_frame->statusBar()->currentMessage() == QStringLiteral("画像の修整をナビゲートします。");
        },
        60000))
        << qPrintable(m_frame->statusBar()->currentMessage());
}

// A file dialog made by Qt's own functions over the window (the launchers' and
// the slideshow's music choices) shows its kind and date columns whole too.
TEST_F(MainFrameTest, AnyFileDialogOverTheWindowShowsItsColumnsWhole)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const QString folder = testsupport::MakeTempDir(QStringLiteral("columns"));
    for (const char* name : {"海.jpg", "運動会の写真.png", "memo.txt"}) {
        QFile f(folder + u'/' + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(123456, 'x'));
    }
    QFileDialog dialog(m_frame.get());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(440, 400);
    dialog.setDirectory(folder);
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(model && details);
    auto fits = [&] {
        const QModelIndex root = details->rootIndex();
        if (model->rowCount(root) < 3)
            return false;
        for (int column = 1; column < details->header()->count(); ++column)
            for (int row = 0; row < model->rowCount(root); ++row)
                if (details->columnWidth(column)
                    < details->sizeHintForIndex(model->index(row, column, root)).width())
                    return false;
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(fits, 60000));
    dialog.hide();
    QLocale::setDefault(saved);
}

TEST_F(MainFrameTest, NavigatorsOfAbsentFeaturesAreGreyed)
{
    // Navigators and printing whose features are absent are greyed: the frame
    // holds no stand-in rows for them (the features' own rows answer the
    // selection; their test runs them in the whole program).
    for (int id : {cmd::NaviRetouch, cmd::NaviOutput, cmd::NaviUse, cmd::Print}) {
        CCmdUI ui(id);
        m_frame->UpdateCmdUI(ui);
        EXPECT_FALSE(ui.IsEnabled()) << id;
    }
    // The card-maker button of the navigation bar goes through command 33009.
    QSignalSpy routed(m_frame.get(), &CMainFrame::commandRouted);
    m_frame->OnCommand(cmd::NaviCardMaker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return routed.count() >= 2; }, 60000));
    EXPECT_EQ(routed.last().first().toInt(), cmd::CardMaker);
}

TEST_F(MainFrameTest, PreviewToolsFollowThePreview)
{
    const int tools[]{
        cmd::PreviewDrag, cmd::PreviewZoom, cmd::PreviewFit, cmd::PreviewFitWidth, cmd::PreviewFitHeight};
    struct Case {
        bool shown, image;
        int mode;
        bool enabled, dragChecked, zoomChecked;
    } cases[]{
        {true, true, 1, true, true, false},
        {true, true, 2, true, false, true},
        {false, true, 2, false, false, true},
        {true, false, 1, false, true, false},
    };
    for (const Case& c : cases) {
        m_view->previewShown = c.shown;
        m_view->previewHasImage = c.image;
        m_view->previewToolMode = c.mode;
        for (int id : tools) {
            CCmdUI ui(id);
            m_frame->UpdateCmdUI(ui);
            EXPECT_EQ(ui.IsEnabled(), c.enabled) << id;
            if (id == cmd::PreviewDrag) {
                EXPECT_EQ(ui.Checked(), std::optional<bool>(c.dragChecked));
            } else if (id == cmd::PreviewZoom) {
                EXPECT_EQ(ui.Checked(), std::optional<bool>(c.zoomChecked));
            } else {
                EXPECT_FALSE(ui.Checked().has_value()) << "the fits carry no check";
            }
        }
    }
    for (int id : tools)
        m_frame->OnCommand(id);
    EXPECT_TRUE(m_view->previewToolCommands.empty()) << "greyed without a picture";
    m_view->previewHasImage = true;
    for (int id : tools)
        m_frame->OnCommand(id);
    EXPECT_EQ(m_view->previewToolCommands, std::vector<int>(std::begin(tools), std::end(tools)));
}

TEST_F(MainFrameTest, CommandsReachTheViewFirstAndAcceleratorsFollowTheMode)
{
    EXPECT_EQ(m_frame->Accelerators().ActiveTable(), 128);
    m_frame->activateWindow();
    QSignalSpy routed(m_frame.get(), &CMainFrame::commandRouted);
    QTest::keyClick(m_frame.get(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(routed.count(), 1);
    EXPECT_EQ(routed.first().first().toInt(), cmd::SelectAll);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_view->commands.empty(); }, 60000));
    EXPECT_EQ(m_view->commands.back(), cmd::SelectAll) << "the key runs the view's row";

    m_frame->LoadModeAccelerators(1);
    EXPECT_EQ(m_frame->Accelerators().ActiveTable(), 133);
    m_frame->LoadModeAccelerators(2);
    EXPECT_EQ(m_frame->Accelerators().ActiveTable(), 0);
    struct {
        bool viewer;
        int mode, state, table;
    } table[]{{false, 0, 0, 128}, {false, 0, 1, 133}, {true, 0, 0, 137}, {true, 1, 0, 263}, {true, 2, 0, 265},
        {true, 3, 1, 138}, {true, 0, 5, 0}};
    for (const auto& t : table)
        EXPECT_EQ(AcceleratorTableFor(t.viewer, t.mode, t.state), t.table);
    bool escGivesBack = false;
    for (const AcceleratorDef& a : AcceleratorTable(137))
        escGivesBack |= a.key == QKeyCombination(Qt::Key_Escape) && a.command == cmd::BackToBrowser;
    EXPECT_TRUE(escGivesBack);
}

TEST_F(MainFrameTest, FullScreenRestoresShowStateMenuAndBars)
{
    CSkinToolBar* viewerBar = m_frame->ToolBar(kViewerImageBarId);
    viewerBar->show();
    m_frame->statusBar()->hide();
    m_frame->OnCommand(cmd::FullScreen);
    EXPECT_TRUE(m_frame->IsFullScreen());
    EXPECT_TRUE(m_frame->isFullScreen());
    EXPECT_FALSE(m_frame->menuBar()->isVisible());
    EXPECT_FALSE(viewerBar->isVisible());
    EXPECT_TRUE(m_frame->IsFullScreenToolBarVisible());
    m_frame->OnCommand(cmd::FullScreen);
    EXPECT_FALSE(m_frame->IsFullScreen());
    EXPECT_FALSE(m_frame->isFullScreen());
    EXPECT_TRUE(m_frame->menuBar()->isVisible());
    EXPECT_TRUE(viewerBar->isVisible());
    EXPECT_FALSE(m_frame->statusBar()->isVisible()) << "hidden before, hidden after";
    EXPECT_FALSE(m_frame->IsFullScreenToolBarVisible());

    // A restore by the window manager while full screen goes through 32930.
    QSignalSpy routed(m_frame.get(), &CMainFrame::commandRouted);
    m_frame->OnCommand(cmd::FullScreen);
    m_frame->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_frame->IsFullScreen(); }, 60000));
    QList<int> ids;
    for (const auto& call : routed)
        ids << call.first().toInt();
    EXPECT_TRUE(ids.contains(cmd::FullScreenRestore));
}

// Full screen is left by every way a user tries: Escape, F11, the bar's own
// restore button and the menu's command; its bar takes a row of its own at
// the top instead of covering the navigation bar.
TEST_F(MainFrameTest, FullScreenIsLeftByEscapeF11AndItsBarsButton)
{
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    const struct {
        const char* way;
        std::function<void()> leave;
    } ways[] = {
        {"Escape", [&] { QTest::keyClick(m_frame.get(), Qt::Key_Escape); }},
        {"F11", [&] { QTest::keyClick(m_frame.get(), Qt::Key_F11); }},
        {"restore button",
            [&] {
                for (QAction* a : m_frame->ToolBar(kFullScreenBarId)->actions())
                    if (a->data().toInt() == cmd::FullScreenRestore)
                        a->trigger();
            }},
        {"menu", [&] { m_frame->OnCommand(cmd::FullScreen); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        QTest::keyClick(m_frame.get(), Qt::Key_F11);
        ASSERT_TRUE(m_frame->IsFullScreen());
        CSkinToolBar* bar = m_frame->ToolBar(kFullScreenBarId);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FALSE(bar->isWindow());
        EXPECT_EQ(m_frame->toolBarArea(bar), Qt::TopToolBarArea);
        // A row of its own: it overlaps no other bar.
        for (int id : {kNavigationBarId, kOperationBarId}) {
            CSkinToolBar* other = m_frame->ToolBar(id);
            if (other->isVisible()) {
                EXPECT_FALSE(other->geometry().intersects(bar->geometry())) << id;
            }
        }
        w.leave();
        QCoreApplication::processEvents();
        EXPECT_FALSE(m_frame->IsFullScreen());
        EXPECT_TRUE(m_frame->menuBar()->isVisible());
        EXPECT_FALSE(bar->isVisible());
    }
}

// What the frame goes through between Escape and its settled size: a resize
// and, for its inner view, every size it is given.
class SizeRecorder : public QObject
{
public:
    QList<QSize> sizes;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            sizes << static_cast<QResizeEvent*>(event)->size();
        else if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Leaving full screen from a maximized window asks the window system for one
// change only, back to the maximized size (a maximized window stays maximized
// under full screen), and the frame's view is given its final size once, with
// the menu and bars already back, instead of passing through the normal size
// and a size without the bars.
TEST_F(MainFrameTest, LeavingFullScreenGoesStraightBackToTheMaximizedWindow)
{
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    m_frame->showMaximized();
    QTRY_VERIFY(m_frame->windowHandle()->windowStates() & Qt::WindowMaximized);
    QCoreApplication::processEvents();
    const QRect maximized = m_frame->geometry();
    const QSize viewMaximized = m_frame->centralWidget()->size();
    QTest::keyClick(m_frame.get(), Qt::Key_F11);
    ASSERT_TRUE(m_frame->IsFullScreen());
    QTRY_VERIFY(m_frame->windowHandle()->windowStates() & Qt::WindowFullScreen);
    EXPECT_TRUE(m_frame->windowHandle()->windowStates() & Qt::WindowMaximized)
        << "the window system must not be asked to drop the maximized state";
    QTRY_VERIFY(m_frame->centralWidget()->size() != viewMaximized);

    QList<Qt::WindowStates> states;
    QObject::connect(m_frame->windowHandle(), &QWindow::windowStateChanged, m_frame.get(),
        [&](Qt::WindowState) { states << m_frame->windowHandle()->windowStates(); });
    SizeRecorder frameSizes, viewSizes;
    m_frame->installEventFilter(&frameSizes);
    m_frame->centralWidget()->installEventFilter(&viewSizes);
    QTest::keyClick(m_frame.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_frame->IsFullScreen());
    QTRY_VERIFY(viewSizes.paints > 0 && m_frame->centralWidget()->size() == viewMaximized);
    QCoreApplication::processEvents();
    m_frame->removeEventFilter(&frameSizes);
    m_frame->centralWidget()->removeEventFilter(&viewSizes);

    EXPECT_EQ(m_frame->geometry(), maximized);
    EXPECT_TRUE(m_frame->menuBar()->isVisible());
    EXPECT_EQ(m_frame->windowHandle()->windowStates(), Qt::WindowStates(Qt::WindowMaximized));
    for (Qt::WindowStates s : states)
        EXPECT_TRUE(s & Qt::WindowMaximized) << "no step through the normal size";
    for (const QSize& s : frameSizes.sizes)
        EXPECT_EQ(s, maximized.size()) << "no step through another size";
    EXPECT_EQ(viewSizes.sizes, QList<QSize>{viewMaximized}) << "the view passes through no other size";
}

TEST_F(MainFrameTest, BarTogglesChecksAndLauncherEntries)
{
    for (auto [command, bar] : {std::pair{cmd::ViewImageToolBar, kPreviewImageBarId},
             std::pair{cmd::ViewFavoritesToolBar, kFavoritesBarId},
             std::pair{cmd::ViewOperationToolBar, kOperationBarId},
             std::pair{cmd::ViewNavigationBar, kNavigationBarId}}) {
        const bool before = m_frame->ToolBar(bar)->isVisible();
        m_frame->OnCommand(command);
        EXPECT_NE(m_frame->ToolBar(bar)->isVisible(), before);
        CCmdUI ui(command);
        m_frame->UpdateCmdUI(ui);
        EXPECT_EQ(ui.Checked().value_or(!before), !before);
    }
    // The launcher table always holds its settings row, so the toggle is on.
    EXPECT_EQ(m_frame->Launchers().m_nAppCount, 1);
    CCmdUI appUi(cmd::ViewAppBar);
    m_frame->UpdateCmdUI(appUi);
    EXPECT_TRUE(appUi.IsEnabled());
    // Without any row the application-bar toggle is off; with one it hides the bar.
    m_frame->Launchers().m_nAppCount = 0;
    CCmdUI noRows(cmd::ViewAppBar);
    m_frame->UpdateCmdUI(noRows);
    EXPECT_FALSE(noRows.IsEnabled());
    m_frame->Launchers().m_nAppCount = 1;
    m_frame->OnCommand(cmd::ViewAppBar);
    EXPECT_FALSE(m_frame->GetAppBar()->isVisible());
    m_frame->Launchers().m_nAppCount = 0;
    m_frame->GetAppBar()->hide();

    // Launcher entries in the Tools menu: entry 0 is the settings entry.
    m_frame->Launchers().m_nAppCount = 12;
    for (int i = 0; i < 12; ++i)
        m_frame->Launchers().m_launcherNames[size_t(i)] = QStringLiteral("App%1").arg(i);
    m_frame->Launchers().m_launcherNames[3] = QStringLiteral("Photo&Edit");
    QMenu tools;
    m_frame->Launchers().RebuildLauncherMenu(&tools);
    QStringList texts;
    for (QAction* a : tools.actions())
        texts << a->text();
    ASSERT_EQ(texts.size(), 11);
    EXPECT_EQ(texts[0], QStringLiteral("App1(&1)"));
    EXPECT_EQ(texts[2], QStringLiteral("Photo&Edit"));
    EXPECT_EQ(texts[8], QStringLiteral("App9(&9)"));
    EXPECT_EQ(texts[9], QStringLiteral("App10(&0)"));
    EXPECT_EQ(tools.actions()[0]->data().toInt(), cmd::LauncherFirst + 1);
    m_frame->Launchers().m_nAppCount = 1;
    m_frame->Launchers().RebuildLauncherMenu(&tools);
    EXPECT_TRUE(tools.actions().isEmpty());
}

TEST_F(MainFrameTest, ReadMeChoiceByDate)
{
    UrlCatcher urls;
    const QString dir = testsupport::MakeTempDir(QStringLiteral("prog")) + QLatin1Char('/');
    const QString saved = g_ProgramDir;
    g_ProgramDir = dir;
    auto write = [&](const QString& name, const QDateTime& when) {
        QFile f(dir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        f.setFileTime(when, QFileDevice::FileModificationTime);
    };
    const QDateTime old(QDate(2003, 6, 1), QTime(0, 0)), recent(QDate(2010, 1, 1), QTime(0, 0));
    m_frame->OnCommand(cmd::ReadMe);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("readme が見つかりません。"));
    write(QStringLiteral("readme.txt"), old);
    m_frame->OnCommand(cmd::ReadMe);
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.last().toLocalFile(), dir + QStringLiteral("readme.txt"))
        << "old, but the only one";
    write(QStringLiteral("readme.htm"), old);
    m_frame->OnCommand(cmd::ReadMe);
    EXPECT_EQ(urls.opened.last().toLocalFile(), dir + QStringLiteral("readme.htm"));
    write(QStringLiteral("readme.txt"), recent);
    m_frame->OnCommand(cmd::ReadMe);
    EXPECT_EQ(urls.opened.last().toLocalFile(), dir + QStringLiteral("readme.txt"));
    g_ProgramDir = saved;
}

// The program's icon is drawn beside the program at build time: the window
// shows it after the start-up, the about box (opened by its command) shows it
// with the credits, and the desktop entry beside the program starts the
// program with it.
TEST_F(MainFrameTest, IconAboutBoxAndDesktopEntryBesideTheProgram)
{
    const QString saved = g_ProgramDir;
    const QString programDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    g_ProgramDir = programDir;
    const QImage icon(programDir + QStringLiteral("orrinda.png"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(256, 256));
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << "a transparent ground";
    EXPECT_EQ(icon.pixelColor(128, 128).alpha(), 255);

    m_frame.reset();
    MakeFrame();
    // The start-up reads it once its first pictures are painted.
    m_frame->SelectStartupDesktop();
    QApplication::processEvents();
    EXPECT_FALSE(m_frame->windowIcon().isNull());

    bool shown = false;
    testsupport::WhenModal("CAboutDlg", [&](QWidget* w) {
        shown = true;
        auto* picture = w->findChild<QLabel*>(QStringLiteral("AboutIcon"));
        auto* credits = w->findChild<QLabel*>(QStringLiteral("AboutCredits"));
        EXPECT_TRUE(picture && !picture->pixmap().isNull());
        EXPECT_TRUE(credits && credits->text().contains(QStringLiteral("Qt ")));
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_TRUE(Commands().Evaluate(cmd::About).IsEnabled());
    m_frame->OnCommand(cmd::About);
    EXPECT_TRUE(shown);

    QFile entry(programDir + QStringLiteral("orrinda.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=") + programDir + QStringLiteral("orrinda.png")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"") + programDir + QStringLiteral("orrinda\" %F")));
    g_ProgramDir = saved;
}

TEST_F(MainFrameTest, AppBarTakesOnlyItemDrags)
{
    CAppBar* bar = m_frame->GetAppBar();
    m_frame->Launchers().m_nAppCount = 3;
    bar->SetButtonCount(3);
    QApplication::processEvents();
    const QPoint onFirst = bar->widgetForAction(bar->actions()[0])->geometry().center();
    QSignalSpy posted(bar, &CAppBar::commandPosted);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.jpg"))});
    QDragEnterEvent refused(onFirst, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(bar->HotButton(), -1);

    QMimeData items;
    items.setData(
        QStringLiteral("application/x-qt-windows-mime;value=\"TVCkVProCBFormat\""), QByteArray(16, '\0'));
    QDragEnterEvent enter(onFirst, Qt::CopyAction, &items, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(bar->HotButton(), 0);
    QDropEvent drop(QPointF(onFirst), Qt::CopyAction, &items, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drop);
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.first().first().toInt(), cmd::LauncherFirst);
    EXPECT_EQ(bar->HotButton(), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_view->sentToApplication.empty(); }, 60000));
    EXPECT_EQ(m_view->sentToApplication.front(), 0);

    bar->hide();
    EXPECT_EQ(bar->HitTest(onFirst), -1);
}

TEST_F(MainFrameTest, MediaPromptAsksThroughTheMediaDialog)
{
    QString shownLabel;
    testsupport::WhenModal("CDlgMediaSwap", [&](QWidget* w) {
        auto* dlg = static_cast<CDlgMediaSwap*>(w);
        shownLabel = dlg->m_strLabel;
        dlg->EndDialog(IDOK);
    });
    EXPECT_EQ(m_frame->PromptMediaSwap(QStringLiteral("1A2B-3C4D"), QStringLiteral("PHOTO_2006")), IDOK);
    EXPECT_EQ(shownLabel, QStringLiteral("PHOTO_2006"));
    testsupport::WhenModal(
        "CDlgMediaSwap", [](QWidget* w) { static_cast<CDlgMediaSwap*>(w)->EndDialog(IDCANCEL); });
    EXPECT_EQ(m_frame->PromptMediaSwap(QStringLiteral("1A2B-3C4D"), QStringLiteral("PHOTO_2006")), IDCANCEL);
    EXPECT_TRUE(m_frame->isEnabled());
}

TEST_F(MainFrameTest, PlacementAndBarStateSurviveCloseAndReopen)
{
    m_frame->setGeometry(40, 50, 700, 520);
    m_frame->GetFavoritesToolBar()->hide();
    m_frame->close();
    m_frame.reset();
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("MainFrameWidth"), 0), 700);
    MakeFrame();
    EXPECT_EQ(m_frame->size(), QSize(700, 520));
    EXPECT_FALSE(m_frame->GetFavoritesToolBar()->isVisible());
}

// The bars hidden at the start (the viewer's, the slideshow's, the full-screen
// bar) are made after the first paint, or when first asked for: each then
// stands where the last close left it, whole and with its buttons in the state
// their rules give, as if it had been made with the frame. A bar the user moved
// since the start stays where the user put it.
TEST_F(MainFrameTest, BarsHiddenAtTheStartAreMadeLaterWholeAndInTheirStoredPlaces)
{
    auto madeBars = [this] {
        QSet<QString> names;
        for (auto* bar : m_frame->findChildren<CSkinToolBar*>())
            names << bar->objectName();
        return names;
    };
    auto nameOf
        = [](int id) { return QStringLiteral("ToolBar-%1").arg(id, 4, 16, QLatin1Char('0')).toUpper(); };
    // The viewer's image bar and the annotation bar moved, the favourites bar hidden.
    m_frame->addToolBar(Qt::RightToolBarArea, m_frame->ToolBar(kViewerImageBarId));
    m_frame->addToolBar(Qt::BottomToolBarArea, m_frame->ToolBar(kAnnotationBarId));
    m_frame->GetFavoritesToolBar()->hide();
    m_frame->close();
    m_frame.reset();
    MakeFrame();
    for (const ToolBarDef& def : SkinToolBars())
        EXPECT_EQ(madeBars().contains(nameOf(def.id)), def.shownAtStart) << def.id;
    EXPECT_FALSE(m_frame->GetFavoritesToolBar()->isVisible());

    // Asked for, all of them come at once, where they were.
    CSkinToolBar* viewerBar = m_frame->ToolBar(kViewerImageBarId);
    ASSERT_NE(viewerBar, nullptr);
    for (const ToolBarDef& def : SkinToolBars()) {
        CSkinToolBar* bar = m_frame->findChild<CSkinToolBar*>(nameOf(def.id));
        ASSERT_NE(bar, nullptr) << def.id;
        EXPECT_EQ(bar->windowTitle(), def.title);
        EXPECT_EQ(bar->iconSize(), def.imageSize);
        if (def.shownAtStart)
            continue;
        EXPECT_FALSE(bar->isVisible()) << def.id;
        int buttons = 0;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                continue;
            ++buttons;
            CCmdUI ui(a->data().toInt());
            m_frame->UpdateCmdUI(ui);
            EXPECT_EQ(a->isEnabled(), ui.IsEnabled()) << def.id << " " << a->data().toInt();
            EXPECT_FALSE(a->toolTip().isEmpty()) << def.id << " " << a->data().toInt();
        }
        EXPECT_EQ(
            buttons, int(std::count_if(def.buttons.begin(), def.buttons.end(), [](int id) { return id; })));
    }
    EXPECT_EQ(m_frame->toolBarArea(viewerBar), Qt::RightToolBarArea);
    EXPECT_EQ(m_frame->toolBarArea(m_frame->ToolBar(kAnnotationBarId)), Qt::BottomToolBarArea);
    EXPECT_FALSE(m_frame->GetFavoritesToolBar()->isVisible());
    // Shown (as the viewer shows it), the bar has its pictures.
    viewerBar->show();
    EXPECT_TRUE(viewerBar->PicturesDrawn());
    for (QAction* a : viewerBar->actions())
        EXPECT_FALSE(a->icon().isNull()) << a->data().toInt();

    // A shown bar the user moved before the others are made stays moved; the
    // others take their first places.
    m_frame->close();
    m_frame.reset();
    MakeFrame();
    m_frame->addToolBar(Qt::BottomToolBarArea, m_frame->GetNavigationBar());
    EXPECT_EQ(m_frame->toolBarArea(m_frame->ToolBar(kViewerImageBarId)), Qt::LeftToolBarArea);
    EXPECT_EQ(m_frame->toolBarArea(m_frame->GetNavigationBar()), Qt::BottomToolBarArea);
}

TEST_F(MainFrameTest, StoredSettingsShapeTheFrame)
{
    m_frame.reset();
    (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("MainFrameWidth"), 5000);
    (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("MainFrameHeight"), 4000);
    (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("MainFrameLeft"), 9000);
    (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("MainFrameTop"), 9000);
    (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("KankyoColorGradient1"), 0x0000FF);
    MakeFrame();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(m_frame->width(), screen.width());
    EXPECT_LE(m_frame->height(), screen.height());
    EXPECT_TRUE(screen.intersects(m_frame->geometry())) << "an origin on no screen is centred";
    EXPECT_EQ(m_frame->GradientTop(), 0x0000FFu);
    QImage bar(m_frame->GetNavigationBar()->size(), QImage::Format_RGB32);
    m_frame->GetNavigationBar()->render(&bar);
    EXPECT_GE(QColor(bar.pixel(bar.width() - 2, 0)).red(), 240)
        << "the bar gradient starts in the stored top colour";
}

TEST(FramePlacementTest, StoredSizeClippedAndPositionChecked)
{
    const QRect screen(0, 0, 1280, 800);
    EXPECT_FALSE(FramePlacement(0, 600, std::nullopt, std::nullopt, screen, {screen}));
    EXPECT_FALSE(FramePlacement(800, 0, 10, 10, screen, {screen}));
    EXPECT_EQ(
        *FramePlacement(2000, 1000, std::nullopt, std::nullopt, screen, {screen}), QRect(0, 0, 1280, 800));
    EXPECT_EQ(
        *FramePlacement(800, 600, std::nullopt, std::nullopt, screen, {screen}), QRect(240, 100, 800, 600));
    EXPECT_EQ(*FramePlacement(800, 600, 20, 30, screen, {screen}), QRect(20, 30, 800, 600));
    EXPECT_EQ(*FramePlacement(800, 600, 5000, 4000, screen, {screen}), QRect(240, 100, 800, 600))
        << "a position on no screen is centred";
}

// Within one menu (and the bar itself) no two entries share their access key,
// so that each key reaches its own entry at once.
TEST(MenuTableTest, AccessKeysAreUniqueInEachMenu)
{
    const QRegularExpression key(QStringLiteral("&(.)"));
    std::function<void(const std::vector<MenuItemDef>&, const QString&)> check
        = [&](const std::vector<MenuItemDef>& items, const QString& where) {
              QHash<QChar, QString> seen;
              for (const MenuItemDef& item : items) {
                  if (item.id == 0 && item.children.empty())
                      continue;
                  const QString text = item.text.section(u'\t', 0, 0);
                  const QRegularExpressionMatch m = key.match(text);
                  if (m.hasMatch()) {
                      const QChar c = m.captured(1).at(0).toUpper();
                      EXPECT_FALSE(seen.contains(c)) << qPrintable(
                          where + QStringLiteral(": ") + seen.value(c) + QStringLiteral(" / ") + text);
                      seen.insert(c, text);
                  }
                  if (!item.children.empty())
                      check(item.children, where + QStringLiteral(" > ") + text);
              }
          };
    for (const int id : {128, 137, 263, 265, 266})
        check(MenuResource(id), QString::number(id));
}

TEST(FileSizeTextTest, UnitsByQuotient)
{
    EXPECT_EQ(FileSizeText(1024), QStringLiteral("1024.00 バイト"));
    EXPECT_EQ(FileSizeText(1025), QStringLiteral("1.00 KB"));
    EXPECT_EQ(FileSizeText(0), QStringLiteral("0.00 バイト"));
    EXPECT_EQ(FileSizeText(3 * 1024 * 1024 + 512 * 1024), QStringLiteral("3.50 MB"));
    EXPECT_EQ(FileSizeText(qint64(5) << 30), QStringLiteral("5.00 GB"));
}

TEST(PaintGradientTest, BandsOfTwoPixels)
{
    const QColor top(0, 0, 0), bottom(200, 100, 50);
    QImage img(4, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        PaintGradient(p, img.rect(), top, bottom, true);
    }
    // Bands at 0, 2, 4, 6, 8 step over height - 2 = 8.
    for (int y = 0; y < 10; ++y) {
        const int band = y / 2 * 2;
        EXPECT_EQ(
            QColor(img.pixel(1, y)), QColor((200 * band + 4) / 8, (100 * band + 4) / 8, (50 * band + 4) / 8))
            << y;
    }
    QImage one(3, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    {
        QPainter p(&one);
        PaintGradient(p, one.rect(), top, bottom, true);
    }
    EXPECT_EQ(QColor(one.pixel(0, 0)), bottom) << "under 2 pixels: the bottom colour only";
    QImage two(3, 2, QImage::Format_RGB32);
    {
        QPainter p(&two);
        PaintGradient(p, two.rect(), top, bottom, true);
    }
    EXPECT_EQ(QColor(two.pixel(0, 1)), top) << "a height of 2 is one band in the top colour";
    EXPECT_EQ(ColorOfRef(0xBDA2A5), QColor(0xA5, 0xA2, 0xBD));
}

} // namespace

// F1 opens the help installed beside the program in the program's own window,
// which can hand the page to the desktop's browser; the read-me command opens the
// read-me there. Every help page's pages and pictures are there too.
TEST_F(MainFrameTest, F1AndTheReadMeOpenWhatIsBesideTheProgram)
{
    const QString saved = g_ProgramDir;
    const QString programDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    g_ProgramDir = programDir;
    UrlCatcher urls;
    m_boxes.clear();
    m_frame->show();
    m_frame->activateWindow();
    QTest::keyClick(m_frame.get(), Qt::Key_F1);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    auto* window = m_frame->findChild<CHelpWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(
        window->Browser()->source(), QUrl::fromLocalFile(programDir + QStringLiteral("help/index.html")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orrinda ヘルプ"));
    EXPECT_TRUE(urls.opened.isEmpty()) << "the help needs no browser";
    // "ブラウザで開く" hands the page shown to the desktop.
    window->BrowserLink()->linkActivated(QStringLiteral("browser"));
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.last(), QUrl::fromLocalFile(programDir + QStringLiteral("help/index.html")));
    m_frame->OnCommand(cmd::ReadMe);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    ASSERT_EQ(urls.opened.size(), 2);
    EXPECT_EQ(urls.opened.last(), QUrl::fromLocalFile(programDir + QStringLiteral("readme.txt")));
    EXPECT_TRUE(QFile(programDir + QStringLiteral("readme.txt")).size() > 0);

    // Every page the index links and every picture a page shows are there.
    const QDir help(programDir + QStringLiteral("help"));
    const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"#:]+)\""));
    int pictures = 0;
    for (const QString& page : help.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile f(help.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(page);
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = reference.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFileInfo(help.filePath(target)).isFile()) << qPrintable(page + u' ' + target);
            pictures += target.endsWith(QStringLiteral(".png")) ? 1 : 0;
        }
    }
    EXPECT_GE(pictures, 3) << "the help shows the windows it describes";

    // Each page opens in the help window with its title, and every picture it
    // shows is loaded there.
    for (const QString& page : help.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        SCOPED_TRACE(page.toStdString());
        ASSERT_TRUE(window->ShowPage(help.filePath(page)));
        EXPECT_FALSE(window->Browser()->documentTitle().isEmpty());
        EXPECT_EQ(window->windowTitle(), window->Browser()->documentTitle());
        // The page's own name and the help's name, each said once.
        const QStringList parts = window->windowTitle().split(QStringLiteral(" - "));
        EXPECT_EQ(QSet<QString>(parts.begin(), parts.end()).size(), parts.size())
            << qPrintable(window->windowTitle());
        EXPECT_GT(window->Browser()->toPlainText().size(), 20);
        for (QTextBlock b = window->Browser()->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                    image.isValid()) {
                    const QVariant loaded = window->Browser()->document()->resource(
                        QTextDocument::ImageResource, QUrl(image.name()));
                    EXPECT_TRUE(loaded.isValid() && !loaded.value<QImage>().isNull())
                        << qPrintable(image.name());
                }
    }
    g_ProgramDir = saved;
}

// The help window over pages of the test's own: links are followed by the keys
// a user would press, the pictures are drawn, back and the contents button lead
// home, a web address goes to the desktop, and missing help says so.
TEST_F(MainFrameTest, TheHelpWindowFollowsLinksAndDrawsPictures)
{
    const QString saved = g_ProgramDir;
    const QString dir = testsupport::MakeTempDir(QStringLiteral("prog")) + QLatin1Char('/');
    g_ProgramDir = dir;
    m_boxes.clear();
    m_frame->OnCommand(cmd::HelpContents);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("ヘルプを起動できません。"));
    EXPECT_EQ(m_frame->findChild<CHelpWindow*>(), nullptr);

    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("help")));
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir + QStringLiteral("help/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("index.html"),
        "<html><head><meta charset=\"utf-8\"><title>目次のページ</title></head><body>"
        "<p><a href=\"red.html\">赤い絵</a></p><p><a href=\"https://example.org/\">外</a></p></body></html>");
    write(QStringLiteral("red.html"),
        "<html><head><meta charset=\"utf-8\"><title>赤い絵のページ</title></head><body>"
        "<p>絵</p><img src=\"red.png\" width=\"40\" height=\"30\"></body></html>");
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(red.save(dir + QStringLiteral("help/red.png")));

    UrlCatcher urls;
    m_boxes.clear();
    m_frame->OnCommand(cmd::HelpContents);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    auto* help = m_frame->findChild<CHelpWindow*>();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("目次のページ"));
    // The window fits the screen's free area.
    EXPECT_TRUE(help->screen()->availableGeometry().contains(help->frameGeometry()))
        << help->frameGeometry().x() << "," << help->frameGeometry().y();
    QTextBrowser* browser = help->Browser();
    auto redPixels = [&] {
        QApplication::processEvents();
        const QImage shown = browser->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                n += shown.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(redPixels(), 0);
    EXPECT_FALSE(help->BackButton()->isEnabled());

    // Tab to the first link, Enter to follow it: the picture is drawn whole.
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    EXPECT_EQ(browser->source().fileName(), QStringLiteral("red.html"));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("赤い絵のページ"));
    EXPECT_EQ(redPixels(), 40 * 30);
    EXPECT_TRUE(urls.opened.isEmpty());

    // Back and the contents button come home.
    ASSERT_TRUE(help->BackButton()->isEnabled());
    help->BackButton()->click();
    EXPECT_EQ(browser->source().fileName(), QStringLiteral("index.html"));
    EXPECT_TRUE(help->ForwardButton()->isEnabled());
    help->ForwardButton()->click();
    EXPECT_EQ(browser->source().fileName(), QStringLiteral("red.html"));
    help->ContentsButton()->click();
    EXPECT_EQ(browser->source().fileName(), QStringLiteral("index.html"));

    // A web address is the desktop's to open.
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.last(), QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(browser->source().fileName(), QStringLiteral("index.html"));

    // F1 again brings the same window back on the contents.
    help->hide();
    m_frame->OnCommand(cmd::HelpContents);
    EXPECT_EQ(m_frame->findChildren<CHelpWindow*>().size(), 1);
    EXPECT_TRUE(help->isVisible());
    g_ProgramDir = saved;
}
