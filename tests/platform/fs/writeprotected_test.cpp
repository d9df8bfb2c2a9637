// The read-only mark of a file: no write bit for anyone, whoever asks.
#include "platform/fs/writeprotected.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(WriteProtected, OnlyAFileWithoutAnyWriteBitIsProtected)
{
    // The file must exist on disk, because the cases change its real mode bits.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    struct Case {
        mode_t mode;
        bool expected;
    };
    // 0200, 0420 and 0402 each carry a single write bit, for owner, group and others in turn, and
    // one is enough to lift the protection. 0000 counts as protected although nobody may read it
    // either.
    const Case cases[] = {{0644, false}, {0444, true}, {0555, true}, {0400, true}, {0200, false},
        {0420, false}, {0402, false}, {0000, true}};
    for (const Case& c : cases) {
        // chmod sets the bits exactly as given; the mode of a newly created file would be cut by
        // the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        EXPECT_EQ(IsWriteProtected(path), c.expected) << std::oct << c.mode;
        EXPECT_EQ(IsWriteProtected(QFileInfo(path)), c.expected) << std::oct << c.mode;
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
}
