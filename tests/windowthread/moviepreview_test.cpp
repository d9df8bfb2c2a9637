// A movie as the preview's item: the window's thread never hands Qt's media
// player the movie (where Qt's back end opens and probes it) and never opens
// the movie's file, while the movie's first picture still comes into the
// preview, the picture the FFmpeg libraries decode from it. And switching
// items or closing the preview while a movie is being opened ends cleanly:
// every player's thread ends and every descriptor of the movies is closed.
#include "browser/preview/previewhost.h"
#include "browser/preview/previewpane.h"
#include "output/movieplayer/movieplayerfactory.h"
#include "output/movieplayer/movieplayerwnd.h"
#include "platform/seams/seams.h"
#include "platform/video/mediamodule.h"
#include "store/records/records.h"
#include "store/services/movieplayer.h"
#include "support/imaging_fixtures.h"
#include "support/testenv.h"
#include "support/videofixtures.h"
#include "windowthread/diskcalls.h"
#include "windowthread/mediacalls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

struct QuietHost final : IPreviewHost {
    bool IsPreviewPaneShown() const override { return true; }
    int FirstSelectedIndex() const override { return -1; }
    void ShowItemStatus(int) override { }
    void SetZoomStatusText(const QString&) override { }
    void MoveThumbSelection(int) override { }
    void DeleteSelectedItems() override { }
    void OpenItemForEditing(int) override { }
    bool CanRunPreviewCommand(int) const override { return false; }
    void RunPreviewCommand(int, int) override { }
};

// How many of this process's descriptors are open on the file.
int DescriptorsOn(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System))
        if (entry.symLinkTarget() == target)
            ++count;
    return count;
}

class MoviePreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_pane = std::make_unique<CPreviewPane>(m_host);
        m_pane->resize(640, 480);
        m_pane->show();
        QApplication::processEvents();
    }
    void TearDown() override { m_pane.reset(); }

    // A movie of the test videos' pattern, in the test's folder.
    QString movie(const QString& name, QColor first)
    {
        testsupport::TestVideoSpec spec;
        spec.kind = testsupport::VideoKind::Mpeg4;
        spec.first = first;
        const QString path = m_dir.path() + u'/' + name;
        EXPECT_TRUE(testsupport::WriteTestVideo(path, spec)) << qPrintable(name);
        return path;
    }

    CMoviePlayerWnd* player() { return dynamic_cast<CMoviePlayerWnd*>(&m_pane->Movie()); }

    QTemporaryDir m_dir{testsupport::TestRoot() + QStringLiteral("/movies-XXXXXX")};
    MoviePlayerFactory m_factory;
    ScopedSeams m_players{SeamSet().set<IMoviePlayerFactory>(&m_factory)};
    QuietHost m_host;
    std::unique_ptr<CPreviewPane> m_pane;
};

