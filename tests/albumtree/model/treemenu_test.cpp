// The album tree's context menu for each kind of node, the Delete key's
// refusals, and the in-place edit of a folder's name: who may start it and how
// it ends.
#include "albumtree/dialogs/dlgfoldercolor.h"
#include "albumtree/model/treefolderedits.h"
#include "albumtree/treecommandstest.h"
#include "shell/mainframe/modeaccelerators.h"
#include "store/desktop/desktopdbaccess.h"

#include <QStatusBar>
#include <QTimer>

namespace {

class TreeMenuTest : public TreeCommandsTest
{
protected:
    // The menu in the tree's words: each letter one entry, "-" before a greyed
    // one; "Dalbum", "Dremovable", "Afolder" the renamed entries.
    static QString expected(const QStringList& tokens)
    {
        static const QHash<QString, QString> texts = {
            {QStringLiteral("N"), QStringLiteral("32778 フォルダの新規作成(&M)")},
            {QStringLiteral("D"), QStringLiteral("32779 フォルダの削除(&D)")},
            {QStringLiteral("Dalbum"), QStringLiteral("32779 アルバム登録情報の削除(&D)")},
            {QStringLiteral("Dremovable"), QStringLiteral("32779 リムーバブル登録情報の削除(&D)")},
            {QStringLiteral("C"), QStringLiteral("32864 色の変更(&C)...")},
            {QStringLiteral("P"), QStringLiteral("32906 フォルダの振り分け(&P)...")},
            {QStringLiteral("E"), QStringLiteral("32867 フォルダ名の変更(&E)")},
            {QStringLiteral("G"), QStringLiteral("32888 暗号化(&G)...")},
            {QStringLiteral("K"), QStringLiteral("32889 暗号化の解除(&K)...")},
            {QStringLiteral("A"), QStringLiteral("32987 アルバムプロパティ(&A)")},
            {QStringLiteral("Afolder"), QStringLiteral("32987 フォルダのプロパティ(&A)...")},
            {QStringLiteral("B"), QStringLiteral("33001 バックアップ(&B)")},
            {QStringLiteral("V"), QStringLiteral("33002 復元(&V)")},
            {QStringLiteral("W"), QStringLiteral("32982 リムーバブルアルバムCD/DVD作成(&W)")},
        };
        QStringList out;
        for (QString t : tokens) {
            const bool greyed = t.startsWith(u'-');
            if (greyed)
                t.remove(0, 1);
            out << (greyed ? QStringLiteral("-") : QString()) + texts.value(t, QStringLiteral("?") + t);
        }
        return out.join(QStringLiteral("; "));
    }
};

} // namespace

