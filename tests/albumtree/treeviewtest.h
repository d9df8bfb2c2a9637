#pragma once
// The album tree inside the real main frame and view: the left pane is the tab
// pane over the real tree and calendar, and the frame answers for the main
// frame's seam, so that the view's answer to a selection opens albums and shows
// their items as in the program.
#include "albumtree/albumtreetest.h"
#include "albumtree/model/desktopentries.h"
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/tabpane/foldertabctrl.h"
#include "browser/mainview/mainview.h"
#include "shell/mainframe/mainframe.h"

#include <QApplication>
#include <QTest>
#include <memory>

class TreeViewTest : public AlbumTreeTest
{
protected:
    void SetUp() override
    {
        AlbumTreeTest::SetUp();
        ResetProfileForTests();
        Profile().clear();
        m_paneSeam = std::make_unique<ScopedSeams>(SeamSet().set<IFolderPaneFactory>(&m_factory));
        m_mainFrame = std::make_unique<CMainFrame>([this](CMainFrame& f) {
            auto v = std::make_unique<CMainView>(f);
            m_view = v.get();
            return v;
        });
        m_frameSeam = std::make_unique<ScopedSeams>(SeamSet().set<IMainFrame>(m_mainFrame.get()));
        ASSERT_TRUE(m_mainFrame->Create());
        m_mainFrame->resize(1000, 700);
        m_mainFrame->show();
        QApplication::processEvents();
        m_pane = static_cast<CFolderTabCtrl*>(m_view->TabPane());
        m_tree = m_pane->TreeCtrl();
    }
    void TearDown() override
    {
        m_mainFrame.reset();
        m_frameSeam.reset();
        m_paneSeam.reset();
        AlbumTreeTest::TearDown();
    }

    // The registrations as the profile holds them, then the tree built anew from
    // it, as at start-up.
    void buildFromProfile()
    {
        SaveDesktopEntries();
        g_DesktopManager.FreeDesktopEntries();
        m_tree->BuildAlbumTree(true, false);
    }
    QTreeWidgetItem* top(int i) const { return m_tree->topLevelItem(i); }
    static QStringList texts(const QTreeWidgetItem* parent)
    {
        QStringList out;
        for (int i = 0; parent && i < parent->childCount(); ++i)
            out << parent->child(i)->text(0);
        return out;
    }
    // The child node of that text; null when there is none.
    static QTreeWidgetItem* child(const QTreeWidgetItem* parent, const QString& text)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        return nullptr;
    }
    static FolderData selection()
    {
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        return node;
    }
    static int currentKind(int* number = nullptr, bool* search = nullptr)
    {
        int kind = 0, n = 0;
        const bool s = g_DesktopManager.GetCurrentDesktop(&kind, &n);
        if (number)
            *number = n;
        if (search)
            *search = s;
        return kind;
    }

    CFolderTabFactory m_factory;
    std::unique_ptr<ScopedSeams> m_paneSeam;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<ScopedSeams> m_frameSeam;
    CMainView* m_view = nullptr;
    CFolderTabCtrl* m_pane = nullptr;
    CDesktopTreeCtrl* m_tree = nullptr;
};
