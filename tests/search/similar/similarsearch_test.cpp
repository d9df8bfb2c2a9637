// The similar-image search's run over a generated album with the real feature
// library: which pictures become candidates and hits, features taken once and
// taken again when the picture or its feature file changed, a cancel, the
// weighting, and every way the run can end with its message and the copy of the
// query picture.
#include "platform/dao/daorecordset.h"
#include "platform/imaging/lead.h"
#include "platform/simrel/simrelfeaturefile.h"
#include "platform/simrel/simrelscenes.h"
#include "platform/ui/messagebox.h"
#include "search/similar/similarsearch.h"
#include "store/services/textsearchdata.h"
#include "store/sidefiles/sidefiles.h"
#include "support/currentalbumtest.h"
#include "support/pipelinefakes.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <map>
#include <utime.h>

namespace {

using namespace simreltest;
using Hits = std::map<int, double>;

// The gradient pictures use kSun as well, so sharing one colour with the disc is not enough to be
// a hit.
const QColor kSky(70, 130, 210), kSun(250, 200, 40);

// Gives each test an album, a way to fill it and a way to run the search. Picture writes a file
// and adds its item, Query makes the picture to search for outside the album, Run searches, and
// HitRows reads back what the search stored in the database.
class SimilarSearchRun : public CurrentAlbumTest
{
protected:
    // A picture file of the album's root folder and its item.
    qint32 Picture(const QString& title, const QString& ext, const QImage& image, quint32 extFlag = 0,
        int type = IT_PICTURE)
    {
        // The name is built from the same title and extension that go into the item, since the
        // search has to find the file from the item.
        const QString path = m_albumDir + u'/' + title + u'.' + ext;
        if (ext == u"tif") {
            // Written by the imaging layer's own TIFF writer.
            CLead lead;
            EXPECT_EQ(lead.SetImage(image.convertToFormat(QImage::Format_RGB32)), 0);
            EXPECT_EQ(lead.SaveFile(path, 3, 24, 0, 0), 0) << qPrintable(path);
        } else {
            // A video's file holds a JPEG too: only its type keeps it out.
            EXPECT_TRUE(image.save(path, ext == u"png" ? "PNG" : "JPG", 90)) << qPrintable(path);
        }
        return Item(title, ext, extFlag, type);
    }
    // Adds the item alone, for tests that write the file themselves. The number is read after
    // AddItem, which fills it in. EXPECT is used because ASSERT does not compile in a function
    // returning a value.
    qint32 Item(const QString& title, const QString& ext, quint32 extFlag = 0, int type = IT_PICTURE)
    {
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = type;
        item.ExtFlag = extFlag;
        item.FolderNo = m_root.FolderNo;
        EXPECT_TRUE(db().AddItem(item));
        return item.ItemNo;
    }
    QString Query(const QImage& image, const char* format = "JPG")
    {
        // Each query gets a temporary folder of its own, and its extension follows the format:
        // "PNG" gives query.png.
        const QString path = testsupport::MakeTempDir(QStringLiteral("query")) + QStringLiteral("/query.")
            + QString::fromLatin1(format).toLower();
        QImageWriter writer(path, format);
        // The album's JPEGs are written at 90, so even a query made from the same image is a
        // different file from its lookalike.
        writer.setQuality(60);
        EXPECT_TRUE(writer.write(image));
        return path;
    }
    // A similarity of 0 lets every candidate through, method picks the weighting, and a
    // cancelAfter of -1 lets the run finish.
    bool Run(const QString& queryPath, int similarity = 85, int method = 0, int cancelAfter = -1)
    {
        testsupport::FakeProgress progress;
        progress.cancelAfter = cancelAfter;
        SearchTargetData everything; // every folder, no dates
        return RunSimilarSearch(everything, similarity, method, queryPath, &progress);
    }
    // Maps item number to similarity from the table the search fills. The tests read it after each
    // run and expect that run's hits alone.
    static Hits HitRows()
    {
        Hits out;
        CDaoRecordset rs(&db());
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT ItemNo, SimilarityVal FROM SearchHit"));
        for (; !rs.IsEOF(); rs.MoveNext())
            out[int(rs.GetFieldValue(0).ToInt64())] = rs.GetFieldValue(1).ToDouble();
        return out;
    }
    // Drops the similarities, so that a test can compare which items were found without depending
    // on exact values.
    static std::set<int> Keys(const Hits& hits)
    {
        std::set<int> out;
        for (const auto& [no, value] : hits)
            out.insert(no);
        return out;
    }
    QString FeatureFile(qint32 itemNo) const { return FeatureFilePath(m_dbPath, itemNo); }
    static QString QueryCopy() { return g_DesktopManager.GetSimrelQueryPath(); }

