/*
 * These tests pin down the feature file format and the two users of such files, the extractor and
 * the similarity search. Generated scenes are turned into pixels and features, and the encoded
 * bytes are then compared, damaged and parsed again. The tests further down go through the C-style
 * interface: an environment is made first, the extractor writes files named after item numbers
 * into a folder, and the search reads that folder through a normaliser. Calls return 0 on success,
 * so set-up steps are asserted with 0. Handles are given back before the environment they were
 * made from.
 */
#include "platform/simrel/simrel.h"
#include "platform/simrel/simrelfeature.h"
#include "platform/simrel/simrelfeaturefile.h"
#include "platform/simrel/simrelscenes.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <zlib.h>

using namespace simreltest;

namespace {

// Gives the damage cases a feature taken from a real picture, so the undamaged file is one the
// parser accepts.
simrel::Feature SampleFeature()
{
    const Rgb24 p = ToRgb24(MakeScene(Disc, 320, 240, QColor(70, 130, 210), QColor(250, 200, 40)));
    return simrel::Extract(p.pixels.data(), p.width, p.height);
}

// Overwrites bytes already in the array, lowest byte first, whatever the byte order of the host.
// With v = 60000 (0xEA60) and two bytes, 60 goes to offset and EA to offset + 1. The array must
// already reach offset + bytes.
void PutLE(QByteArray& b, int offset, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// Puts a correct CRC (zlib's, not ours) back after a change.
void Reseal(QByteArray& b)
{
    // The checksum covers everything but the last four bytes, where it is stored itself. The array
    // must hold at least those four, so the cases that cut the file are not resealed.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size() - 4));
    PutLE(b, int(b.size() - 4), crc, 4);
}

// The index counts values, not bytes: index 5 lands at the header size plus 20.
void PutFloat(QByteArray& b, int index, float v)
{
    uint32_t u;
    // Copying the bits keeps NaN and infinity exactly as they are, which a conversion to an
    // integer would not.
    std::memcpy(&u, &v, 4);
    PutLE(b, simrel::kFeatureFileHeader + 4 * index, u, 4);
}

} // namespace

// The layout, byte by byte, as another program would read it.
TEST(SimrelFeatureFile, LayoutIsTheDocumentedOne)
{
    // Only the first and last values differ from zero, so a shift of the value block by even one
    // place shows up at one of its ends.
    simrel::Feature f;
    f.values.assign(simrel::kFeatureValues, 0.0f);
    f.values[0] = 1.0f;
    f.values[simrel::kFeatureValues - 1] = 0.5f;
    // The size needs more than 32 bits, so a field that dropped its upper half would be noticed in
    // the bytes below.
    const QByteArray b = simrel::EncodeFeatureFile(f, {0x0102030405LL, 1700000000LL});
    // 32 bytes of header, 265 floats and the checksum: 1096 bytes.
    ASSERT_EQ(b.size(), 32 + 265 * 4 + 4);
    // All numbers are little-endian. Version 1 is at offset 4 and the number of parts, 3, at
    // offset 6. The counts from offset 8 on are 0x80, 0x3c and 0x4d, that is 128 + 60 + 77 = 265
    // values. The source's size and time follow, eight bytes each.
    EXPECT_EQ(b.left(32).toHex(),
        QByteArray("4f52534601000300"
                   "80003c004d000000"
                   "0504030201000000"
                   "00f1536500000000"));
    // 1.0f has the bits 0x3F800000 and 0.5f has 0x3F000000, both stored lowest byte first.
    EXPECT_EQ(b.mid(32, 4).toHex(), QByteArray("0000803f"));
    EXPECT_EQ(b.mid(32 + 264 * 4, 4).toHex(), QByteArray("0000003f"));
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size() - 4));
    uint32_t stored = 0;
    // Goes from the highest byte down to rebuild the number without relying on the host's byte
    // order.
    for (int i = 3; i >= 0; --i)
        stored = (stored << 8) | uint8_t(b[b.size() - 4 + i]);
    EXPECT_EQ(stored, uint32_t(crc));

    simrel::Feature back;
    simrel::SourceStamp stamp;
    ASSERT_EQ(simrel::ParseFeatureFile(b, &back, &stamp), simrel::FeatureFileStatus::Ok);
    EXPECT_EQ(back.values, f.values);
    EXPECT_EQ(stamp, (simrel::SourceStamp{0x0102030405LL, 1700000000LL}));
}

