/*
 * Exercises file encryption end to end on real files in a fresh folder per test, and pins the
 * number returned for each outcome. A typical test writes a source, runs EncryptImageFile one or
 * both ways, then compares bytes, return code and the complete folder listing, so a stray
 * temporary file fails it as surely as a wrong byte. FakeProgress stands in for the dialog and
 * also serves as a hook for changing the source while it is being read. The key derivation cost is
 * shared by the whole process, so a test that changes it has to put it back.
 */
#include "pipeline/crypto/encryptfile.h"
#include "platform/crypto/kdfcost.h"
#include "store/services/progress.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using testsupport::MakeTempDir;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

const QString kPassword = QStringLiteral("SECRET42");

// The generator is seeded by the caller, so equal size and seed give equal bytes on every run and
// a failure can be repeated. Size 0 gives an empty array.
QByteArray RandomBytes(qsizetype size, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(rng() & 0xFF);
    return bytes;
}

// A bar dialog that records what the work tells it and cancels on request.
struct FakeProgress : IProgress {
    // -1 means that SetRange was never called; used() relies on this for high.
    int low = -1;
    int high = -1;
    QString caption;
    std::vector<int> positions;
    int checks = 0;
    int cancelAtCheck = 0; // 1 = the first check answers "cancel"
    // Runs inside SetPos, that is, in the middle of an EncryptImageFile call, which lets a test
    // alter the source between two blocks.
    std::function<void(int)> onPos;

    void SetRange(int l, int h) override { low = l, high = h; }
    void SetPos(int pos) override
    {
        positions.push_back(pos);
        if (onPos)
            onPos(pos);
    }
    // Ignored on purpose in used() as well: a call to SetText alone leaves the dialog counted as
    // untouched.
    void SetText(const QString&) override { }
    // The count goes up before the comparison, so with cancelAtCheck 2 the first check gives 1 ==
    // 2, no cancel, and the second 2 == 2, cancel. The default 0 never matches, because the count
    // is at least 1 by then.
    int CheckCancel() override { return ++checks == cancelAtCheck ? 1 : 0; }
    void SetWindowText(const QString& text) override { caption = text; }
    // True once a range, a position, a cancel check or a caption has arrived; a single one is
    // enough.
    bool used() const { return high != -1 || !positions.empty() || checks != 0 || !caption.isEmpty(); }
};

// Hidden and system entries are listed too, so a leftover with a leading dot or a dangling link
// cannot escape the comparisons. Sorting by name lets callers compare against a fixed list.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray Slice(const QByteArray& bytes, qsizetype from, qsizetype size)
{
    return bytes.mid(from, size);
}

} // namespace

TEST(EncryptImageFile, RoundTripGivesBackThePlainBytesAtEveryBlockBoundary)
{
    // The sizes sit just below, on and just above the 24-byte step and the 240000-byte block;
    // 480001 is two full blocks and one byte, and 0 leaves a header with no body.
    for (const qsizetype size : {0, 1, 23, 24, 25, 239999, 240000, 240001, 480001}) {
        SCOPED_TRACE(size);
        const QString dir = MakeTempDir();
        const QString plain = dir + QStringLiteral("/plain.jpg");
        const QString enc = dir + QStringLiteral("/enc.jpg");
        const QString dec = dir + QStringLiteral("/dec.jpg");
        const QByteArray bytes = RandomBytes(size, unsigned(size));
        ASSERT_TRUE(WriteBytes(plain, bytes));
        // An explicit mode keeps the permission check below independent of the umask the tests run
        // under.
        ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0640), 0);
        // A time far in the past cannot be confused with the moment at which the outputs are
        // created.
        const QDateTime stamp(QDate(2004, 5, 6), QTime(7, 8, 9));
        {
            // setFileTime needs an open file, and the inner scope closes it again before the
            // encryption reads it.
            QFile f(plain);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }

        ASSERT_EQ(EncryptImageFile(plain, enc, kPassword, false, false), 0);
        const QByteArray encrypted = ReadBytes(enc);
        // The body is as long as the plain data, so only the header is added: 24 bytes become 24 +
        // 51 = 75.
        ASSERT_EQ(encrypted.size(), size + kEncryptHeaderSize);
        EXPECT_EQ(encrypted.left(kEncryptTagSize), QByteArray("TVC_oQF_encryption "));
        EXPECT_EQ(GetEncryptState(enc), 1);
        // Shorter bodies are left out because the inequality would not hold reliably: at size 0
        // both sides are empty and equal, and a single byte can match by chance.
        if (size >= 24) {
            EXPECT_NE(encrypted.mid(kEncryptHeaderSize, 24), bytes.left(24));
        }

        // The fourth argument chooses the direction, true for decrypting; the fifth asks for
        // progress even on small files.
        ASSERT_EQ(EncryptImageFile(enc, dec, kPassword, true, false), 0);
        EXPECT_EQ(ReadBytes(dec), bytes);
        EXPECT_EQ(ReadBytes(plain), bytes);
        // Both results keep the source's modification time and permission bits.
        for (const QString& out : {enc, dec}) {
            const QFileInfo info(out);
            EXPECT_EQ(info.lastModified(), stamp);
            // Qt also reports what the current user may do as separate flags. The mask drops those
            // and the execute bits, leaving just the bits that 0640 speaks of.
            EXPECT_EQ(info.permissions()
                    & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                        | QFile::ReadOther | QFile::WriteOther),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        }
        // Nothing but the three files: no temporary leftovers.
        EXPECT_EQ(FolderEntries(dir), QStringList({"dec.jpg", "enc.jpg", "plain.jpg"}));
    }
}

