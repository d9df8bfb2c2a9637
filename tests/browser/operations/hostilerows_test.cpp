// Item commands given rows whose Title or Ext lead out of their folder (a
// separator, "..", a NUL): each passes the item over and says which item it
// was, and the picture beside the album that the names lead to stays byte for
// byte.
#include "browser/operations/convertformat.h"
#include "browser/operations/deleteitems.h"
#include "browser/operations/itemcipher.h"
#include "browser/operations/rotateitems.h"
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

class HostileRowsTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        QDir().mkpath(m_albumDir + QStringLiteral("/sub"));
        m_victim = QFileInfo(m_albumDir).absolutePath() + QStringLiteral("/outside.jpg");
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(qRgb(10, 120, 200));
        ASSERT_TRUE(img.save(m_victim, "JPEG", 90));
        for (ItemData item : testsupport::HostileItemRows(
                 m_root.FolderNo, QStringLiteral("outside"), QStringLiteral("jpg"), QStringLiteral("sub"))) {
            ASSERT_TRUE(db().AddItem(item));
            ASSERT_TRUE(db().GetItem(item)); // as the album holds it
            m_rows.push_back(item);
        }
    }
    void TearDown() override
    {
        QFile::remove(m_victim);
        CurrentAlbumTest::TearDown();
    }
    QString m_victim;
    std::vector<ItemData> m_rows;
    testsupport::MessageRecorder m_boxes;
};

} // namespace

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
    const QByteArray before = testsupport::ReadBytes(m_victim);
    for (const auto& command : commands) {
        for (const ItemData& item : m_rows) {
            SCOPED_TRACE(std::string(command.name) + " " + std::to_string(item.ItemNo));
            m_boxes.clear();
            const ItemChanges changes = command.run(item);
            const QString text = UnsafeItemFileNameText(item);
            EXPECT_TRUE(text.contains(QString::number(item.ItemNo)));
            const bool told = std::any_of(changes.messages.cbegin(), changes.messages.cend(),
                [&](const ItemMessage& m) { return m.text == text; });
            EXPECT_TRUE(told) << qPrintable(text);
            EXPECT_TRUE(changes.removed.isEmpty());
            ItemData now = item;
            ASSERT_TRUE(db().GetItem(now)); // the row stays
            EXPECT_EQ(now.ItemType, IT_PICTURE);
            EXPECT_EQ(testsupport::ReadBytes(m_victim), before);
        }
    }
    EXPECT_EQ(QDir(QFileInfo(m_albumDir).absolutePath()).entryList({QStringLiteral("outside*")}, QDir::Files),
        QStringList{QStringLiteral("outside.jpg")});
}