    // Records from the fixture's construction on, so a count of zero covers the whole test unless
    // it is cleared on the way.
    testsupport::MessageRecorder m_boxes;
};

// A file that cannot be opened reads as empty, so a missing query copy fails the comparison with
// the query's own bytes.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(SimilarSearchRun, LookalikesOfEveryFormatAreHitsAndOthersAreLeftOut)
{
    const QImage disc = MakeScene(Disc, 640, 480, kSky, kSun);
    const qint32 jpeg = Picture(QStringLiteral("disc"), QStringLiteral("jpg"), disc);
    // Half the size each way, another format, and below a slightly brighter TIFF: none of these
    // may cost the disc its place among the hits.
    const qint32 png = Picture(QStringLiteral("small"), QStringLiteral("png"), disc.scaled(320, 240));
    const qint32 tiff = Picture(QStringLiteral("bright"), QStringLiteral("tif"), Brighter(disc, 1.1));
    const qint32 stripes = Picture(
        QStringLiteral("stripes"), QStringLiteral("jpg"), MakeScene(Stripes, 640, 480, Qt::red, Qt::white));
    // The same disc as the first picture, so the flag alone must keep it out.
    const qint32 secret = Picture(QStringLiteral("secret"), QStringLiteral("jpg"), disc, 1);
    const qint32 movie = Picture(QStringLiteral("movie"), QStringLiteral("mp4"), disc, 0, IT_VIDEO);
    // A picture cut short: what the imaging control makes of it is compared
    // like any other, and the run goes on.
    QByteArray cut;
    QBuffer buffer(&cut);
    buffer.open(QIODevice::WriteOnly);
    MakeScene(Checker, 640, 480, Qt::black, Qt::white).save(&buffer, "JPG", 90);
    ASSERT_TRUE(testsupport::WriteBytes(m_albumDir + QStringLiteral("/cut.jpg"), cut.left(cut.size() / 3)));
    // The file was written by hand above, so only the item is added.
    const qint32 truncated = Item(QStringLiteral("cut"), QStringLiteral("jpg"));

    const QString query = Query(disc);
    ASSERT_TRUE(Run(query));
    const Hits hits = HitRows();
    // The stripes and the cut picture were compared but fall short of the threshold; the secret
    // picture and the video were not candidates at all.
    EXPECT_EQ(Keys(hits), (std::set<int>{jpeg, png, tiff}));
    // The stored similarity is a fraction, while the threshold handed to Run is 85.
    EXPECT_GE(hits.at(jpeg), 0.90);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());

    // Features of the candidates only; none for the query, which lies outside.
    for (qint32 no : {jpeg, png, tiff, stripes, truncated})
        EXPECT_EQ(QFileInfo(FeatureFile(no)).size(), simrel::kFeatureFileSize) << no;
    for (qint32 no : {secret, movie})
        EXPECT_FALSE(QFileInfo::exists(FeatureFile(no))) << no;
    const QStringList names = QDir(FeatureFolderOf(m_dbPath)).entryList(QDir::Files);
    // Exactly the five candidates: a sixth file would mean that features of the query or of an
    // excluded item had been stored.
    EXPECT_EQ(names.size(), 5) << qPrintable(names.join(u' '));

