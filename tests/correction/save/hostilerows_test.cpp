// The correction's commands given rows whose Title or Ext lead out of their
// folder (a separator, "..", a NUL, an absolute path): the save of a corrected
// picture, the restore of a first version, the save of a corrected video and
// the automatic correction run each pass such an item over and name it, the
// file beside the album that the names lead to stays as it was to the
// nanosecond, and the sound item of the same run is still done.
#include "correction/originals/firstversionrestore.h"
#include "correction/runs/autocorrectrun.h"
#include "correction/save/correctedsave.h"
#include "correction/video/videocorrectionsave.h"
#include "output/videoconvert/videoconverterfactory.h"
#include "platform/imaging/leadex.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"
#include "support/currentalbumtest.h"
#include "support/hostilerows.h"
#include "support/videofixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <functional>

namespace {

using testsupport::ReadBytes;

// What one command did with a run of items: what it told the user and which
// items it reports done.
struct RunResult {
    QStringList messages;
    QList<qint32> done;
};

class CorrectionHostileRowsTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        m_folder = m_albumDir + u'/';
        m_above = QFileInfo(m_albumDir).absolutePath();
        QDir().mkpath(m_albumDir + QStringLiteral("/sub"));
        m_converters = std::make_unique<ScopedSeams>(SeamSet().set<IVideoConverterFactory>(&m_factory));
        MainFrame().Settings().KankyoEditOriginal = 1;
    }
    void TearDown() override
    {
        m_converters.reset();
        for (const QString& name : QDir(m_above).entryList({QStringLiteral("outside*")}, QDir::Files))
            QFile::remove(m_above + u'/' + name);
        CurrentAlbumTest::TearDown();
    }

    // A picture with a range and a cast that every correction changes.
    static QImage Scene()
    {
        QImage img(96, 64, QImage::Format_RGB888);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixelColor(x, y, QColor(90 + x * 60 / 96, 70 + y * 40 / 64, 50 + (x + y) % 20));
        return img;
    }

    ItemData AddRow(const QString& title, const QString& ext, int type)
    {
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = type;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        EXPECT_TRUE(db().AddItem(item)) << qPrintable(db().m_strError);
        EXPECT_TRUE(db().GetItem(item)); // as the album holds it
        return item;
    }

    // The file in the folder above the album that every hostile name of
    // "outside.<ext>" leads to: a picture, or a video.
    QString MakeDecoy(const QString& ext)
    {
        const QString path = m_above + QStringLiteral("/outside.") + ext;
        if (ext == QStringLiteral("mpg"))
            EXPECT_TRUE(testsupport::WriteTestVideo(path));
        else
            EXPECT_TRUE(Scene().save(path, ext == QStringLiteral("png") ? "PNG" : "JPEG", 90));
        return path;
    }

    // A first version kept for the item, as a correction before would have
    // kept it.
    void KeepFirstVersion(qint32 itemNo)
    {
        QImage first(30, 20, QImage::Format_RGB32);
        first.fill(Qt::darkGreen);
        ASSERT_TRUE(QDir().mkpath(OriginalFolderOf(m_dbPath)));
        ASSERT_TRUE(first.save(OriginalFilePath(m_dbPath, itemNo, QStringLiteral(".jpg")), "JPEG"));
    }

    // The picture a correction dialog holds: the file's picture made darker.
    static void LoadDarker(CLeadEx& picture, const QString& path)
    {
        ASSERT_EQ(picture.LoadImageGuarded(path, 0, 1, 1, 1), 0) << qPrintable(path);
        ASSERT_EQ(picture.Brightness(-300), 0);
    }

    QString m_folder;
    QString m_above;
    VideoConverterFactory m_factory;
    std::unique_ptr<ScopedSeams> m_converters;
    testsupport::MessageRecorder m_boxes;
};

} // namespace