// Every other test derives at the test programs' low cost; this one writes and
// reads a file at the program's own, which files depend on: one written at it is
// not read at another.
TEST(EncryptImageFile, TheProgramsOwnCostWritesAndReadsBack)
{
    const KdfCost cheap = EncryptKdfCost();
    // The destructor puts the cheap cost back even when a failed ASSERT leaves the test early;
    // otherwise the tests that follow would run at the expensive one.
    struct Restore {
        KdfCost cost;
        ~Restore() { SetEncryptKdfCostForTests(cost); }
    } restore{cheap};
    SetEncryptKdfCostForTests(kEncryptKdfCost);
    const QString dir = MakeTempDir();
    const QByteArray bytes = RandomBytes(300000);
    ASSERT_TRUE(WriteBytes(dir + QStringLiteral("/plain.jpg"), bytes));
    ASSERT_EQ(EncryptImageFile(dir + QStringLiteral("/plain.jpg"), dir + QStringLiteral("/enc.jpg"),
                  kPassword, false, false),
        0);
    EXPECT_EQ(CheckEncryptPassword(dir + QStringLiteral("/enc.jpg"), kPassword), 0);
    ASSERT_EQ(EncryptImageFile(
                  dir + QStringLiteral("/enc.jpg"), dir + QStringLiteral("/dec.jpg"), kPassword, true, false),
        0);
    EXPECT_EQ(ReadBytes(dir + QStringLiteral("/dec.jpg")), bytes);
    // The cost is not taken from the file: the right password at another cost is answered with 1,
    // the same as a wrong password.
    SetEncryptKdfCostForTests(cheap);
    EXPECT_EQ(CheckEncryptPassword(dir + QStringLiteral("/enc.jpg"), kPassword), 1);
}

TEST(EncryptImageFile, PictureWithJapaneseNameAndPassword)
{
    const QString dir = MakeTempDir();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is saved.
    QPainter(&image).fillRect(8, 8, 20, 20, Qt::red);
    const QString plain = dir + QStringLiteral("/写真 1.png");
    ASSERT_TRUE(image.save(plain, "PNG"));
    const QString enc = dir + QStringLiteral("/暗号.png");
    const QString dec = dir + QStringLiteral("/解除.png");
    // Full-width letters, kanji and a character that takes two UTF-16 units, so the password
    // cannot pass through a narrow code page unharmed.
    const QString password = QStringLiteral("ＰＡＳＳ漢字\U0001F600");

    ASSERT_EQ(EncryptImageFile(plain, enc, password, false, false), 0);
    EXPECT_TRUE(QImage(enc).isNull()); // no longer a readable picture
    EXPECT_EQ(CheckEncryptPassword(enc, password), 0);
    // Different characters are different passwords, even where a code page could
    // not tell them apart.
    EXPECT_EQ(CheckEncryptPassword(enc, QStringLiteral("ＰＡＳＳ漢宇\U0001F600")), 1);
    // These two characters share their first UTF-16 unit, D83D, and differ only in the second,
    // DE00 against DE01, so both halves have to count.
    EXPECT_EQ(CheckEncryptPassword(enc, QStringLiteral("ＰＡＳＳ漢字\U0001F601")), 1);
    // A question mark is what a lossy conversion commonly puts in place of a character it cannot
    // express.
    EXPECT_EQ(CheckEncryptPassword(enc, QStringLiteral("ＰＡＳＳ漢字?")), 1);
    ASSERT_EQ(EncryptImageFile(enc, dec, password, true, false), 0);
    // Image equality also compares the pixel format, and the PNG reader may choose another one
    // than RGB32, hence the conversion first.
    EXPECT_EQ(QImage(dec).convertToFormat(QImage::Format_RGB32), image);
}