TEST_F(TreeMenuTest, EachNodeGetsItsMenuWithTheEntriesItMayUse)
{
    // A read-only disc album with a folder, beside the local album.
    const QString disc = testsupport::MakeTempDir(QStringLiteral("disc"));
    QDir().mkpath(disc + QStringLiteral("/DCIM"));
    m_volumes.mount(disc, 0x5555AAAA, DRIVE_CDROM);
    const int discNo = addRemovableAlbum(0x5555AAAA, QStringLiteral("DISC"), true);
    {
        // Registered with its folder, as the registration of a disc does.
        CDesktopDBAccess access;
        ASSERT_EQ(access.Open(NK_REMOVABLE_ALBUM, discNo), 0);
        FolderData dcim;
        dcim.Path = QStringLiteral("DCIM");
        dcim.Kind = NK_REMOVABLE_FOLDER;
        dcim.DesktopNo = discNo;
        ASSERT_FALSE(g_DesktopManager.LookupFolder(access.GetDatabase(), dcim, false));
    }
    buildFromProfile();
    select(QStringLiteral("Trip"));
    addItem(QStringLiteral("Trip"), QStringLiteral("IMG_0001"), QStringLiteral("JPG"), QDate(2005, 3, 7));

    struct Case {
        const char* what;
        // How the selection is made, then which node is clicked.
        std::function<void()> selectIt;
        std::function<QTreeWidgetItem*()> clicked;
        QStringList menu;
    };
    auto folder = [this](const char* sub) { return [this, sub] { return node(QString::fromUtf8(sub)); }; };
    auto selectFolder = [this](const char* sub) { return [this, sub] { select(QString::fromUtf8(sub)); }; };
    auto keep = [] {};
    const QStringList folderMenu = {"N", "D", "P", "C", "E", "G", "K", "Afolder"};
    const Case cases[] = {
        {"the selected folder holding an item", keep, folder("Trip"), folderMenu},
        {"a folder that is not the selected one", keep, folder("Trip/Day1"), {"N", "D", "C"}},
        {"an album that is not selected", keep, folder(""), {"N", "Dalbum", "C"}},
        {"the local group", keep, [this] { return top(0); }, {"-N", "-D", "-C"}},
        {"the search results", keep, [this] { return top(2); }, {"-N", "-D", "-C"}},
        {"the selected group", [this] { m_tree->setCurrentItem(top(1)); }, [this] { return top(1); },
            {"-N", "-D", "-C"}},
        {"the selected album, its own folder empty", selectFolder(""), folder(""),
            {"N", "Dalbum", "-P", "C", "G", "K", "B", "V", "W", "A"}},
        {"the selected folder without items", selectFolder("Trip/Day1"), folder("Trip/Day1"),
            {"N", "D", "-P", "C", "E", "G", "K", "Afolder"}},
        {"the selected read-only removable album",
            [this] { ASSERT_EQ(m_tree->SelectRemovableFolder(0x5555AAAA, QString()), 0); },
            [this] { return top(1)->child(0); },
            {"-N", "Dremovable", "-P", "C", "-G", "-K", "B", "V", "W", "A"}},
        {"the selected folder of a read-only removable album",
            [this] { ASSERT_EQ(m_tree->SelectRemovableFolder(0x5555AAAA, QStringLiteral("DCIM")), 0); },
            [this] { return child(top(1)->child(0), QStringLiteral("DCIM")); },
            {"-N", "-D", "-P", "C", "-E", "-G", "-K", "Afolder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.selectIt();
        QTreeWidgetItem* clicked = c.clicked();
        ASSERT_NE(clicked, nullptr);
        const std::unique_ptr<QMenu> menu = m_tree->BuildContextMenu(clicked);
        EXPECT_EQ(describe(menu.get()), expected(c.menu));
    }
}

TEST_F(TreeMenuTest, ARightClickHighlightsTheNodeWhileItsMenuIsOpenAndRunsTheChosenCommand)
{
    select(QStringLiteral("Trip"));
    QTreeWidgetItem* day1 = node(QStringLiteral("Trip/Day1"));
    QTreeWidgetItem* seenTarget = nullptr;
    QTreeWidgetItem* seenCommand = nullptr;
    QString seenMenu;
    // The user picks the colour entry, then the fourth swatch.
    auto* poll = new QTimer(m_tree);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->stop();
        seenTarget = m_tree->DropTarget();
        seenCommand = m_tree->CommandNode();
        seenMenu = describe(menu);
        for (QAction* a : menu->actions())
            if (a->data().toInt() == CDesktopTreeCtrl::ID_FOLDER_COLOR)
                menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll->start();
    testsupport::WhenModal(
        "CDlgFolderColor", [](QWidget* w) { static_cast<CDlgFolderColor*>(w)->ColorButton(3)->click(); });
    m_tree->OnRClick(m_tree->visualItemRect(day1).center());

    // The right button itself selects nothing.
    QTest::mouseClick(m_tree->viewport(), Qt::RightButton, {}, m_tree->visualItemRect(day1).center());
    EXPECT_EQ(m_tree->currentItem(), node(QStringLiteral("Trip")));
    EXPECT_EQ(seenTarget, day1);
    EXPECT_EQ(seenCommand, day1);
    EXPECT_EQ(seenMenu, expected({"N", "D", "C"}));
    EXPECT_EQ(m_tree->DropTarget(), nullptr);
    // The colour is kept in the row's colour bits and shown by the node.
    EXPECT_EQ(row(QStringLiteral("Trip/Day1")).ExtFlag & 0xF0, 0x30u);
    EXPECT_EQ(m_tree->NodeImage(day1, false), 19 + 3);
    EXPECT_EQ(m_tree->NodeImage(day1, true), 37 + 3);

    // Cancel changes nothing; colour 0 clears the bits and keeps the others.
    FolderData r = row(QStringLiteral("Trip/Day1"));
    r.ExtFlag |= 0x1;
    ASSERT_TRUE(db().UpdateFolder(r));
    m_tree->SetCommandNode(day1);
    testsupport::WhenModal("CDlgFolderColor", [](QWidget* w) { static_cast<CDlgFolderColor*>(w)->reject(); });
    m_tree->FolderEdits().OnFolderColor();
    EXPECT_EQ(row(QStringLiteral("Trip/Day1")).ExtFlag, 0x31u);
    testsupport::WhenModal(
        "CDlgFolderColor", [](QWidget* w) { static_cast<CDlgFolderColor*>(w)->ColorButton(0)->click(); });
    m_tree->FolderEdits().OnFolderColor();
    EXPECT_EQ(row(QStringLiteral("Trip/Day1")).ExtFlag, 0x1u);
    EXPECT_EQ(m_tree->NodeImage(day1, false), 19);
    // The album's own row and node take a colour too.
    m_tree->SetCommandNode(node(QString()));
    testsupport::WhenModal(
        "CDlgFolderColor", [](QWidget* w) { static_cast<CDlgFolderColor*>(w)->ColorButton(8)->click(); });
    m_tree->FolderEdits().OnFolderColor();
    EXPECT_EQ(row(QString()).ExtFlag & 0xF0, 0x80u);
    EXPECT_EQ(m_tree->NodeImage(node(QString()), false), 1 + 8);
}

TEST_F(TreeMenuTest, TheDeleteKeyRefusesGroupsAndTheSearchResults)
{
    const QString card = testsupport::MakeTempDir(QStringLiteral("card"));
    m_volumes.mount(card, 0x12345678, DRIVE_REMOVABLE);
    addRemovableAlbum(0x12345678, QStringLiteral("CARD"));
    buildFromProfile();
    struct Case {
        int topIndex;
        const char* message;
    };
    const Case cases[] = {
        {0, "ローカルは削除できません。"},
        {1, "リムーバブルは削除できません。"},
        {2, "検索結果は削除できません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_messages.clear();
        m_tree->setCurrentItem(top(c.topIndex));
        QTest::keyRelease(m_tree, Qt::Key_Delete);
        ASSERT_EQ(m_messages.count(), 1u);
        EXPECT_EQ(m_messages.lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("フォルダの削除"));
        EXPECT_EQ(m_tree->CommandNode(), top(c.topIndex));
        // A held key's repeats do nothing.
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(m_tree, &repeat);
        EXPECT_EQ(m_messages.count(), 1u);
    }
    EXPECT_EQ(top(0)->childCount(), 1);
    EXPECT_EQ(top(1)->childCount(), 1);

    // On a folder the key deletes it, once the event loop delivers the command;
    // "Trip" differs by case and stays.
    select(QStringLiteral("trip"));
    m_messages.clear();
    QTest::keyRelease(m_tree, Qt::Key_Delete);
    EXPECT_TRUE(QFileInfo(m_album + QStringLiteral("/trip")).isDir());
    QApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(m_album + QStringLiteral("/trip")));
    EXPECT_TRUE(QFileInfo(m_album + QStringLiteral("/Trip/Day1")).isDir());
    EXPECT_EQ(texts(node(QString())), QStringList({QStringLiteral("Trip")}));
}

TEST_F(TreeMenuTest, OnlyAFolderNameIsEditedAndEscapeOrEnterEndTheEdit)
{
    select(QStringLiteral("Trip"));
    // Albums, groups and the search results keep their names.
    for (QTreeWidgetItem* refused : {node(QString()), top(0), top(1), top(2)}) {
        EXPECT_FALSE(m_tree->LabelEdit().EditLabel(refused)) << qPrintable(refused->text(0));
        EXPECT_EQ(edit(), nullptr);
    }
    // Nor does an edit start while the main window is disabled.
    m_mainFrame->setEnabled(false);
    EXPECT_FALSE(m_tree->LabelEdit().EditLabel(node(QStringLiteral("Trip"))));
    m_mainFrame->setEnabled(true);

    // A folder: the field shows the name and the frame its editing keys; Tab
    // stays in the field; Escape ends without a change.
    ASSERT_TRUE(m_tree->LabelEdit().EditLabel(node(QStringLiteral("Trip/Day1"))));
    ASSERT_NE(edit(), nullptr);
    EXPECT_EQ(edit()->text(), QStringLiteral("Day1"));
    EXPECT_EQ(m_mainFrame->Accelerators().ActiveTable(), 133);
    edit()->setText(QStringLiteral("Other"));
    key(Qt::Key_Tab);
    ASSERT_NE(edit(), nullptr);
    key(Qt::Key_Escape);
    EXPECT_EQ(edit(), nullptr);
    EXPECT_EQ(m_mainFrame->Accelerators().ActiveTable(), 128);
    EXPECT_EQ(node(QStringLiteral("Trip/Day1"))->text(0), QStringLiteral("Day1"));
    EXPECT_TRUE(QFileInfo(m_album + QStringLiteral("/Trip/Day1")).isDir());
    EXPECT_FALSE(QFileInfo::exists(m_album + QStringLiteral("/Trip/Other")));
    EXPECT_EQ(m_messages.count(), 0u);

    // Enter ends it with the text typed.
    ASSERT_TRUE(m_tree->LabelEdit().EditLabel(node(QStringLiteral("Trip/Day1"))));
    edit()->setText(QStringLiteral("First"));
    key(Qt::Key_Return);
    EXPECT_EQ(edit(), nullptr);
    EXPECT_EQ(
        texts(node(QStringLiteral("Trip"))), QStringList({QStringLiteral("Day2"), QStringLiteral("First")}));
    EXPECT_TRUE(QFileInfo(m_album + QStringLiteral("/Trip/First")).isDir());

    // So does a click anywhere outside the field; the click goes no further.
    ASSERT_TRUE(m_tree->LabelEdit().EditLabel(node(QStringLiteral("Trip/Day2"))));
    edit()->setText(QStringLiteral("Second"));
    QTreeWidgetItem* before = m_tree->currentItem();
    QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(top(2)).center());
    EXPECT_EQ(edit(), nullptr);
    EXPECT_EQ(m_tree->currentItem(), before)
        << qPrintable(m_tree->currentItem()->text(0)) << " " << qPrintable(before->text(0));
    EXPECT_TRUE(QFileInfo(m_album + QStringLiteral("/Trip/Second")).isDir());
    EXPECT_EQ(m_mainFrame->Accelerators().ActiveTable(), 128);

    // A click on the selected folder's label opens the edit a moment later (the
    // click no part of a double click).
    m_tree->setFocus();
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QPoint label = m_tree->visualItemRect(node(QStringLiteral("Trip"))).center();
    QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, label);
    EXPECT_EQ(m_tree->currentItem(), node(QStringLiteral("Trip")));
    EXPECT_EQ(edit(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([this] { return edit() != nullptr; }, 60000));
    ASSERT_NE(edit(), nullptr);
    EXPECT_EQ(edit()->text(), QStringLiteral("Trip"));
    key(Qt::Key_Escape);
    EXPECT_EQ(edit(), nullptr);
}

TEST_F(TreeMenuTest, ANewFolderIsNumberedAndItsNameEditedAtOnce)
{
    select(QStringLiteral("Trip"));
    QDir().mkpath(m_album + QStringLiteral("/Trip/新しいフォルダ"));
    QDir().mkpath(m_album + QStringLiteral("/Trip/新しいフォルダ (2)"));
    m_tree->SetCommandNode(node(QStringLiteral("Trip")));
    ASSERT_TRUE(m_tree->OnCommand(CDesktopTreeCtrl::ID_NEW_FOLDER));
    EXPECT_TRUE(QFileInfo(m_album + QStringLiteral("/Trip/新しいフォルダ (3)")).isDir());
    ASSERT_NE(edit(), nullptr);
    EXPECT_EQ(edit()->text(), QStringLiteral("新しいフォルダ (3)"));
    // The whole default name is selected: what the user types replaces it.
    EXPECT_EQ(edit()->selectedText(), QStringLiteral("新しいフォルダ (3)"));
    QTest::keyClicks(edit(), QStringLiteral("Day3"));
    EXPECT_EQ(edit()->text(), QStringLiteral("Day3"));
    key(Qt::Key_Return);
    EXPECT_TRUE(QFileInfo(m_album + QStringLiteral("/Trip/Day3")).isDir());
    EXPECT_GE(row(QStringLiteral("Trip/Day3")).FolderNo, 0);
    EXPECT_EQ(row(QStringLiteral("Trip/新しいフォルダ (3)")).FolderNo, -1);
}

// The prompt of a folder command shows on the main window's status bar while
// the pointer rests on its item of the tree's menu.
TEST_F(TreeMenuTest, AFolderCommandsPromptShowsOnTheStatusBar)
{
    select(QStringLiteral("Trip"));
    const std::unique_ptr<QMenu> menu = m_tree->BuildContextMenu(node(QStringLiteral("Trip")));
    ASSERT_NE(menu, nullptr);
    menu->popup(m_tree->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    for (QAction* a : menu->actions())
        if (a->data().toInt() == CDesktopTreeCtrl::ID_ENCRYPT_FOLDER)
            menu->setActiveAction(a);
    QStatusBar* status = m_mainFrame->statusBar();
    EXPECT_EQ(status->currentMessage(), QStringLiteral("フォルダ内のアイテムを暗号化します。"));
    menu->hide();
    EXPECT_EQ(status->currentMessage(), QString());
}