TEST_F(CorrectionHostileRowsTest, EachCommandPassesTheRowOverNamingItAndStillDoesTheSoundItem)
{
    struct Command {
        const char* name;
        QString ext; // of the decoy and of the sound item
        int type;
        // Readies a hostile row as the command expects its items to be.
        std::function<void(const ItemData&)> prepare;
        // Runs the command over the hostile rows and then the sound item.
        std::function<RunResult(const std::vector<ItemData>&)> run;
    };
    auto eachAlone = [](const std::function<RunResult(const ItemData&)>& one) {
        return [one](const std::vector<ItemData>& items) {
            RunResult all;
            for (const ItemData& item : items) {
                const RunResult r = one(item);
                all.messages << r.messages;
                all.done << r.done;
            }
            return all;
        };
    };
    const QString decoyJpg = QStringLiteral("jpg");
    const Command commands[] = {
        {"save of a corrected picture", decoyJpg, IT_PICTURE, {}, eachAlone([&](const ItemData& item) {
             CLeadEx picture;
             // The hostile row's dialog would hold whatever its name led to.
             const QString path = IsItemFileNameSafe(item) ? ItemFilePath(m_folder, item)
                                                           : m_above + QStringLiteral("/outside.jpg");
             LoadDarker(picture, path);
             const SaveOutcome out
                 = SaveCorrectedPicture(&picture, item.ItemNo, SaveAsRequest(), CorrectionWording::Retouch());
             RunResult r{{out.message}, {}};
             if (out.result == SAVE_DONE)
                 r.done << out.savedItemNo;
             return r;
         })},
        {"restore of the first version", decoyJpg, IT_PICTURE,
            [&](const ItemData& item) { KeepFirstVersion(item.ItemNo); }, eachAlone([](const ItemData& item) {
                const RestoreOutcome out = RestoreFirstVersion(item.ItemNo);
                RunResult r{{out.message}, {}};
                if (out.status == RestoreStatus::Restored)
                    r.done << item.ItemNo;
                return r;
            })},
        {"save of a corrected video", QStringLiteral("mpg"), IT_VIDEO, {},
            eachAlone([](const ItemData& item) {
                const VideoSaveOutcome out = ApplyVideoCorrectionAndSave(item.ItemNo, 0, 3, SaveAsRequest());
                RunResult r{{out.message}, {}};
                if (out.result == VIDEO_SAVE_DONE)
                    r.done << out.savedItemNo;
                return r;
            })},
        {"automatic correction run", QStringLiteral("png"), IT_PICTURE, {},
            [](const std::vector<ItemData>& items) {
                const AutoCorrectOutcome out = AutoCorrectItems(items, 0, nullptr);
                RunResult r;
                for (const ItemMessage& m : out.changes.messages)
                    r.messages << m.text;
                for (const quint32 no : out.saved)
                    r.done << qint32(no);
                return r;
            }},
    };

    int round = 0;
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        m_boxes.clear();
        const QString decoyPath = MakeDecoy(command.ext);
        const testsupport::Decoy decoy(decoyPath);
        std::vector<ItemData> items;
        for (ItemData row : testsupport::HostileItemRows(m_root.FolderNo, QStringLiteral("outside"),
                 command.ext, QStringLiteral("sub"), m_above + QStringLiteral("/outside"))) {
            items.push_back(AddRow(row.Title, row.Ext, command.type));
            if (command.prepare)
                command.prepare(items.back());
        }
        const size_t hostileCount = items.size();
        // The sound item of the same run, a file of the album like the decoy.
        const QString soundTitle = QStringLiteral(".写真 %1").arg(++round);
        const QString soundPath = m_folder + soundTitle + u'.' + command.ext;
        ASSERT_TRUE(QFile::copy(decoyPath, soundPath));
        const QByteArray soundBefore = ReadBytes(soundPath);
        items.push_back(AddRow(soundTitle, command.ext, command.type));
        if (command.prepare)
            command.prepare(items.back());
        const qint32 soundNo = items.back().ItemNo;

        const RunResult result = command.run(items);

        QStringList told = result.messages;
        for (const MessageRequest& box : m_boxes.messages())
            told << box.text;
        for (size_t i = 0; i < hostileCount; ++i) {
            const ItemData& item = items[i];
            SCOPED_TRACE(item.ItemNo);
            const QString text = UnsafeItemFileNameText(item);
            EXPECT_TRUE(text.contains(QString::number(item.ItemNo)));
            EXPECT_TRUE(told.contains(text)) << qPrintable(told.join(u'|'));
            EXPECT_FALSE(result.done.contains(item.ItemNo));
            ItemData now = item;
            ASSERT_TRUE(db().GetItem(now)); // the row stays as it was
            EXPECT_EQ(now.Title, item.Title);
            EXPECT_EQ(now.Ext, item.Ext);
        }
        EXPECT_EQ(decoy.Changes(), "");
        EXPECT_EQ(QDir(m_above).entryList({QStringLiteral("outside*")}, QDir::Files),
            QStringList{QStringLiteral("outside.") + command.ext});
        // The sound item was done: reported, and its file is another now.
        EXPECT_TRUE(result.done.contains(soundNo)) << qPrintable(told.join(u'|'));
        ItemData sound;
        sound.ItemNo = soundNo;
        ASSERT_TRUE(db().GetItem(sound));
        EXPECT_NE(ReadBytes(ItemFilePath(m_folder, sound)), soundBefore);
        QFile::remove(decoyPath);
    }
}