TEST(EncryptImageFile, EveryFileHasItsOwnSaltCheckBlockAndKeyStream)
{
    const QString dir = MakeTempDir();
    const QString plain = dir + QStringLiteral("/zeros.bmp");
    // All zero bytes: each encrypted body is its key stream laid bare.
    ASSERT_TRUE(WriteBytes(plain, QByteArray(240001, '\0')));
    const QString a = dir + QStringLiteral("/a.bmp");
    const QString b = dir + QStringLiteral("/b.bmp");
    ASSERT_EQ(EncryptImageFile(plain, a, kPassword, false, false), 0);
    ASSERT_EQ(EncryptImageFile(plain, b, kPassword, false, false), 0);
    const QByteArray x = ReadBytes(a);
    const QByteArray y = ReadBytes(b);
    // Has to hold before the loop below, which indexes y by the length of x.
    ASSERT_EQ(x.size(), y.size());

    EXPECT_EQ(x.left(kEncryptTagSize), y.left(kEncryptTagSize));
    // The header is laid out as 19 bytes of tag, 8 bytes of per-file value from 19 and 24 bytes of
    // check block from 27, 51 bytes in all.
    EXPECT_NE(Slice(x, 19, 8), Slice(y, 19, 8)); // per-file value
    EXPECT_NE(Slice(x, 27, 24), Slice(y, 27, 24)); // check block
    // The bodies share no key stream: only chance agreements remain (1 in 256).
    qsizetype same = 0;
    for (qsizetype i = kEncryptHeaderSize; i < x.size(); ++i)
        same += x[i] == y[i];
    // Chance alone gives about 240001 / 256 = 938 equal bytes; the limit of 2400 leaves ample room
    // for that, while a shared key stream would make all 240001 equal.
    EXPECT_LT(same, (x.size() - kEncryptHeaderSize) / 100);
}