TEST(SimrelFeatureFile, EveryDamagedFileIsRefused)
{
    const QByteArray good = simrel::EncodeFeatureFile(SampleFeature(), {1000, 2000});
    // The undamaged file has to pass first, or a refusal below would prove nothing about the
    // damage. Both outputs may be null when only the status is wanted.
    ASSERT_EQ(simrel::ParseFeatureFile(good, nullptr, nullptr), simrel::FeatureFileStatus::Ok);
    using S = simrel::FeatureFileStatus;
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        S status;
    };
    // Each case expects its own status, so the damage must trip only the check it is meant for.
    // Changed fields and values are therefore resealed, or a wrong checksum could be reported
    // instead. The wrong magic is not resealed and must still be reported as such. The last case
    // flips the low bit of value 2, at 32 + 2 * 4 = 40, and leaves the old checksum in place.
    const Case cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }, S::BadLength},
        {"truncated header", [](QByteArray& b) { b.truncate(20); }, S::BadLength},
        {"truncated values", [](QByteArray& b) { b.chop(100); }, S::BadLength},
        {"one byte more", [](QByteArray& b) { b.append('\0'); }, S::BadLength},
        {"wrong magic", [](QByteArray& b) { b[0] = 'X'; }, S::BadMagic},
        {"next version", [](QByteArray& b) { PutLE(b, 4, 2, 2), Reseal(b); }, S::BadVersion},
        {"oversized count", [](QByteArray& b) { PutLE(b, 8, 60000, 2), Reseal(b); }, S::BadVersion},
        {"four parts", [](QByteArray& b) { PutLE(b, 6, 4, 2), Reseal(b); }, S::BadVersion},
        {"NaN", [](QByteArray& b) { PutFloat(b, 5, std::numeric_limits<float>::quiet_NaN()), Reseal(b); },
            S::BadValue},
        {"infinite", [](QByteArray& b) { PutFloat(b, 7, std::numeric_limits<float>::infinity()), Reseal(b); },
            S::BadValue},
        {"above 1", [](QByteArray& b) { PutFloat(b, 200, 1.5f), Reseal(b); }, S::BadValue},
        {"negative", [](QByteArray& b) { PutFloat(b, 0, -0.25f), Reseal(b); }, S::BadValue},
        {"bad CRC", [](QByteArray& b) { b[40] = char(b[40] ^ 1); }, S::BadCrc},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so no damage carries over to the next.
        QByteArray b = good;
        c.damage(b);
        simrel::Feature f;
        EXPECT_EQ(simrel::ParseFeatureFile(b, &f, nullptr), c.status) << c.name;
        // A refused file must leave the caller's feature untouched, not half filled.
        EXPECT_TRUE(f.values.empty()) << c.name;
    }
}

