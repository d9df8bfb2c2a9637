// The shake and defocus search's run over a generated album with a counting
// analysis in place of the correction engine's: which pictures are analysed (once
// each), the measures stored, the blur values in the hit table, pictures the
// analysis refuses told once, a cancel, and nothing found.
#include "browser/launch/blurservices.h"
#include "platform/dao/daorecordset.h"
#include "platform/imaging/lead.h"
#include "platform/ui/messagebox.h"
#include "search/blur/blursearch.h"
#include "store/services/textsearchdata.h"
#include "support/currentalbumtest.h"
#include "support/pipelinefakes.h"
#include "support/testenv.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <map>

namespace {

// Answers by the picture's width, as the test's pictures are made: the measures
// listed for that width, -1 for a picture that is not 24-bit.
struct CountingAnalysis : IBlurAnalysis {
    struct Measures {
        double length, angle, radius;
    };
    bool IsAvailable() const override { return true; }
    int AnalyzeBlur(
        CLead& image, IProgress*, double* length, double* angle, double* radius, bool showMessages) override
    {
        ++calls;
        messagesAsked = messagesAsked || showMessages;
        if (image.PictureBits() != 24)
            return -1;
        const auto it = byWidth.find(int(image.PictureWidth()));
        const Measures m = it != byWidth.end() ? it->second : Measures{0, 0, 0};
        *length = m.length;
        *angle = m.angle;
        *radius = m.radius;
        return 0;
    }
    int BlurProgressCallback(IProgress*, int) override { return 0; }
    std::map<int, Measures> byWidth;
    int calls = 0;
    bool messagesAsked = false;
};

class BlurSearchRun : public CurrentAlbumTest
{
protected:
    qint32 Picture(const QString& title, int w, int h, float length = -1, float radius = -1,
        quint32 extFlag = 0, int type = IT_PICTURE, bool grey = false)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(90, 140, 60));
        const QString ext = grey ? QStringLiteral("png") : QStringLiteral("jpg");
        EXPECT_TRUE((grey ? image.convertToFormat(QImage::Format_Grayscale8) : image)
                        .save(m_albumDir + u'/' + title + u'.' + ext));
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = type;
        item.ExtFlag = extFlag;
        item.FolderNo = m_root.FolderNo;
        EXPECT_TRUE(db().AddItem(item));
        if (length >= 0) {
            item.TebureLen = length;
            item.TebureAngle = 0;
            item.PinbokeRadius = radius;
            EXPECT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, item));
        }
        return item.ItemNo;
    }
    bool Run(int cancelAfter = -1)
    {
        testsupport::FakeProgress progress;
        progress.cancelAfter = cancelAfter;
        return RunBlurSearch(SearchTargetData(), &progress);
    }
    static std::map<int, std::pair<double, double>> HitRows()
    {
        std::map<int, std::pair<double, double>> out;
        CDaoRecordset rs(&db());
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT ItemNo, NormalTebureVal, NormalPinbokeVal FROM SearchHit"));
        for (; !rs.IsEOF(); rs.MoveNext())
            out[int(rs.GetFieldValue(0).ToInt64())]
                = {rs.GetFieldValue(1).ToDouble(), rs.GetFieldValue(2).ToDouble()};
        return out;
    }
    static ItemData Stored(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }

    testsupport::Installed<IBlurAnalysis, CountingAnalysis> m_analysis;
    testsupport::MessageRecorder m_boxes;
};