    // The source-image pane's copy and the frame's search values.
    EXPECT_EQ(Bytes(QueryCopy()), Bytes(query));
    EXPECT_EQ(MainFrame().Settings().SearchProcType, 2);
    EXPECT_EQ(MainFrame().Settings().m_nSearchSort, 10);
    EXPECT_EQ(MainFrame().Settings().SelectSearchTag, 0);
    EXPECT_TRUE(QDir(g_DesktopManager.GetTmpDir()).entryList(QDir::Files).isEmpty()) << "no work file left";
}

TEST_F(SimilarSearchRun, ChangedPicturesAndDamagedFeatureFilesAreTakenAfresh)
{
    const QImage disc = MakeScene(Disc, 640, 480, kSky, kSun);
    const qint32 first = Picture(QStringLiteral("disc"), QStringLiteral("jpg"), disc);
    // No hit in the first run, but its features are stored then, and the second run must not go on
    // using them.
    const qint32 other = Picture(
        QStringLiteral("other"), QStringLiteral("jpg"), MakeScene(Gradient, 640, 480, Qt::darkBlue, kSun));
    const QString query = Query(disc);
    ASSERT_TRUE(Run(query));
    EXPECT_EQ(Keys(HitRows()), (std::set<int>{first}));

    // The other picture replaced outside the program (a later time) becomes a
    // hit; a truncated feature file and stray names in the folder do no harm.
    const QString otherPath = m_albumDir + QStringLiteral("/other.jpg");
    ASSERT_TRUE(disc.save(otherPath, nullptr, 85));
    const QByteArray path = QFile::encodeName(otherPath);
    // The file is replaced moments after its features were taken, so the two times could be the
    // same. A time 100 seconds ahead makes the picture plainly the newer one.
    utimbuf later{time(nullptr) + 100, time(nullptr) + 100};
    ASSERT_EQ(utime(path.constData(), &later), 0);
    QFile feature(FeatureFile(first));
    // Cut to 40 bytes, the file no longer has its fixed size and must be taken again rather than
    // read.
    ASSERT_TRUE(feature.resize(40));
    // Starts with digits as an item number would, but is not one.
    ASSERT_TRUE(testsupport::WriteBytes(FeatureFolderOf(m_dbPath) + QStringLiteral("/12abc"), "junk"));
    ASSERT_TRUE(Run(query));
    EXPECT_EQ(Keys(HitRows()), (std::set<int>{first, other}));
    EXPECT_EQ(QFileInfo(FeatureFile(first)).size(), simrel::kFeatureFileSize) << "written again";

    // A cancel after the first candidate still searches it.
    ASSERT_TRUE(Run(query, 85, 0, 0));
    // Both pictures show the disc by now, so the missing second hit shows that the cancel took
    // effect and that the earlier run's hits were replaced.
    EXPECT_EQ(Keys(HitRows()), (std::set<int>{first}));
}

// Each picture shares one trait with the red and white stripes: the checker has the colours, the
// other stripes have the layout. Changing only the weighting must therefore swap their order.
TEST_F(SimilarSearchRun, TheWeightingDecidesWhatLooksMostAlike)
{
    const QImage query = MakeScene(Stripes, 640, 480, Qt::red, Qt::white);
    const qint32 sameColours = Picture(
        QStringLiteral("checker"), QStringLiteral("jpg"), MakeScene(Checker, 640, 480, Qt::red, Qt::white));
    const qint32 sameLayout = Picture(
        QStringLiteral("stripes"), QStringLiteral("jpg"), MakeScene(Stripes, 640, 480, Qt::blue, Qt::yellow));
    const QString path = Query(query);
    // Threshold 0: every candidate is a hit with its similarity.
    ASSERT_TRUE(Run(path, 0, 3));
    Hits hits = HitRows();
    EXPECT_GT(hits.at(sameColours), hits.at(sameLayout)) << "colour proportion first";
    ASSERT_TRUE(Run(path, 0, 1));
    hits = HitRows();
    EXPECT_GT(hits.at(sameLayout), hits.at(sameColours)) << "shape first";
    float weights[3];
    // 7 is not one of the choices; it must still fill all three weights.
    SimilarSearchWeights(7, weights);
    EXPECT_EQ(std::vector<float>(weights, weights + 3), (std::vector<float>{1.0f, 1.0f, 1.0f}))
        << "an unknown choice weighs as the standard";
}

