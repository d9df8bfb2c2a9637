// An album found damaged while it is shown: after the one box the repair runs
// with its progress window and the album is shown again with its items, instead
// of an empty pane until the user clicks the album again.
#include "browser/datapane/folderfixture.h"
#include "platform/dao/daojournal.h"
#include "store/services/progress.h"
#include "store/services/repairprogress.h"
#include "support/storefakes.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString kDamaged = QStringLiteral("管理ファイルが何らかの原因で壊れました。復旧作業を行います。");
const QString kRepaired = QStringLiteral("管理ファイルを修復しました。");

// The repair's progress window as the repair drives it: how often it was
// opened and moved.
class RecordingRepairWindow final : public IRepairProgress
{
public:
    std::unique_ptr<IProgress> Open(const QString& caption) override
    {
        m_captions << caption;
        return std::make_unique<Bar>(this);
    }
    QStringList m_captions;
    int m_moves = 0;

private:
    class Bar final : public IProgress
    {
    public:
        explicit Bar(RecordingRepairWindow* w)
            : m_w(w)
        {
        }
        void SetRange(int, int) override { }
        void SetPos(int) override { ++m_w->m_moves; }
        void SetText(const QString&) override { }
        int CheckCancel() override { return 0; }
        void SetWindowText(const QString&) override { }

    private:
        RecordingRepairWindow* m_w;
    };
};

class DamagedAlbumTest : public FolderDisplayTest
{
};

} // namespace

TEST_F(DamagedAlbumTest, TheRepairRunsAfterTheBoxAndTheAlbumIsShownAgain)
{
    RecordingRepairWindow window;
    const ScopedSeams repairSeam(SeamSet().set<IRepairProgress>(&window));
    auto tree = std::make_unique<testsupport::FakeDesktopTree>();
    testsupport::FakeDesktopTree* fakeTree = tree.get();
    m_view->SetTree(std::move(tree));
    QStringList titles;
    for (const ItemData& item : AddPictureRows(24))
        titles << item.Title;
    m_view->OnTreeSelChanged(fakeTree->AddNode(NK_LOCAL_ALBUM, m_albumNo));
    Settle();
    ASSERT_EQ(ShownItemTitles(), titles);
    ASSERT_TRUE(UsesWriteAheadLog(db()));
    // Enough rows for the log to be folded into the file once.
    db().m_pWorkspace->BeginTrans();
    for (int i = 0; i < 1200; ++i)
        db().Execute(QStringLiteral("INSERT INTO Connection (UserName, ConnectedDate) VALUES (?, 1.0)"),
            {COleVariant(QStringLiteral("user%1 %2").arg(i).arg(QString(3500, u'x')))});
    db().m_pWorkspace->CommitTrans();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(db().ReleaseItemLocks());

    // Another program writes 64 KiB of garbage over the middle of the file.
    const qint64 size = QFileInfo(m_dbPath).size();
    ASSERT_GT(size, 4 * 65536);
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("dd"),
            {QStringLiteral("if=/dev/urandom"), QStringLiteral("of=") + m_dbPath, QStringLiteral("bs=65536"),
                QStringLiteral("count=1"), QStringLiteral("seek=%1").arg(size / 2 / 65536),
                QStringLiteral("conv=notrunc"), QStringLiteral("status=none")}),
        0);
    m_boxes.clear();
    bool refused = false;
    for (int i = 0; i < 2 && !refused; ++i) {
        refused = !db().ReleaseItemLocks();
        db().WaitForFileCheck();
    }
    ASSERT_TRUE(refused) << "the damage is found";
    EXPECT_FALSE(db().IsOpen());
    EXPECT_TRUE(m_boxes.messages().empty()) << "the user is told once the failing call has returned";

    // The event loop's next turn: the box, the repair in its window, and the
    // album shown again.
    QApplication::processEvents();
    QStringList texts;
    for (const MessageRequest& m : m_boxes.messages())
        texts << m.text;
    // The album is open again: no restart is asked for.
    EXPECT_EQ(texts, QStringList({kDamaged, kRepaired}));
    EXPECT_EQ(window.m_captions, QStringList{QStringLiteral("管理ファイル")});
    EXPECT_TRUE(db().IsOpen());
    Settle();
    EXPECT_EQ(ShownItemTitles(), titles);
    EXPECT_EQ(m_view->AlbumSelected(), 1);
    int count = 0;
    EXPECT_TRUE(db().CountFolderItems(m_root.FolderNo, count));
    EXPECT_EQ(count, titles.size());
}