TEST_F(MoviePreviewTest, TheWindowsThreadNeitherHandsOverNorOpensTheMovieAndItsFirstPictureComes)
{
    // A name beyond ASCII, as most users give.
    const QString path = movie(QStringLiteral("花火.mp4"), QColor(200, 80, 40));
    const testsupport::DecodedVideo decoded = testsupport::DecodeTestVideo(path, 1);
    ASSERT_TRUE(decoded.ok);
    ASSERT_FALSE(decoded.frames.isEmpty());

    diskcalls::Start({m_dir.path()});
    mediacalls::Start();
    m_pane->ShowFile(path, IT_VIDEO, QStringLiteral("mp4"));
    CMoviePlayerWnd* shown = player();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->GetCurrentFrame().isNull(); }, 60000))
        << "the movie's first picture comes into the preview";
    const std::vector<mediacalls::SourceCall> sources = mediacalls::Stop();
    const std::vector<diskcalls::Call> calls = diskcalls::Stop();

    // Qt's player was handed the movie, on another thread only.
    int handedElsewhere = 0;
    for (const mediacalls::SourceCall& call : sources) {
        EXPECT_FALSE(call.onCountingThread)
            << "the window's thread handed Qt's player " << qPrintable(call.source.toString());
        if (!call.source.isEmpty() && !call.onCountingThread)
            ++handedElsewhere;
    }
    EXPECT_EQ(handedElsewhere, 1);
    // Nor did the window's thread open or look at the movie's file.
    for (const diskcalls::Call& call : calls)
        ADD_FAILURE() << call.what << " " << call.path << " on the window's thread";

    // The picture is the movie's first, as FFmpeg decodes it.
    EXPECT_EQ(shown->GetPath(), path);
    const QImage frame = shown->GetCurrentFrame();
    const QImage first = decoded.frames.front();
    ASSERT_EQ(frame.size(), first.size());
    const double psnr = imagingtest::Psnr(frame, first);
    EXPECT_GE(psnr, 30.0) << "against the decoded first frame";
    const QColor flat = testsupport::MeanColour(frame, testsupport::FlatRegion());
    EXPECT_NEAR(flat.red(), 200, 8);
    EXPECT_NEAR(flat.green(), 80, 8);
    EXPECT_NEAR(flat.blue(), 40, 8);
    std::printf("first picture against FFmpeg's first frame: PSNR %.1f dB\n", psnr);
}

// Items switched while their movies open, and the preview closed while the
// last one opens: nothing waits, every player's thread ends, and no descriptor
// of a movie stays open.
TEST_F(MoviePreviewTest, SwitchingOrClosingWhileAMovieOpensEndsEveryPlayerAndItsFile)
{
    const QString a = movie(QStringLiteral("a.mp4"), QColor(200, 80, 40));
    const QString b = movie(QStringLiteral("b.mp4"), QColor(40, 120, 200));
    IMediaModule* module = LoadMediaModule();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->FramePlayerThreads() == 0; }, 60000));

    mediacalls::Start();
    CMoviePlayerWnd* shown = player();
    ASSERT_NE(shown, nullptr);
    QSignalSpy opened(shown, &CMoviePlayerWnd::openFinished);
    constexpr int kSwitches = 6;
    for (int i = 0; i < kSwitches; ++i) {
        const QString& path = i % 2 == 0 ? a : b;
        opened.clear();
        m_pane->ShowFile(path, IT_VIDEO, QStringLiteral("mp4"));
        // Handed to its player, which opens it on its own thread: the next
        // item is asked for at once.
        ASSERT_TRUE(opened.wait(60000)) << i;
        EXPECT_TRUE(opened.at(0).at(1).toBool()) << i;
    }
    EXPECT_GE(module->FramePlayerThreads(), 1);
    // The last movie arrives whole, the one asked for last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->GetCurrentFrame().isNull(); }, 60000));
    EXPECT_EQ(shown->GetPath(), b);
    const QColor flat = testsupport::MeanColour(shown->GetCurrentFrame(), testsupport::FlatRegion());
    EXPECT_NEAR(flat.blue(), 200, 8);

    // The preview closed while a movie opens.
    opened.clear();
    m_pane->ShowFile(a, IT_VIDEO, QStringLiteral("mp4"));
    ASSERT_TRUE(opened.wait(60000));
    m_pane.reset();
    const std::vector<mediacalls::SourceCall> sources = mediacalls::Stop();
    for (const mediacalls::SourceCall& call : sources)
        EXPECT_FALSE(call.onCountingThread)
            << "the window's thread handed Qt's player " << qPrintable(call.source.toString());

    EXPECT_TRUE(QTest::qWaitFor([&] { return module->FramePlayerThreads() == 0; }, 60000))
        << module->FramePlayerThreads() << " player threads left";
    EXPECT_EQ(DescriptorsOn(a), 0);
    EXPECT_EQ(DescriptorsOn(b), 0);
}

} // namespace
