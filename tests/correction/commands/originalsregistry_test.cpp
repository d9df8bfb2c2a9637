// The two commands over kept first versions as rows of the command registry:
// greyed and enabled by what the browser shows, and a restore run from the
// registry that changes the shown entry in place instead of reloading the
// folder.
#include "browser/datapane/folderfixture.h"
#include "correction/commands/correctioncommands.h"
#include "correction/dialogs/dlgrevertoriginal.h"
#include "correction/originals/firstversionrestore.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "store/sidefiles/sidefiles.h"

#include <QPushButton>
#include <QSignalSpy>

namespace {

class OriginalsRegistryTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        RegisterCorrectionCommands(*m_frame, *m_view);
    }
    void KeepGreen(qint32 itemNo, const QString& dotExt)
    {
        QImage first(48, 32, QImage::Format_RGB32);
        first.fill(Qt::green);
        ASSERT_TRUE(QDir().mkpath(OriginalFolderOf(m_dbPath)));
        ASSERT_TRUE(first.save(OriginalFilePath(m_dbPath, itemNo, dotExt)));
    }
    static bool Enabled(int id)
    {
        Commands().Refresh();
        return Commands().Evaluate(id).IsEnabled();
    }
};

TEST_F(OriginalsRegistryTest, RulesFollowTheBrowserAndARestoreChangesTheEntryInPlace)
{
    const ItemData kept = Import(Picture(QStringLiteral("kept.jpg")));
    const ItemData plain = Import(Picture(QStringLiteral("plain.jpg")));
    KeepGreen(kept.ItemNo, QStringLiteral(".bmp"));
    Show(m_root);
    ASSERT_TRUE(Commands().IsRegistered(cmd::RestoreOriginals));
    ASSERT_TRUE(Commands().IsRegistered(cmd::DeleteOriginals));

    // Restore: a selected item with a kept version; delete: the album's node
    // while its kept-version folder holds anything.
    struct Case {
        const char* what;
        qint32 selected; // 0: nothing selected
        bool restore;
    };
    for (const Case& c : {Case{"nothing selected", 0, false}, Case{"no kept version", plain.ItemNo, false},
             Case{"kept version", kept.ItemNo, true}}) {
        if (c.selected)
            thumbs().Input().SelectOnly(IndexOf(c.selected));
        else
            thumbs().Input().SelectNone();
        Settle();
        EXPECT_EQ(Enabled(cmd::RestoreOriginals), c.restore) << c.what;
        EXPECT_TRUE(Enabled(cmd::DeleteOriginals)) << c.what;
    }

    QSignalSpy resets(&g_ItemArray, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&g_ItemArray, &QAbstractItemModel::dataChanged);
    testsupport::WhenModal("CDlgRevertOriginal", [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
    });
    EXPECT_TRUE(Commands().Trigger(cmd::RestoreOriginals));
    Settle();
    // The entry carries the restored row; the folder was not read again.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changed.count(), 1);
    const int at = IndexOf(kept.ItemNo);
    ASSERT_GE(at, 0);
    EXPECT_EQ(g_ItemArray.GetAt(at)->Item.Ext, QStringLiteral("bmp"));
    EXPECT_EQ(QImage(m_albumDir + QStringLiteral("/kept.bmp")).pixel(0, 0), QColor(Qt::green).rgb());
    EXPECT_FALSE(QFileInfo::exists(m_albumDir + QStringLiteral("/kept.jpg")));
    EXPECT_EQ(g_ItemArray.GetSize(), 2);
    EXPECT_FALSE(Enabled(cmd::RestoreOriginals));
    // Nothing is kept any more: the deletion has nothing to do.
    EXPECT_FALSE(Enabled(cmd::DeleteOriginals));

    // Gone with their owner.
    DropFrame();
    EXPECT_FALSE(Commands().IsRegistered(cmd::RestoreOriginals));
    EXPECT_FALSE(Commands().IsRegistered(cmd::DeleteOriginals));
}

} // namespace