TEST(EncryptImageFile, CheckBlockGivesNothingOfThePlainBytes)
{
    const QString dir = MakeTempDir();
    // Zeros and a text with a known start: either way the check block, laid over
    // any 24-byte step of the body, must not yield the plain bytes.
    const QByteArray text = QByteArray("BM this picture begins with a known header. ").repeated(2000);
    // The zeros run over two blocks and one byte, so their body shows the key stream across a
    // block boundary. The text is 44 * 2000 = 88000 bytes and stays within one block.
    for (const QByteArray& bytes : {QByteArray(480001, '\0'), text}) {
        const QString plain = dir + QStringLiteral("/plain");
        const QString enc = dir + QStringLiteral("/enc");
        // Both rounds use the same names, and an encrypted file left from the first would make the
        // second end with code 1, destination exists.
        QFile::remove(plain);
        QFile::remove(enc);
        ASSERT_TRUE(WriteBytes(plain, bytes));
        ASSERT_EQ(EncryptImageFile(plain, enc, kPassword, false, false), 0);
        const QByteArray file = ReadBytes(enc);
        const QByteArray check = Slice(file, 27, 24);
        const QByteArray body = file.mid(kEncryptHeaderSize);

        EXPECT_EQ(body.indexOf(check), -1);
        // The key stream runs on from block to block instead of starting over.
        EXPECT_NE(body.left(64), body.mid(kEncryptBlockSize, 64));
        int recovered = 0;
        // Only full 24-byte steps are tried: 480001 bytes give 20000 of them and the last byte is
        // left over.
        for (qsizetype step = 0; step + 24 <= body.size(); step += 24) {
            // If the check block were a piece of the key stream, XOR with the body step it had
            // encrypted would give the plain bytes back. One such match in any step makes the
            // count nonzero.
            QByteArray guess(24, '\0');
            for (int i = 0; i < 24; ++i)
                guess[i] = char(body[step + i] ^ check[i]);
            recovered += guess == bytes.mid(step, 24);
        }
        EXPECT_EQ(recovered, 0);
        // And without the password the body stays shut.
        const QString out = dir + QStringLiteral("/out");
        EXPECT_EQ(EncryptImageFile(enc, out, QString(), true, false), 9);
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST(EncryptImageFile, WrongPasswordLeavesNoDestinationAndTheSourceUntouched)
{
    const QString dir = MakeTempDir();
    const QString plain = dir + QStringLiteral("/p.jpg");
    const QString enc = dir + QStringLiteral("/e.jpg");
    const QString out = dir + QStringLiteral("/d.jpg");
    ASSERT_TRUE(WriteBytes(plain, RandomBytes(300000)));
    ASSERT_EQ(EncryptImageFile(plain, enc, QStringLiteral("ABC"), false, false), 0);
    const QByteArray before = ReadBytes(enc);
    const QDateTime stamp = QFileInfo(enc).lastModified();

    // Each differs from "ABC" in one respect: case, last letter, a trailing space. Passwords are
    // therefore neither case-folded nor trimmed.
    for (const QString& wrong : {QStringLiteral("abc"), QStringLiteral("ABD"), QStringLiteral("ABC ")}) {
        SCOPED_TRACE(wrong.toStdString());
        FakeProgress progress;
        EXPECT_EQ(EncryptImageFile(enc, out, wrong, true, false, &progress), 9);
        EXPECT_FALSE(QFileInfo::exists(out));
        // The same wrong password is 9 for EncryptImageFile but 1 here; the two functions number
        // their results separately.
        EXPECT_EQ(CheckEncryptPassword(enc, wrong), 1);
    }
    EXPECT_EQ(ReadBytes(enc), before);
    EXPECT_EQ(QFileInfo(enc).lastModified(), stamp);
    EXPECT_EQ(FolderEntries(dir), QStringList({"e.jpg", "p.jpg"}));
    EXPECT_EQ(CheckEncryptPassword(enc, QStringLiteral("ABC")), 0);
}

TEST(EncryptImageFile, ProgressOnlyBeyondOneBlockOrWhenForced)
{
    struct Case {
        // Size of the plain data, also in the decrypting cases, where the file actually read is 51
        // bytes longer.
        qsizetype size;
        bool force;
        bool decrypt;
        int high; // -1: the dialog is left alone
        std::vector<int> positions;
    };
    // Decrypting 240000 plain bytes reads a file of 240051, more than one block, so the range goes
    // to 2; the body still fills just one block and the position stops at 1. With 239949 the file
    // is 239949 + 51 = 240000 bytes and no progress appears. A forced empty file gets the range 0
    // to 1 but never moves from 0.
    const Case cases[] = {
        {240000, false, false, -1, {}}, {240001, false, false, 2, {0, 1, 2}}, {10, true, false, 1, {0, 1}},
        {0, true, false, 1, {0}}, {480001, false, false, 3, {0, 1, 2, 3}},
        // Decrypting counts the encrypted file, header included.
        {240000, false, true, 2, {0, 1}}, {239949, false, true, -1, {}}, // exactly one block with its header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.size << (c.force ? " forced" : "") << (c.decrypt ? " decrypt" : ""));
        const QString dir = MakeTempDir();
        const QString plain = dir + QStringLiteral("/p");
        const QString enc = dir + QStringLiteral("/e");
        const QString dec = dir + QStringLiteral("/d");
        ASSERT_TRUE(WriteBytes(plain, RandomBytes(c.size)));
        FakeProgress progress;
        if (c.decrypt) {
            // The preparing run gets no progress object, so what is recorded belongs to the
            // decryption alone.
            ASSERT_EQ(EncryptImageFile(plain, enc, kPassword, false, false), 0);
            ASSERT_EQ(EncryptImageFile(enc, dec, kPassword, true, c.force, &progress), 0);
        } else {
            ASSERT_EQ(EncryptImageFile(plain, enc, kPassword, false, c.force, &progress), 0);
        }
        if (c.high < 0) {
            EXPECT_FALSE(progress.used());
            continue;
        }
        EXPECT_EQ(progress.low, 0);
        EXPECT_EQ(progress.high, c.high);
        EXPECT_EQ(progress.positions, c.positions);
        EXPECT_EQ(progress.caption,
            c.decrypt ? QStringLiteral("ファイルの暗号化を解除しています。")
                      : QStringLiteral("ファイルを暗号化しています。"));
    }
}

TEST(EncryptImageFile, CancelRemovesThePartialDestination)
{
    const QString dir = MakeTempDir();
    const QString plain = dir + QStringLiteral("/p");
    const QString enc = dir + QStringLiteral("/e");
    // Three full blocks and one byte, so work remains when the first or second check cancels.
    const QByteArray bytes = RandomBytes(720001);
    ASSERT_TRUE(WriteBytes(plain, bytes));
    ASSERT_EQ(EncryptImageFile(plain, enc, kPassword, false, false), 0);
    const QByteArray encrypted = ReadBytes(enc);

    for (const bool decrypt : {false, true}) {
        SCOPED_TRACE(decrypt);
        // All four rounds write to the same name. That works only because each cancelled run
        // removes its output; a leftover would turn the next result from 10 into 1.
        for (const int at : {1, 2}) {
            FakeProgress progress;
            progress.cancelAtCheck = at;
            const QString out = dir + QStringLiteral("/out");
            EXPECT_EQ(EncryptImageFile(decrypt ? enc : plain, out, kPassword, decrypt, false, &progress), 10);
            // The work stops at the first check that says cancel and does not ask again.
            EXPECT_EQ(progress.checks, at);
            EXPECT_FALSE(QFileInfo::exists(out));
        }
    }
    EXPECT_EQ(ReadBytes(plain), bytes);
    EXPECT_EQ(ReadBytes(enc), encrypted);
    EXPECT_EQ(FolderEntries(dir), QStringList({"e", "p"}));
}

TEST(EncryptImageFile, ExistingDestinationIsNeverTouched)
{
    const QString dir = MakeTempDir();
    const QString plain = dir + QStringLiteral("/p");
    const QString taken = dir + QStringLiteral("/taken");
    ASSERT_TRUE(WriteBytes(plain, "plain"));
    ASSERT_TRUE(WriteBytes(taken, "keep me"));
    EXPECT_EQ(EncryptImageFile(plain, taken, kPassword, false, true), 1);
    // Decrypting this untagged source would otherwise give 6, so the 1 shows that the destination
    // is looked at first.
    EXPECT_EQ(EncryptImageFile(plain, taken, kPassword, true, true), 1);
    // Checked before anything else: even a missing source gives 1.
    EXPECT_EQ(EncryptImageFile(dir + QStringLiteral("/missing"), taken, kPassword, false, false), 1);
    EXPECT_EQ(ReadBytes(taken), QByteArray("keep me"));

    // A link that leads nowhere is something at that name too.
    const QString link = dir + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/nowhere"), link));
    // QFileInfo::exists follows links and would call this name free; the link itself must be
    // noticed.
    EXPECT_EQ(EncryptImageFile(plain, link, kPassword, false, false), 1);
    // Nothing may be written through the link to its target either.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/nowhere")));
}

TEST(EncryptImageFile, BadSourcesAndDestinationsGiveTheirCodes)
{
    const QString dir = MakeTempDir();
    const QString plain = dir + QStringLiteral("/plain");
    ASSERT_TRUE(WriteBytes(plain, RandomBytes(1000)));
    const QString old = dir + QStringLiteral("/old");
    ASSERT_TRUE(WriteBytes(old, QByteArray("TVC_kV5_encryption ") + RandomBytes(100)));
    const QString shortHeader = dir + QStringLiteral("/short");
    // 19 + 31 = 50 bytes, one short of a complete header, so the tag alone does not make a file
    // decryptable.
    ASSERT_TRUE(WriteBytes(shortHeader, QByteArray("TVC_oQF_encryption ") + RandomBytes(31)));
    const QString onlyTag = dir + QStringLiteral("/tag");
    ASSERT_TRUE(WriteBytes(onlyTag, "TVC_oQF_encryption "));
    QDir(dir).mkdir(QStringLiteral("folder"));

    struct Case {
        QString source;
        QString destination;
        bool decrypt;
        int code;
    };
    const QString out = dir + QStringLiteral("/out");
    // Code 2 stands for a source that is no file, 4 for a destination that cannot be created, 6
    // for a source without a complete current header. One output name serves every row, since a
    // row that left a file behind would make the next one end with 1.
    const Case cases[] = {
        {dir + QStringLiteral("/missing"), out, false, 2},
        {QString(), out, false, 2},
        {dir + QStringLiteral("/folder"), out, false, 2},
        {plain, dir + QStringLiteral("/no such folder/out"), false, 4},
        {plain, QString(), false, 4},
        {plain, out, true, 6},
        {old, out, true, 6},
        {shortHeader, out, true, 6},
        {onlyTag, out, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.toStdString() << " -> " << c.destination.toStdString());
        EXPECT_EQ(EncryptImageFile(c.source, c.destination, kPassword, c.decrypt, false), c.code);
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    EXPECT_EQ(FolderEntries(dir), QStringList({"folder", "old", "plain", "short", "tag"}));
}

TEST(EncryptImageFile, FailedWriteEndsWithSevenAndLeavesNothing)
{
    const QString dir = MakeTempDir();
    const QString plain = dir + QStringLiteral("/p");
    ASSERT_TRUE(WriteBytes(plain, RandomBytes(240001)));
    // A file-size limit makes the second block's write fail as a full disk would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of this signal ends the process. When it is ignored, a write beyond the
    // limit returns an error that the code can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
    // again afterwards.
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int code = EncryptImageFile(plain, dir + QStringLiteral("/out"), kPassword, false, false);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal handler are back in place before the first EXPECT, so the test program's
    // own output is not subject to them.
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(FolderEntries(dir), QStringList({"p"}));
}

TEST(EncryptImageFile, SourceThatChangesWhileReadEndsWithEight)
{
    const QString dir = MakeTempDir();
    const QString plain = dir + QStringLiteral("/p");
    // Two blocks and one byte, so reading goes on after the hook has fired at position 1.
    const QByteArray bytes = RandomBytes(480001);
    ASSERT_TRUE(WriteBytes(plain, bytes));
    FakeProgress progress;
    // Another program appends to the file after the first block was read.
    progress.onPos = [&](int pos) {
        if (pos == 1) {
            // The file object closes at the end of this scope, which flushes the added bytes
            // before the encryption continues.
            QFile f(plain);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("more bytes");
        }
    };
    EXPECT_EQ(EncryptImageFile(plain, dir + QStringLiteral("/out"), kPassword, false, false, &progress), 8);
    EXPECT_EQ(FolderEntries(dir), QStringList({"p"}));
}

// The read count is checked against the file's size in 64 bits: a file of 4 GiB
// and one block that shrinks to one block while it is read has a count equal to
// its size in the lower 32 bits, and still ends with 8. The file is sparse, so it
// costs no disk.
TEST(EncryptImageFile, SizeCheckUsesAllSixtyFourBits)
{
    const QString dir = MakeTempDir();
    const QString plain = dir + QStringLiteral("/huge");
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write(RandomBytes(kEncryptBlockSize)) == kEncryptBlockSize);
        // The size becomes 4294967296 + 240000 = 4295207296, of which only the first block holds
        // written data. A file system that refuses this skips the test instead of failing it.
        if (!f.resize((qint64(1) << 32) + kEncryptBlockSize))
            GTEST_SKIP() << "no sparse files here";
    }
    FakeProgress progress;
    progress.onPos = [&](int pos) {
        if (pos == 1) {
            // From here on the next read meets the end of the file: 240000 bytes were read against
            // a size of 4295207296, whose lower 32 bits are also 240000.
            ASSERT_TRUE(QFile::resize(plain, kEncryptBlockSize));
        }
    };
    EXPECT_EQ(EncryptImageFile(plain, dir + QStringLiteral("/out"), kPassword, false, false, &progress), 8);
    // Position 1 is the last, so the run stopped after the single block and did not work through 4
    // GiB.
    EXPECT_EQ(progress.positions, (std::vector<int>{0, 1}));
    EXPECT_EQ(FolderEntries(dir), QStringList({"huge"}));
}

TEST(EncryptState, TagsAreMatchedExactly)
{
    const QString dir = MakeTempDir();
    struct Case {
        QByteArray content;
        int state;
    };
    // Only the first 19 bytes decide, including the closing space and the case of the letters. The
    // tag alone already gives 1, although EncryptImageFile cannot decrypt such a file and answers
    // 6.
    const Case cases[] = {
        {"TVC_oQF_encryption ", 1},
        {QByteArray("TVC_oQF_encryption ") + RandomBytes(500), 1},
        {QByteArray("TVC_kV5_encryption ") + RandomBytes(500), 4},
        {"TVC_oQF_encryption", 0}, // one byte short
        {"TVC_oQF_encryptionX plus more", 0},
        {"tvc_oqf_encryption and more", 0},
        {QByteArray(), 0},
        {RandomBytes(1000), 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own file, so no content is left over from the one
        // before.
        const QString path = dir + QStringLiteral("/f%1").arg(n++);
        ASSERT_TRUE(WriteBytes(path, c.content));
        EXPECT_EQ(GetEncryptState(path), c.state) << c.content.left(30).toStdString();
    }
    EXPECT_EQ(GetEncryptState(dir + QStringLiteral("/missing")), 2);
    EXPECT_EQ(GetEncryptState(QString()), 2);
    // A folder gives 3 here but 4 from CheckEncryptPassword; a missing file gives 2 here and 3
    // there.
    EXPECT_EQ(GetEncryptState(dir), 3); // there, but not a file to read
}

TEST(EncryptState, CheckPasswordCodes)
{
    const QString dir = MakeTempDir();
    const QString plain = dir + QStringLiteral("/plain");
    const QString enc = dir + QStringLiteral("/enc");
    ASSERT_TRUE(WriteBytes(plain, RandomBytes(5000)));
    ASSERT_EQ(EncryptImageFile(plain, enc, kPassword, false, false), 0);
    const QString old = dir + QStringLiteral("/old");
    ASSERT_TRUE(WriteBytes(old, QByteArray("TVC_kV5_encryption ") + RandomBytes(100)));
    const QString shortHeader = dir + QStringLiteral("/short");
    // A genuine header cut to 50 of its 51 bytes: the right password must not be accepted on an
    // incomplete one.
    ASSERT_TRUE(WriteBytes(shortHeader, ReadBytes(enc).left(50)));

    EXPECT_EQ(CheckEncryptPassword(enc, kPassword), 0);
    EXPECT_EQ(CheckEncryptPassword(enc, QStringLiteral("SECRET43")), 1);
    EXPECT_EQ(CheckEncryptPassword(plain, kPassword), 2);
    EXPECT_EQ(CheckEncryptPassword(old, kPassword), 2);
    EXPECT_EQ(CheckEncryptPassword(shortHeader, kPassword), 2);
    EXPECT_EQ(CheckEncryptPassword(dir + QStringLiteral("/missing"), kPassword), 3);
    EXPECT_EQ(CheckEncryptPassword(dir, kPassword), 4);
    EXPECT_EQ(GetEncryptState(old), 4);
}

// Runs the call on a thread of its own that has given up the powers that let
// the super-user read and search any file, so that file permissions bind it as
// they bind any user. Capabilities belong to each thread: the rest of the test
// run keeps its own.
template <class F> void AsOrdinaryUser(F&& call)
{
    // Capturing by reference is sound because join() waits for the thread before the caller's
    // variables can go away.
    std::thread([&] {
        // Process id 0 means the calling thread. Version 3 keeps 64 capability bits in two 32-bit
        // words, hence the array.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        // The present sets are read first so that only the three bits below change.
        ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
            // The kernel rejects an effective set that exceeds the permitted one, and a power that
            // stayed permitted could be raised again, so the bit goes from both.
            data[CAP_TO_INDEX(cap)].permitted &= ~CAP_TO_MASK(cap);
        }
        // Giving up capabilities needs no privilege, so this also succeeds for a normal user. On
        // failure ASSERT leaves the thread's function before the call is made with too much power.
        ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
        call();
    }).join();
}

// Files the user may not read. The checks run as an ordinary user also when the
// tests run as the super-user, whom file permissions would not bind.
TEST(EncryptState, UnreadableFiles)
{
    const QString dir = MakeTempDir();
    const QString plain = dir + QStringLiteral("/plain");
    const QString enc = dir + QStringLiteral("/enc");
    ASSERT_TRUE(WriteBytes(plain, RandomBytes(100)));
    // Must come before the chmod below, while the source can still be read.
    ASSERT_EQ(EncryptImageFile(plain, enc, kPassword, false, false), 0);
    ::chmod(QFile::encodeName(plain).constData(), 0);
    ::chmod(QFile::encodeName(enc).constData(), 0);
    AsOrdinaryUser([&] {
        EXPECT_EQ(EncryptImageFile(plain, dir + QStringLiteral("/out"), kPassword, false, false), 3);
        EXPECT_EQ(GetEncryptState(enc), 3);
        EXPECT_EQ(CheckEncryptPassword(enc, kPassword), 4);
    });
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/out")));
}
