// Item commands given rows whose Title or Ext lead out of their folder (a
// separator, "..", a NUL): each passes the item over and says which item it
// was, and the picture beside the album that the names lead to stays byte for
// byte.
#include "browser/operations/convertformat.h"
#include "browser/operations/deleteitems.h"
#include "browser/operations/duplicateitem.h"
#include "browser/operations/itemcipher.h"
#include "browser/operations/itemmarks.h"
#include "browser/operations/renameitem.h"
#include "browser/operations/rotateitems.h"
#include "browser/operations/stackops.h"
#include "browser/operations/stacktitles.h"
#include "store/db/dbdatabase.h"
#include "store/files/itempath.h"
#include "support/currentalbumtest.h"
#include "support/hostilerows.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <functional>

namespace {

// Runs item commands on album rows whose names point at a JPEG lying one level above the album
// folder. The fixture makes that JPEG, stores the hostile rows and keeps them as read back. The
// first test gives a command one row at a time; the second gives it fresh rows with a sound item
// last, and expects that item to be done. Both compare what the command reported with
// UnsafeItemFileNameText, then look at the database and the disk.
class HostileRowsTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        // The same name goes to HostileItemRows below. On a POSIX system a path such as sub/../x
        // opens only if sub exists.
        QDir().mkpath(m_albumDir + QStringLiteral("/sub"));
        // absolutePath() drops the last part of the album's path: for /t/album the picture is
        // /t/outside.jpg, a sibling of the album folder and not a file in it.
        m_victim = QFileInfo(m_albumDir).absolutePath() + QStringLiteral("/outside.jpg");
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(qRgb(10, 120, 200));
        ASSERT_TRUE(img.save(m_victim, "JPEG", 90));
        // Taken by value because AddItem fills in the ItemNo, and GetItem then looks the row up by
        // that number and overwrites it.
        for (ItemData item : testsupport::HostileItemRows(
                 m_root.FolderNo, QStringLiteral("outside"), QStringLiteral("jpg"), QStringLiteral("sub"))) {
            ASSERT_TRUE(db().AddItem(item));
            ASSERT_TRUE(db().GetItem(item)); // as the album holds it
            m_rows.push_back(item);
        }
    }
    void TearDown() override
    {
        // The picture lies outside the album folder, so the fixture that made it also removes it.
        QFile::remove(m_victim);
        CurrentAlbumTest::TearDown();
    }
    // A picture row of the album with its file.
    ItemData AddPicture(const QString& title)
    {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        // The victim doubles as the source picture, so it must exist by now. QFile::copy does not
        // overwrite, so a title whose file is still there fails here. EXPECT is used because
        // ASSERT cannot return from a function with a result.
        EXPECT_TRUE(QFile::copy(m_victim, ItemFilePath(m_albumDir, item)));
        EXPECT_TRUE(db().AddItem(item));
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }
    QString m_victim;
    // Used by the first test; the second stores rows of its own, though these are in its database
    // too.
    std::vector<ItemData> m_rows;
    testsupport::MessageRecorder m_boxes;
};

} // namespace

// The same stored rows serve all four commands in turn, which works only while each command leaves
// them in the album.
TEST_F(HostileRowsTest, EveryItemCommandPassesTheRowOverNamingTheItemAndTouchesNothingOutside)
{
    using Command = std::function<ItemChanges(const ItemData&)>;
    const struct {
        const char* name;
        Command run;
    } commands[] = {
        {"delete",
            [](const ItemData& item) { return itemops::DeleteItems(CurrentAlbumAccess(false), {item}); }},
        {"rotate",
            [](const ItemData& item) {
                // Rotation takes item numbers, not rows, so the hostile names reach it through the
                // database. This is why the rows must be stored.
                return itemops::RotateItems(CurrentAlbumAccess(false), {item.ItemNo}, 90, {});
            }},
        {"encrypt",
            [](const ItemData& item) {
                itemops::CipherOptions options;
                options.password = QStringLiteral("SECRET");
                return itemops::CipherItems(CurrentAlbumAccess(false), {item}, options);
            }},
        {"convert",
            [](const ItemData& item) {
                return itemops::ConvertPictureFormat(CurrentAlbumAccess(false), item, {6, 0, 0});
            }},
    };
    // Read once, before the first command, so damage done by one command also shows in the rounds
    // after it.
    const QByteArray before = testsupport::ReadBytes(m_victim);
    for (const auto& command : commands) {
        for (const ItemData& item : m_rows) {
            SCOPED_TRACE(std::string(command.name) + " " + std::to_string(item.ItemNo));
            m_boxes.clear();
            const ItemChanges changes = command.run(item);
            const QString text = UnsafeItemFileNameText(item);
            // The expected text must hold the item's number; the exact match below then proves
            // that the message names this item and not just the kind of trouble.
            EXPECT_TRUE(text.contains(QString::number(item.ItemNo)));
            const bool told = std::any_of(changes.messages.cbegin(), changes.messages.cend(),
                [&](const ItemMessage& m) { return m.text == text; });
            EXPECT_TRUE(told) << qPrintable(text);
            EXPECT_TRUE(changes.removed.isEmpty());
            // A copy, because GetItem overwrites its argument and the row in m_rows is needed
            // again for the next command.
            ItemData now = item;
            ASSERT_TRUE(db().GetItem(now)); // the row stays
            EXPECT_EQ(now.ItemType, IT_PICTURE);
            EXPECT_EQ(testsupport::ReadBytes(m_victim), before);
        }
    }
    // Comparing bytes would miss a new file beside the picture, such as outside2.jpg, so the names
    // are listed as well.
    EXPECT_EQ(QDir(QFileInfo(m_albumDir).absolutePath()).entryList({QStringLiteral("outside*")}, QDir::Files),
        QStringList{QStringLiteral("outside.jpg")});
}

