// A named pipe under a feature file's name is passed over at once, as a
// missing file, instead of holding the search until a writer comes.
#include "platform/simrel/simrelfeaturefile.h"
#include "support/fifotrap.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

using namespace simrel;

TEST(SimrelFeatureFile, APipeIsAMissingFile)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("pipes"));
    const QString trap = dir + QStringLiteral("/00000001.fea");
    testsupport::FifoTrap fifo(trap);
    ASSERT_TRUE(fifo.made());
    Feature feature;
    SourceStamp stamp;
    EXPECT_EQ(ReadFeatureFile(trap, &feature, &stamp), FeatureFileStatus::Missing);
    EXPECT_EQ(fifo.caught(), 0) << "waited on the pipe";
}