TEST_F(SimilarSearchRun, EveryEndSaysWhyAndLeavesTheQueryForTheSourcePane)
{
    const QImage disc = MakeScene(Disc, 640, 480, kSky, kSun);
    struct Row {
        const char* name;
        bool withPicture; // a disc picture in the album
        QString query; // "disc", "gradient", "png" or "broken"
        bool result;
        // Empty means the run ends without a box and finds the album's picture.
        QString text; // the box, or its start
        QString caption;
    };
    const QString title = AppTitle();
    // The order matters: the row without candidates has to come first, because the picture added
    // for the second row stays in the album for the rest.
    const Row rows[] = {
        {"no candidate", false, QStringLiteral("disc"), false,
            QStringLiteral("検索先にデータがありませんでした。"), QStringLiteral("似たもの検索")},
        {"nothing alike", true, QStringLiteral("gradient"), true, QStringLiteral("見つかりませんでした。"),
            QStringLiteral("似たもの検索")},
        {"query that cannot be read", true, QStringLiteral("broken"), false,
            QStringLiteral("検索元の画像を読み込めませんでした。"), title},
        {"query converted", true, QStringLiteral("png"), true, QString(), QString()},
    };
    // 0 means not added yet, so the picture goes in once and its number is kept for the last row.
    qint32 picture = 0;
    for (const Row& r : rows) {
        if (r.withPicture && picture == 0)
            picture = Picture(QStringLiteral("disc"), QStringLiteral("jpg"), disc);
        QString query;
        if (r.query == u"gradient")
            query = Query(MakeScene(Gradient, 640, 480, Qt::darkBlue, kSun));
        else if (r.query == u"png")
            query = Query(disc, "PNG");
        else
            query = Query(disc);
        // The query was first written as a real JPEG; overwriting it keeps the path and extension,
        // so the content alone is what cannot be read.
        if (r.query == u"broken") {
            ASSERT_TRUE(testsupport::WriteBytes(query, "not a picture"));
        }
        // Set to another value before each run, so that the 2 found afterwards was written by this
        // run.
        MainFrame().Settings().SearchProcType = 1;
        m_boxes.clear();
        // Finding nothing still counts as a completed search and returns true; having nothing to
        // search or an unreadable query returns false.
        EXPECT_EQ(Run(query), r.result) << r.name;
        if (r.text.isEmpty()) {
            EXPECT_EQ(m_boxes.count(), 0u) << r.name;
            EXPECT_EQ(Keys(HitRows()), (std::set<int>{picture})) << r.name;
        } else {
            EXPECT_TRUE(m_boxes.lastText().startsWith(r.text))
                << r.name << ": " << qPrintable(m_boxes.lastText());
            EXPECT_EQ(m_boxes.lastCaption(), r.caption) << r.name;
            EXPECT_EQ(m_boxes.count(), 1u) << r.name;
        }
        EXPECT_EQ(MainFrame().Settings().SearchProcType, 2) << r.name << ": set on every way out";
        // The copy is there even when the search could not start or the query could not be read.
        EXPECT_TRUE(QFileInfo::exists(QueryCopy())) << r.name;
        if (r.query == u"png") {
            // These are the bytes a JPEG starts with, so the PNG query was converted for the pane
            // and not just copied.
            EXPECT_TRUE(Bytes(QueryCopy()).startsWith("\xFF\xD8\xFF")) << "the converted picture";
        }
        // Removed so that the next row cannot pass on this row's copy.
        QFile::remove(QueryCopy());
    }
}

} // namespace
