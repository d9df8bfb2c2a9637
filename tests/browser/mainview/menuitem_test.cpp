// The preview's and the movie player's item menus, and the commands they queue,
// act on the item the menu was opened for even when the shown list changes
// while the menu is open or before the command runs (a folder check, a file
// handed over by a second start): an entry inserted or removed before that item
// moves it, and a command that followed its position would act on another one.
// When the item itself has gone, the command does nothing.
#include "browser/context/browsercontext.h"
#include "browser/datapane/folderfixture.h"
#include "browser/mainview/recordingviewer.h"
#include "browser/preview/previewpane.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "store/records/itemptrarray.h"
#include "store/services/exportdialog.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMenu>
#include <map>

namespace {

// Records the file each run of the export dialog is offered, and cancels.
class RecordingExportDialog final : public IExportDialog
{
public:
    int Run(ExportDialogValues& values, QWidget*) override
    {
        offered << QFileInfo(values.m_strFileName).completeBaseName();
        return IDCANCEL;
    }
    QStringList offered;
};

class MenuItemTest : public FolderDisplayTest
{
protected:
    void BeforeFrame() override
    {
        m_fakes = std::make_unique<ScopedSeams>(
            SeamSet().set<IViewerFactory>(&m_viewers).set<IExportDialog>(&m_export));
    }
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        m_items = AddPictureRows(5);
        // Pictures with a line from their top left corner: any turn changes
        // their files.
        for (const ItemData& item : m_items) {
            const QString file = m_albumDir + u'/' + item.Title + QStringLiteral(".jpg");
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QFile::copy(Picture(item.Title + QStringLiteral(".jpg"), 90, 60), file));
        }
        m_comments.answer = IDCANCEL;
        m_properties.answer = IDCANCEL;
        // The correction is another part of the program: its row reads the
        // item the menu was opened for, as the real one does.
        Commands().Register(m_frame.get(),
            {CommandDef{.id = cmd::PreviewCorrection, .run = [this] {
                            if (const ItemEntry* e = g_ItemArray.GetAt(m_view->Context().MenuItemIndex()))
                                m_corrected << e->Item.Title;
                        }}});
    }
    void TearDown() override
    {
        if (m_view && m_view->IsViewerMode())
            m_frame->OnCommand(cmd::BackToBrowser);
        FolderDisplayTest::TearDown();
        m_fakes.reset();
    }

    QByteArray FileHash(const ItemData& item) const
    {
        QFile f(m_albumDir + u'/' + item.Title + QStringLiteral(".jpg"));
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                           : QByteArray();
    }
    std::map<QString, QByteArray> FileHashes() const
    {
        std::map<QString, QByteArray> hashes;
        for (const ItemData& item : m_items)
            hashes[item.Title] = FileHash(item);
        return hashes;
    }
    // The titles whose files changed since `before`.
    QStringList ChangedFiles(const std::map<QString, QByteArray>& before) const
    {
        QStringList changed;
        for (const ItemData& item : m_items)
            if (FileHash(item) != before.at(item.Title))
                changed << item.Title;
        return changed;
    }

    static QAction* ActionOf(QMenu& menu, int id)
    {
        for (QAction* a : menu.actions()) {
            if (a->menu())
                if (QAction* inner = ActionOf(*a->menu(), id))
                    return inner;
            if (!a->isSeparator() && a->data().toInt() == id)
                return a;
        }
        return nullptr;
    }

    enum class Change { InsertBefore, RemoveBefore, RemoveItself };
    // Changes the shown list as a folder check or a hand-over does: an item
    // the album gained shown before the target, or an entry taken out.
    void ChangeList(Change change, int target)
    {
        switch (change) {
        case Change::InsertBefore: {
            ItemData added;
            added.Title = QStringLiteral("q%1").arg(++m_added);
            added.Ext = QStringLiteral("jpg");
            added.ItemType = IT_PICTURE;
            added.FolderNo = m_root.FolderNo;
            ASSERT_TRUE(db().AddItem(added));
            auto entry = std::make_unique<ItemEntry>();
            entry->Item = added;
            ASSERT_TRUE(g_ItemArray.InsertAt(0, std::move(entry)));
            break;
        }
        case Change::RemoveBefore:
            g_ItemArray.RemoveAt(0);
            break;
        case Change::RemoveItself:
            g_ItemArray.RemoveAt(target);
            break;
        }
    }

    RecordingViewerFactory m_viewers;
    RecordingExportDialog m_export;
    std::unique_ptr<ScopedSeams> m_fakes;
    testsupport::Installed<IPropertyDialog, testsupport::FakePropertyDialog> m_properties;
    testsupport::Installed<ICommentDialog, testsupport::FakeCommentDialog> m_comments;
    std::vector<ItemData> m_items;
    QStringList m_corrected;
    int m_added = 0;
};