TEST(BlurValueTest, RelativeToTheLongerSide)
{
    struct Row {
        double w, h, length, radius, value;
    };
    const Row rows[] = {
        {640, 480, 4, 1, 15.0},
        {480, 640, 4, 1, 15.0},
        {4000, 3000, 30, 0, 12.0}, // the verdict limit 0.0075 x 4000
        {640, 480, 0, 0, 0.0},
        {0, 0, 4, 1, 0.0},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(BlurValue(r.w, r.h, r.length, r.radius), r.value) << r.w << "x" << r.h;
}

TEST_F(BlurSearchRun, EachPictureIsAnalysedOnceAndItsBlurValueRecorded)
{
    m_analysis.byWidth[800] = {8, 30, 0}; // shaken: (0 + 8) x 1600 / 800 = 16
    const qint32 stored = Picture(QStringLiteral("stored"), 640, 480, 4, 1);
    const qint32 sharp = Picture(QStringLiteral("sharp"), 700, 500);
    const qint32 tiny = Picture(QStringLiteral("tiny"), 16, 16);
    const qint32 tinyStored = Picture(QStringLiteral("tinystored"), 16, 16, 1, 0);
    const qint32 shaken = Picture(QStringLiteral("shaken"), 800, 600);
    std::vector<qint32> greys;
    for (int i = 0; i < 3; ++i)
        greys.push_back(Picture(QStringLiteral("grey%1").arg(i), 100, 100, -1, -1, 0, IT_PICTURE, true));
    const qint32 secret = Picture(QStringLiteral("secret"), 900, 600, -1, -1, 1);
    const qint32 movie = Picture(QStringLiteral("movie"), 900, 600, -1, -1, 0, IT_VIDEO);

    ASSERT_TRUE(Run());
    // The sharp, the shaken and the three grey pictures; not the one with
    // measures, the tiny one, the encrypted one or the video.
    EXPECT_EQ(m_analysis.calls, 5);
    EXPECT_FALSE(m_analysis.messagesAsked) << "quiet during the run";
    auto hits = HitRows();
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_DOUBLE_EQ(hits.at(stored).first, 15.0);
    EXPECT_DOUBLE_EQ(hits.at(shaken).first, 16.0);
    EXPECT_DOUBLE_EQ(hits.at(tinyStored).first, 100.0) << "measures of another operation count";
    EXPECT_DOUBLE_EQ(hits.at(stored).second, -1.0);
    EXPECT_EQ(Stored(sharp).TebureLen, 0.0f) << "a sharp picture keeps its measures";
    EXPECT_EQ(Stored(sharp).PinbokeRadius, 0.0f);
    EXPECT_EQ(Stored(shaken).TebureLen, 8.0f);
    EXPECT_EQ(Stored(shaken).TebureAngle, 30.0f);
    for (qint32 no : {tiny, greys[0], secret, movie})
        EXPECT_EQ(Stored(no).TebureLen, -1.0f) << no;
    ASSERT_EQ(m_boxes.count(), 1u) << "one summary, no box per picture";
    // Named, so that the user can find them.
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("手ぶれ・ピンぼけの解析を行うことができなかった画像が 3 枚ありました。\n\n"
                       "grey0.png\ngrey1.png\ngrey2.png"));
    EXPECT_EQ(m_boxes.lastCaption(), AppTitle());
    EXPECT_EQ(MainFrame().Settings().SearchProcType, 3);
    EXPECT_EQ(MainFrame().Settings().m_nSearchSort, 11);

    // Again: only the refused pictures are tried again.
    m_boxes.clear();
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_analysis.calls, 8);
    EXPECT_EQ(HitRows().size(), 3u);
    EXPECT_EQ(m_boxes.count(), 1u);

    // A cancel at the first item ends the walk with what was found.
    ASSERT_TRUE(Run(0));
    EXPECT_EQ(HitRows(), (std::map<int, std::pair<double, double>>{{stored, {15.0, -1.0}}}));
}

TEST_F(BlurSearchRun, APictureCutShortIsNamedAndNeverMeasured)
{
    // A noisy 640 x 480 JPEG of which only the first 700 bytes were written.
    const qint32 cut = Picture(QStringLiteral("cut"), 640, 480);
    QImage noisy(640, 480, QImage::Format_RGB888);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 3 * 640; ++x)
            noisy.scanLine(y)[x] = uchar((x * 7919 + y * 104729) % 251);
    const QString path = m_albumDir + QStringLiteral("/cut.jpg");
    ASSERT_TRUE(noisy.save(path, "JPEG", 90));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_GT(file.size(), 700);
    ASSERT_TRUE(file.resize(700));
    file.close();
    // A 6400 x 1200 picture, decoded at five eighths of its size for the
    // analysis, gets its measures in its own pixels; a camera picture of
    // 4000 x 3000 is measured whole.
    m_analysis.byWidth[4000] = {6, 45, 1};
    m_analysis.byWidth[4001] = {3, 10, 2};
    const qint32 big = Picture(QStringLiteral("big"), 6400, 1200);
    const qint32 camera = Picture(QStringLiteral("camera"), 4001, 3000);

    ASSERT_TRUE(Run());
    EXPECT_EQ(m_analysis.calls, 2) << "only the whole pictures reach the analysis";
    EXPECT_EQ(Stored(cut).TebureLen, -1.0f);
    EXPECT_EQ(HitRows().count(cut), 0u);
    EXPECT_EQ(Stored(big).TebureLen, 9.6f);
    EXPECT_EQ(Stored(big).TebureAngle, 45.0f);
    EXPECT_EQ(Stored(big).PinbokeRadius, 1.6f);
    EXPECT_EQ(Stored(camera).TebureLen, 3.0f);
    EXPECT_EQ(Stored(camera).PinbokeRadius, 2.0f);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("手ぶれ・ピンぼけの解析を行うことができなかった画像が 1 枚ありました。\n\ncut.jpg"));
}

TEST_F(BlurSearchRun, NothingToFindIsSaid)
{
    Picture(QStringLiteral("movie"), 640, 480, 4, 1, 0, IT_VIDEO);
    Picture(QStringLiteral("sharp"), 640, 480, 0, 0);
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_analysis.calls, 0);
    EXPECT_TRUE(HitRows().empty());
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("見つかりませんでした。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("手ぶれ・ピンぼけ画像検索"));
    EXPECT_EQ(m_boxes.count(), 1u);
}

} // namespace
