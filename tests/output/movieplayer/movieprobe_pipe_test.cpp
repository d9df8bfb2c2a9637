// The output layer's readers of outside files meet a named pipe under a
// movie's or a picture's name: each returns at once with a failure instead of
// waiting on the window's thread for a writer that never comes.
#include "output/gallery/gallerypictures.h"
#include "output/movieplayer/movieprobe.h"
#include "output/pdf/pdfimage.h"
#include "support/fifotrap.h"
#include "support/testenv.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(OutputReaders, PassOverAPipe)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("pipes"));
    const QString trap = dir + QStringLiteral("/trap.mp4");
    testsupport::FifoTrap fifo(trap);
    ASSERT_TRUE(fifo.made());

    const struct {
        const char* reader;
        std::function<bool()> refuses;
    } cases[] = {
        {"movie probe",
            [&] {
                MovieProbe probe;
                return !ProbeMovie(trap, probe) && probe.naturalSize.isEmpty();
            }},
        // The slide keeps the interval it was given.
        {"gallery slide length", [&] { return MovieSlideDelay(trap, 4321) == 4321; }},
        {"PDF strip reader",
            [&] {
                quint32 offset = 7, length = 7;
                return ReadTiffStrips(trap, &offset, &length) == 0 && offset == 0 && length == 0;
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        const int before = fifo.caught();
        EXPECT_TRUE(c.refuses());
        EXPECT_EQ(fifo.caught(), before) << "waited on the pipe";
    }
}

} // namespace