TEST_F(MenuItemTest, EveryCommandOfTheItemMenusActsOnTheItemItWasOpenedFor)
{
    const int commands[]{cmd::PreviewRotateLeft, cmd::PreviewRotateRight, cmd::PreviewRotate180,
        cmd::PreviewExport, cmd::PreviewComment, cmd::PreviewProperties, cmd::PreviewCorrection,
        cmd::PreviewEdit};
    const std::pair<Change, const char*> changes[]{{Change::InsertBefore, "an entry inserted before it"},
        {Change::RemoveBefore, "an entry removed before it"}, {Change::RemoveItself, "the item itself gone"}};
    // The list changes while the menu is open, or after the choice while the
    // command waits for its turn.
    const std::pair<bool, const char*> windows[]{{true, "while the menu is open"}, {false, "while queued"}};
    // The preview's own menu, and the one the movie player and the viewer show.
    const std::pair<bool, const char*> menus[]{{true, "preview"}, {false, "player"}};
    const ItemData& target = m_items[2];
    int tried = 0;
    for (const auto& [fromPreview, menuName] : menus)
        for (const int id : commands) {
            if (!fromPreview && id == cmd::PreviewEdit)
                continue; // the player's menu offers no edit
            for (const auto& [change, changeName] : changes)
                for (const auto& [whileOpen, windowName] : windows) {
                    SCOPED_TRACE(::testing::Message()
                        << menuName << ", command " << id << ", " << changeName << ", " << windowName);
                    Show(m_root);
                    // The items added by earlier cases come first.
                    const int index = IndexOf(target.ItemNo);
                    ASSERT_GE(index, 2);
                    m_view->Context().SetCurrentItem(index);
                    Settle();
                    ASSERT_EQ(m_view->Preview()->GetCurrentItemIndex(), index);
                    std::unique_ptr<QMenu> menu
                        = fromPreview ? m_view->Preview()->BuildContextMenu() : m_view->ItemMenu(index);
                    ASSERT_NE(menu, nullptr);
                    QAction* action = ActionOf(*menu, id);
                    ASSERT_NE(action, nullptr);
                    ASSERT_TRUE(action->isEnabled());

                    const auto hashes = FileHashes();
                    const int exports = int(m_export.offered.size());
                    const int comments = int(m_comments.shown.size());
                    const int properties = m_properties.calls;
                    const int corrections = int(m_corrected.size());
                    const int opened = int(m_viewers.log.filter(QStringLiteral("open ")).size());
                    if (whileOpen) {
                        ASSERT_NO_FATAL_FAILURE(ChangeList(change, index));
                    }
                    action->trigger();
                    if (!whileOpen) {
                        ASSERT_NO_FATAL_FAILURE(ChangeList(change, index));
                    }
                    Settle();
                    ++tried;

                    const bool gone = change == Change::RemoveItself;
                    const QStringList acted = gone ? QStringList() : QStringList{target.Title};
                    const bool turn = id == cmd::PreviewRotateLeft || id == cmd::PreviewRotateRight
                        || id == cmd::PreviewRotate180;
                    EXPECT_EQ(ChangedFiles(hashes), turn ? acted : QStringList());
                    EXPECT_EQ(
                        m_export.offered.mid(exports), id == cmd::PreviewExport ? acted : QStringList());
                    QStringList commented;
                    for (const CommentDialogData& shown : m_comments.shown.mid(comments))
                        commented << (shown.ItemNo == target.ItemNo ? target.Title
                                                                    : QStringLiteral("another"));
                    EXPECT_EQ(commented, id == cmd::PreviewComment ? acted : QStringList());
                    if (id == cmd::PreviewProperties && !gone) {
                        EXPECT_EQ(m_properties.calls, properties + 1);
                        EXPECT_EQ(m_properties.shown.ItemNo, target.ItemNo);
                    } else {
                        EXPECT_EQ(m_properties.calls, properties);
                    }
                    EXPECT_EQ(
                        m_corrected.mid(corrections), id == cmd::PreviewCorrection ? acted : QStringList());
                    const QStringList opens = m_viewers.log.filter(QStringLiteral("open ")).mid(opened);
                    EXPECT_EQ(opens.size(), id == cmd::PreviewEdit && !gone ? 1 : 0);
                    if (!opens.isEmpty()) {
                        EXPECT_TRUE(opens.front().startsWith(QStringLiteral("open ") + target.Title + u' '))
                            << qPrintable(opens.front());
                    }
                    if (m_view->IsViewerMode())
                        m_frame->OnCommand(cmd::BackToBrowser);
                }
        }
    EXPECT_EQ(tried, (8 + 7) * 3 * 2);
}

// A command queued for an item by a view's menu or key runs on that item after
// the list changed under it, and not at all once the item is gone.
TEST_F(MenuItemTest, ACommandQueuedForAnItemFollowsItAcrossChangesOfTheList)
{
    for (const auto& [change, name] : {std::pair{Change::InsertBefore, "inserted before"},
             std::pair{Change::RemoveBefore, "removed before"}, std::pair{Change::RemoveItself, "gone"}}) {
        SCOPED_TRACE(name);
        Show(m_root);
        const ItemData& target = m_items[3];
        const int index = IndexOf(target.ItemNo);
        const int comments = int(m_comments.shown.size());
        pane().RunItemCommand(cmd::CellEditComment, index);
        ASSERT_NO_FATAL_FAILURE(ChangeList(change, index));
        Settle();
        const QList<CommentDialogData> shown = m_comments.shown.mid(comments);
        if (change == Change::RemoveItself) {
            EXPECT_TRUE(shown.isEmpty());
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown.front().ItemNo, target.ItemNo);
        }
    }
}

} // namespace