// Each command run once over all the hostile rows and a sound item beside
// them, as a selection holds them: the sound one is done, each hostile one is
// named, and the picture the names lead to is not even opened for writing.
TEST_F(HostileRowsTest, ARunOverHostileRowsStillDoesItsSoundItemAndLeavesTheDecoyUntouched)
{
    using Run = std::function<ItemChanges(const std::vector<ItemData>&)>;
    auto eachAlone = [](const std::function<ItemChanges(const ItemData&)>& one) -> Run {
        // one is captured by value: the returned function outlives this call, and a reference to
        // the parameter would dangle.
        return [one](const std::vector<ItemData>& items) {
            ItemChanges all;
            for (const ItemData& item : items)
                all.Append(one(item));
            return all;
        };
    };
    auto numbers = [](const std::vector<ItemData>& items) {
        QList<qint32> nos;
        for (const ItemData& item : items)
            nos.append(item.ItemNo);
        return nos;
    };
    // What becomes of the sound item's file when the command does it.
    enum class Disk { Leaves, Rewritten, Copied };
    const struct {
        const char* name;
        Disk disk;
        Run run;
    } commands[] = {
        {"delete", Disk::Leaves,
            [](const std::vector<ItemData>& items) {
                return itemops::DeleteItems(CurrentAlbumAccess(false), items);
            }},
        {"rotate", Disk::Rewritten,
            [&](const std::vector<ItemData>& items) {
                return itemops::RotateItems(CurrentAlbumAccess(false), numbers(items), 90, {});
            }},
        {"encrypt", Disk::Rewritten,
            [](const std::vector<ItemData>& items) {
                itemops::CipherOptions options;
                options.password = QStringLiteral("SECRET");
                return itemops::CipherItems(CurrentAlbumAccess(false), items, options);
            }},
        {"convert", Disk::Rewritten, eachAlone([](const ItemData& item) {
             return itemops::ConvertPictureFormat(CurrentAlbumAccess(false), item, {6, 0, 0});
         })},
        {"title change", Disk::Leaves, eachAlone([](const ItemData& item) {
             int code = RN_OK;
             // The edit shows the title as the row holds it.
             ItemChanges changes = itemops::RenameItem(
                 CurrentAlbumAccess(false), item, QStringLiteral("新しい 名前"), item.Title, false, &code);
             // A refusal that came without a message is entered as failed, so that the check on
             // the sound item's number further down sees it.
             if (code != RN_OK && changes.messages.empty())
                 changes.failed.append(item.ItemNo);
             return changes;
         })},
        {"numbered titles", Disk::Leaves,
            [](const std::vector<ItemData>& items) {
                return itemops::ChangeTitlesBatch(
                    CurrentAlbumAccess(false), items, {QStringLiteral("番号"), 0, 1});
            }},
        {"duplicate", Disk::Copied, eachAlone([](const ItemData& item) {
             return itemops::DuplicateItem(CurrentAlbumAccess(false), item, {false, 1000, nullptr});
         })},
        {"page titles", Disk::Leaves,
            [&](const std::vector<ItemData>& items) {
                itemops::NewStack made{
                    m_root.FolderNo, QStringLiteral("束"), QPoint(), QString(), COleDateTime()};
                const QList<qint32> nos = numbers(items);
                const ItemChanges stacked
                    = itemops::MakeStack(db(), std::vector<qint32>(nos.cbegin(), nos.cend()), made);
                // A lambda that returns a value cannot use ASSERT, so the empty case is noted here
                // and left by the return below, before inserted[0] is read.
                EXPECT_EQ(stacked.inserted.size(), 1u);
                if (stacked.inserted.empty())
                    return ItemChanges();
                std::vector<itemops::PageTitle> pages;
                for (const ItemData& item : items) {
                    ItemData page = item;
                    // MakeStack has changed the rows in the database, so each page is read again
                    // by its number; the copy in items is from before.
                    EXPECT_TRUE(db().GetItem(page)); // as a page of the stack
                    pages.push_back({page, QStringLiteral("頁 %1").arg(item.ItemNo)});
                }
                // Only the title change's result is returned. Were the stack's own inserted entry
                // passed on, the sound item would count as reported whatever became of its title.
                return itemops::ChangeStackTitles(CurrentAlbumAccess(false), stacked.inserted[0], pages);
            }},
    };
    const QString above = QFileInfo(m_albumDir).absolutePath();
    const QByteArray victimBytes = testsupport::ReadBytes(m_victim);
    // Numbers the sound item's title, from 1 in the first round to 8 in the last, so its file does
    // not meet one that an earlier command left in the album folder.
    int round = 0;
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        // Each command meets the decoy as it was made, whatever one before it did.
        for (const QString& name : QDir(above).entryList({QStringLiteral("outside*")}, QDir::Files))
            QFile::remove(above + u'/' + name);
        ASSERT_TRUE(testsupport::WriteBytes(m_victim, victimBytes));
        // Made after the bytes are written back, so that this rewrite is not taken for the
        // command's doing.
        const testsupport::Decoy decoy(m_victim);
        std::vector<ItemData> items;
        // The last argument, which SetUp leaves out, is the picture's absolute path without its
        // extension.
        for (ItemData row : testsupport::HostileItemRows(m_root.FolderNo, QStringLiteral("outside"),
                 QStringLiteral("jpg"), QStringLiteral("sub"), above + QStringLiteral("/outside"))) {
            ASSERT_TRUE(db().AddItem(row));
            ASSERT_TRUE(db().GetItem(row));
            items.push_back(row);
        }
        // Taken before the sound item is added: indexes below it are hostile rows, and the sound
        // item sits at this index. Being last, it is reached only if the command goes on past
        // every hostile row.
        const size_t hostile = items.size();
        // Unusual but sound: a leading dot, a space, Japanese.
        const ItemData sound = AddPicture(QStringLiteral(".夏 の%1").arg(++round));
        // Worked out before the run, since a title change gives the item another path and the
        // checks below ask about the old one.
        const QString soundPath = ItemFilePath(m_albumDir, sound);
        const QByteArray soundBefore = testsupport::ReadBytes(soundPath);
        items.push_back(sound);
        m_boxes.clear();

        const ItemChanges changes = command.run(items);

        // Returned messages and message boxes are pooled: here either way of telling the user will
        // do, while the first test insists on the returned ones.
        QStringList told;
        for (const ItemMessage& m : changes.messages)
            told << m.text;
        for (const MessageRequest& box : m_boxes.messages())
            told << box.text;
        for (size_t i = 0; i < hostile; ++i) {
            const ItemData& item = items[i];
            SCOPED_TRACE(item.ItemNo);
            EXPECT_TRUE(told.contains(UnsafeItemFileNameText(item))) << qPrintable(told.join(u'|'));
            EXPECT_FALSE(changes.removed.contains(item.ItemNo));
            ItemData now = item;
            // The row stays, under its name (the next commands still run).
            EXPECT_TRUE(db().GetItem(now));
            // Only the name is compared, as "page titles" rightly turns these rows into pages of a
            // stack.
            EXPECT_EQ(now.Title, item.Title);
            EXPECT_EQ(now.Ext, item.Ext);
        }
        EXPECT_EQ(decoy.Changes(), "");
        EXPECT_EQ(QDir(above).entryList({QStringLiteral("outside*")}, QDir::Files),
            QStringList{QStringLiteral("outside.jpg")});
        // The sound item was done, and said to be.
        const bool reported = changes.removed.contains(sound.ItemNo)
            || changes.pictureChanged.contains(sound.ItemNo)
            || std::any_of(changes.changed.cbegin(), changes.changed.cend(),
                [&](const ItemData& row) { return row.ItemNo == sound.ItemNo; })
            || !changes.inserted.empty();
        // Commands report through different lists, so one of them is enough. A copy has a number
        // of its own, hence inserted is only tested for being non-empty.
        EXPECT_TRUE(reported) << qPrintable(told.join(u'|'));
        EXPECT_FALSE(changes.failed.contains(sound.ItemNo));
        switch (command.disk) {
        case Disk::Leaves:
            // Holds for a deleted file and for a renamed one alike: nothing is left under the old
            // name.
            EXPECT_FALSE(QFile::exists(soundPath));
            break;
        case Disk::Rewritten:
            EXPECT_NE(testsupport::ReadBytes(soundPath), soundBefore);
            break;
        case Disk::Copied:
            // One copy, of the sound item alone.
            ASSERT_EQ(changes.inserted.size(), 1u);
            EXPECT_EQ(testsupport::ReadBytes(ItemFilePath(m_albumDir, changes.inserted[0])), soundBefore);
            // Duplicating must leave the original as it was, besides making an equal copy.
            EXPECT_EQ(testsupport::ReadBytes(soundPath), soundBefore);
            break;
        }
    }
}