// The search's view: a damaged, stale or foreign file counts as missing, and a
// fresh extraction replaces it.
TEST(SimrelFeatureFile, OnlyACurrentFileOfTheItemCounts)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("feat")) + QStringLiteral("/album.mdb.feat");
    ASSERT_TRUE(QDir().mkpath(dir));
    // The picture lies beside the feature folder, not in it, so the folder listings below hold
    // feature files only.
    const QString item = dir + QStringLiteral("/../item.jpg");
    {
        QFile f(item);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture bytes");
    }
    // The inner scope has closed the picture by now, so its 13 bytes are on record when the stamp
    // is taken.
    const simrel::SourceStamp stamp = simrel::StampOf(item);
    ASSERT_EQ(stamp.size, 13);

    SimrelEnv* env = nullptr;
    SimrelExtractor* ext = nullptr;
    ASSERT_EQ(SimrelEnvInit(&env), 0);
    ASSERT_EQ(SimrelExtFeatInit(env, &ext), 0);
    ASSERT_EQ(SimrelExtFeatSetCodePath(ext, dir), 0);
    const Rgb24 p = ToRgb24(MakeScene(Stripes, 200, 150, Qt::red, Qt::white));
    EXPECT_NE(SimrelFeatFileCurrent(dir, 12, stamp.size, stamp.time), 0); // none yet
    // The stamp has to be set before the extraction whose file should carry it; the loop further
    // down sets it again each time.
    ASSERT_EQ(SimrelExtFeatSetSource(ext, stamp.size, stamp.time), 0);
    ASSERT_EQ(SimrelExtFeature(ext, p.pixels.data(), p.width, p.height, 12), 0);
    EXPECT_EQ(SimrelFeatFileCurrent(dir, 12, stamp.size, stamp.time), 0);
    // The picture touched after the extraction.
    EXPECT_NE(SimrelFeatFileCurrent(dir, 12, stamp.size, stamp.time + 1), 0);
    // Size and time must both match; one byte more with the same time is already another picture.
    EXPECT_NE(SimrelFeatFileCurrent(dir, 12, stamp.size + 1, stamp.time), 0);
    // Without a source the file never counts as current.
    ASSERT_EQ(SimrelExtFeature(ext, p.pixels.data(), p.width, p.height, 13), 0);
    // Asking with -1 for both must not match a file that was written without a stamp.
    EXPECT_NE(SimrelFeatFileCurrent(dir, 13, -1, -1), 0);
    // Damaged in place: refused; no temporary file is left in the folder.
    {
        QFile f(dir + QStringLiteral("/12"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(f.size() / 2);
    }
    EXPECT_NE(SimrelFeatFileCurrent(dir, 12, stamp.size, stamp.time), 0);
    // A temporary file left behind would appear here as a third name.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), (QStringList{"12", "13"}));
    // A feature file is renamed into place without a flush of its own: one that
    // a crash left empty or short is taken again, and the new one counts.
    for (const qint64 keep :
        {qint64(0), qint64(simrel::kFeatureFileHeader), qint64(simrel::kFeatureFileSize - 1)}) {
        {
            // The three lengths are nothing at all, a header without values, and a file that lacks
            // just its last byte.
            QFile f(dir + QStringLiteral("/12"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.resize(keep);
        }
        EXPECT_NE(SimrelFeatFileCurrent(dir, 12, stamp.size, stamp.time), 0) << keep;
        ASSERT_EQ(SimrelExtFeatSetSource(ext, stamp.size, stamp.time), 0);
        ASSERT_EQ(SimrelExtFeature(ext, p.pixels.data(), p.width, p.height, 12), 0);
        EXPECT_EQ(SimrelFeatFileCurrent(dir, 12, stamp.size, stamp.time), 0) << keep;
        simrel::Feature again;
        ASSERT_EQ(simrel::ReadFeatureFile(dir + QStringLiteral("/12"), &again, nullptr),
            simrel::FeatureFileStatus::Ok);
        // Compared for exact equality: extraction gives the same floats for the same pixels, and
        // the file keeps their bits.
        EXPECT_EQ(again.values, simrel::Extract(p.pixels.data(), p.width, p.height).values);
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), (QStringList{"12", "13"}));
    // Bad item numbers and pictures are refused before anything is written.
    EXPECT_EQ(SimrelExtFeature(ext, p.pixels.data(), p.width, p.height, 0), SIMREL_E_ARGUMENT);
    EXPECT_EQ(SimrelExtFeature(ext, nullptr, p.width, p.height, 14), SIMREL_E_PICTURE);
    EXPECT_EQ(SimrelExtFeature(ext, p.pixels.data(), 0, p.height, 14), SIMREL_E_PICTURE);
    // The buffer holds only 200 x 150 pixels, so this size must be refused before any pixel is
    // read. Its 70000 * 70000 * 3 bytes would also overflow a 32-bit count.
    EXPECT_EQ(SimrelExtFeature(ext, p.pixels.data(), 70000, 70000, 14), SIMREL_E_PICTURE);
    EXPECT_EQ(SimrelExtFeatPost(ext), 0);
    EXPECT_EQ(SimrelEnvFinish(env), 0);
}

TEST(SimrelSearch, RanksByLikenessThenItemNumberAndSkipsBadFiles)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("feat"));
    SimrelEnv* env = nullptr;
    SimrelExtractor* ext = nullptr;
    SimrelNormaliser* norm = nullptr;
    SimrelSearch* search = nullptr;
    ASSERT_EQ(SimrelEnvInit(&env), 0);
    ASSERT_EQ(SimrelExtFeatInit(env, &ext), 0);
    ASSERT_EQ(SimrelExtFeatSetCodePath(ext, dir), 0);
    const Rgb24 disc = ToRgb24(MakeScene(Disc, 320, 240, QColor(70, 130, 210), QColor(250, 200, 40)));
    const Rgb24 checker = ToRgb24(MakeScene(Checker, 320, 240, Qt::black, Qt::white));
    // 5 and 3 hold the query itself (a tie), 9 another scene, 4 a damaged file.
    ASSERT_EQ(SimrelExtFeature(ext, disc.pixels.data(), disc.width, disc.height, 5), 0);
    ASSERT_EQ(SimrelExtFeature(ext, disc.pixels.data(), disc.width, disc.height, 3), 0);
    ASSERT_EQ(SimrelExtFeature(ext, checker.pixels.data(), checker.width, checker.height, 9), 0);
    ASSERT_EQ(SimrelExtFeature(ext, checker.pixels.data(), checker.width, checker.height, 4), 0);
    {
        // Two bytes inside value 17 (32 + 17 * 4 = 100) are overwritten and the length stays
        // right, so the length check alone cannot catch this file.
        QFile f(dir + QStringLiteral("/4"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(100);
        f.write("xx");
    }
    // Files that are no item's feature are never opened by name.
    for (const char* name : {"12abc", "..", "-1"})
        QFile::copy(dir + QStringLiteral("/5"), dir + QStringLiteral("/") + QString::fromLatin1(name));

    ASSERT_EQ(SimrelImageNormInit(env, &norm), 0);
    ASSERT_EQ(SimrelImageNormSetCodePath(norm, dir), 0);
    // Deliberately unsorted, with 5 ahead of 3, so the order expected below can't come from the
    // input. No file exists for 77.
    const int32_t candidates[] = {9, 5, 4, 3, 77};
    ASSERT_EQ(SimrelImageNormSetIndex(norm, candidates, 5), 0);
    ASSERT_EQ(SimrelSearchInit(env, &search), 0);
    int n = -1;
    // Comparing before a query picture was given is an error of its own, not an empty result.
    EXPECT_EQ(SimrelSearchSimilarity(search, norm, candidates, 5), SIMREL_E_NO_QUERY);
    ASSERT_EQ(SimrelExtFeatSearch(ext, search, disc.pixels.data(), disc.width, disc.height), 0);
    const float w[3] = {1, 1, 1};
    ASSERT_EQ(SimrelImageNormSetWeight(norm, w), 0);
    ASSERT_EQ(SimrelSearchSimilarity(search, norm, candidates, 5), 0);
    ASSERT_EQ(SimrelSearchResultSort(search, 0), 0);
    ASSERT_EQ(SimrelSearchResultNum(search, &n), 0);
    // Five candidates less the damaged 4 and the absent 77; neither makes the whole search fail.
    ASSERT_EQ(n, 3);
    int32_t no = 0;
    double sim = 0;
    std::vector<int32_t> order;
    std::vector<double> sims;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(SimrelSearchGetResult(search, i, &no, &sim), 0);
        order.push_back(no);
        sims.push_back(sim);
    }
    // 3 and 5 tie at 1.0, so the lower number comes first; 9 is less alike and comes last.
    EXPECT_EQ(order, (std::vector<int32_t>{3, 5, 9}));
    EXPECT_EQ(sims[0], 1.0);
    EXPECT_EQ(sims[1], 1.0);
    EXPECT_LT(sims[2], 0.85);
    // With three results the valid indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(SimrelSearchGetResult(search, 3, &no, &sim), SIMREL_E_RANGE);
    EXPECT_EQ(SimrelSearchGetResult(search, -1, &no, &sim), SIMREL_E_RANGE);
    EXPECT_EQ(SimrelSearchPost(search), 0);
    EXPECT_EQ(SimrelImageNormPost(norm), 0);
    EXPECT_EQ(SimrelExtFeatPost(ext), 0);
    EXPECT_EQ(SimrelEnvFinish(env), 0);
}
