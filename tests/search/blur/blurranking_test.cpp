// The shake and defocus search with the correction engine's own analysis over
// an album of sharp pictures (photographs of tests/data/photos and drawn
// graphics: a chequerboard, colour bars over a grid, a test card, a page of
// text; a photograph at a camera's 4000x3000) and their blurred copies (a
// Gaussian defocus, straight shakes), each written as a camera JPEG: every
// blurred copy ranks above every sharp original, whatever the picture.
#include "browser/launch/blurservices.h"
#include "correction/blur/bluranalysisservice.h"
#include "platform/dao/daorecordset.h"
#include "search/blur/blursearch.h"
#include "store/services/textsearchdata.h"
#include "support/camerafaults.h"
#include "support/currentalbumtest.h"
#include "support/drawngraphics.h"
#include "support/pipelinefakes.h"
#include "support/testenv.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

class BlurRanking : public CurrentAlbumTest
{
protected:
    qint32 AddPicture(const QString& title, const QImage& picture, quint32 seed)
    {
        QFile file(m_albumDir + u'/' + title + QStringLiteral(".jpg"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_GT(file.write(camerafaults::CameraJpeg(picture, seed)), 0);
        file.close();
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        EXPECT_TRUE(db().AddItem(item));
        return item.ItemNo;
    }
    static std::map<qint32, double> Values()
    {
        std::map<qint32, double> out;
        CDaoRecordset rs(&db());
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT ItemNo, NormalTebureVal FROM SearchHit"));
        for (; !rs.IsEOF(); rs.MoveNext())
            out[qint32(rs.GetFieldValue(0).ToInt64())] = rs.GetFieldValue(1).ToDouble();
        return out;
    }

    CBlurAnalysisService m_analysis;
    ScopedSeams m_seams{SeamSet().set<IBlurAnalysis>(&m_analysis)};
    testsupport::MessageRecorder m_boxes;
};

} // namespace

TEST_F(BlurRanking, EveryBlurredCopyRanksAboveEverySharpOriginal)
{
    using namespace drawngraphics;
    struct Fault {
        const char* name;
        double sigma, length, angle;
    };
    const std::vector<Fault> faults = {
        {"defocus 2", 2, 0, 0}, {"defocus 12", 12, 0, 0}, {"shake 15", 0, 15, 30}, {"shake 90", 0, 90, 135}};
    // A camera's 4000x3000 is judged by the same value: a wide defocus and a
    // long shake of it rank above every sharp picture of any size.
    const std::vector<Fault> cameraFaults = {
        {"defocus 2", 2, 0, 0}, {"defocus 15", 15, 0, 0}, {"shake 40", 0, 40, 90}, {"shake 150", 0, 150, 60}};
    // A page shaken across its lines and bars shaken along a long slant
    // path, whose only edges across the path are few or faint; bars shaken
    // across, whose colour steps lie under grey grid lines in brightness; a
    // page and a board shaken a little aslant, whose strokes keep their
    // steep sides or whose two ways of edges widen alike.
    std::vector<Fault> textFaults = faults, barFaults = faults, boardFaults = faults;
    textFaults.push_back({"shake 40", 0, 40, 90});
    textFaults.push_back({"shake 5 aslant", 0, 5, 45});
    boardFaults.push_back({"shake 5 aslant", 0, 5, 45});
    barFaults.push_back({"shake 150", 0, 150, 60});
    barFaults.push_back({"shake 5 across the bars", 0, 5, 0});
    struct Original {
        const char* name;
        QImage picture;
        const std::vector<Fault>& faults;
    };
    std::vector<Original> originals;
    for (const char* photo : {"astronaut.png", "camera.png", "coffee.png", "chelsea.png"})
        originals.push_back({photo, camerafaults::Photo(QString::fromLatin1(photo)), faults});
    originals.push_back({"chequerboard", Chequerboard(800, 600, 100), boardFaults});
    originals.push_back({"colour bars", ColourBars(800, 600), barFaults});
    originals.push_back({"test card", TestCard(800, 600), faults});
    originals.push_back({"text", TextPage(800, 600), textFaults});
    originals.push_back({"coffee.png at 4000x3000",
        camerafaults::Picture4000(camerafaults::Picture640(QStringLiteral("coffee.png"), 1), true),
        cameraFaults});
    std::map<qint32, std::string> sharp, blurred;
    quint32 seed = 1;
    for (const Original& o : originals) {
        ASSERT_FALSE(o.picture.isNull()) << o.name;
        sharp[AddPicture(QStringLiteral("sharp%1").arg(seed), o.picture, seed)] = o.name;
        ++seed;
        for (const Fault& f : o.faults) {
            const QImage copy = f.sigma > 0 ? camerafaults::Defocus(o.picture, f.sigma)
                                            : camerafaults::Shake(o.picture, f.length, f.angle);
            blurred[AddPicture(QStringLiteral("blurred%1").arg(seed), copy, seed)]
                = std::string(o.name) + " " + f.name;
            ++seed;
        }
    }
    testsupport::FakeProgress progress;
    ASSERT_TRUE(RunBlurSearch(SearchTargetData(), &progress));
    const std::map<qint32, double> values = Values();
    auto valueOf = [&](qint32 no) {
        const auto it = values.find(no);
        return it == values.end() ? 0.0 : it->second; // no hit: no blur
    };
    double sharpest = 0;
    std::string which = "none";
    for (const auto& [no, name] : sharp)
        if (valueOf(no) > sharpest) {
            sharpest = valueOf(no);
            which = name;
        }
    for (const auto& [no, name] : blurred) {
        EXPECT_GT(valueOf(no), sharpest) << name << " ranks with the sharp " << which;
        EXPECT_GT(valueOf(no), 0.0) << name << " is found";
    }
    EXPECT_EQ(sharpest, 0.0) << which << " is no blurred picture";
}
