// The card file: exact bytes of a saved design, the round trip, a save that fails
// keeping the old file, and one table of loads with the refusals, the card
// lines and the card paths that name no regular file.
#include "print/cards/cardfile.h"
#include "support/fifotrap.h"
#include "support/testenv.h"

#include <QDir>
#include <QImage>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// "ＭＳ 明朝", "太字 斜体" and "写真" in code page 932.
const QByteArray kMincho("\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9", 9);
const QByteArray kBoldItalic("\x91\xbe\x8e\x9a\x20\x8e\xce\x91\xcc", 9);
const QByteArray kShashin("\x8e\xca\x90\x5e", 4);

// "TR" and the card number in two digits, then a tab and "=".
QByteArray Tr(int n)
{
    return "TR" + QByteArray::number(n).rightJustified(2, '0') + "\t=";
}

QString Jpeg(const QString& path)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    EXPECT_TRUE(img.save(path, "JPEG"));
    return path;
}

// A file in the card format: the key lines given, then card lines 0 to cards-1
// with the paths given (empty for the rest).
QByteArray CardText(const QList<QByteArray>& keyLines, int cards, const QList<QByteArray>& paths = {})
{
    QByteArray out = "[VERTION INFO]\r\n";
    for (const QByteArray& line : keyLines)
        out += line + "\r\n";
    out += "\r\n";
    for (int n = 0; n < cards; ++n)
        out += Tr(n) + (n < paths.size() ? paths[n] : QByteArray()) + "\r\n";
    return out;
}

QList<QByteArray> Keys(const QByteArray& soft = "vorozuza", const QByteArray& version = "100",
    const QByteArray& fontSize = "200")
{
    return {"SoftName\t=" + soft, "Vertion\t\t=" + version, "FontFlg\t\t=1", "FontName\t=Sans",
        "FontItalic\t=0", "FontBold\t=700", "FontSize\t=" + fontSize, "FontCharSet\t=128", "FontStyle\t=Bold",
        "SetImaStyle\t=2", "BkImage\t\t=1"};
}

class CardFileTest : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = testsupport::MakeTempDir(QStringLiteral("cards")); }
    QString m_dir;
};

TEST_F(CardFileTest, ADesignIsWrittenByteForByteAndReadBackEqual)
{
    const QString japanese = m_dir + QStringLiteral("/写真");
    ASSERT_TRUE(QDir().mkpath(japanese));
    CardDesign d;
    d.pictures[0] = Jpeg(m_dir + QStringLiteral("/a.jpg"));
    d.pictures[17] = Jpeg(japanese + QStringLiteral("/x=1.jpg"));
    d.pictures[53] = Jpeg(m_dir + QStringLiteral("/joker.jpg"));
    d.FontFlg = 1;
    d.FontName = QStringLiteral("ＭＳ 明朝");
    d.FontItalic = 1;
    d.FontBold = 700;
    d.FontSize = 240;
    d.FontStyle = QStringLiteral("太字 斜体");
    d.SetImaStyle = 3;
    d.BkImage = 2;

    QByteArray expected = "[VERTION INFO]\r\nSoftName\t=vorozuza\r\nVertion\t\t=100\r\n\r\n[SET FONT]\r\n"
                          "FontFlg\t\t=1\r\nFontName\t="
        + kMincho
        + "\r\nFontItalic\t=1\r\nFontBold\t=700\r\nFontSize\t=240\r\nFontCharSet\t=128\r\nFontStyle\t="
        + kBoldItalic + "\r\n\r\n[SET IMAGE]\r\nSetImaStyle\t=3\r\nBkImage\t\t=2\r\n\r\n";
    const QByteArray dir = QFile::encodeName(m_dir);
    for (int n = 0; n < kCardCount; ++n) {
        QByteArray path;
        if (n == 0)
            path = dir + "/a.jpg";
        else if (n == 17)
            path = dir + "/" + kShashin + "/x=1.jpg";
        else if (n == 53)
            path = dir + "/joker.jpg";
        expected += Tr(n) + path + "\r\n";
    }
    expected += "\r\n";

    const QString file = m_dir + QStringLiteral("/deck.trp");
    ASSERT_TRUE(WriteCardFile(file, d));
    EXPECT_EQ(testsupport::ReadBytes(file), expected);

    CardDesign back;
    QStringList missing;
    ASSERT_EQ(LoadCardFile(file, &back, &missing), CardFileStatus::Ok);
    EXPECT_TRUE(missing.isEmpty());
    d.fontChosenOnce = true; // a load marks the font as loaded
    EXPECT_EQ(back, d);

    // An empty deck: 54 card lines ending at "=", loaded without a message.
    const QString empty = m_dir + QStringLiteral("/empty.trp");
    ASSERT_TRUE(WriteCardFile(empty, CardDesign()));
    const QByteArray bytes = testsupport::ReadBytes(empty);
    for (int n = 0; n < kCardCount; ++n)
        EXPECT_TRUE(bytes.contains("\r\n" + Tr(n) + "\r\n")) << n;
    ASSERT_EQ(LoadCardFile(empty, &back, &missing), CardFileStatus::Ok);
    EXPECT_TRUE(missing.isEmpty());
    for (const QString& p : back.pictures)
        EXPECT_TRUE(p.isEmpty());
}

// A picture path or font name that code page 932 cannot hold comes back whole
// from the saved file: the card keeps its picture.
TEST_F(CardFileTest, APathCodePage932CannotHoldReadsBackWhole)
{
    const QString folder = m_dir + QStringLiteral("/写真 café");
    ASSERT_TRUE(QDir().mkpath(folder));
    CardDesign d;
    d.pictures[0] = Jpeg(folder + QStringLiteral("/café😀.jpg"));
    d.pictures[1] = Jpeg(m_dir + QStringLiteral("/plain.jpg"));
    d.pictures[40] = Jpeg(folder + QStringLiteral("/한글=1.jpg"));
    d.FontName = QStringLiteral("Noto Sans 한국어");
    d.FontStyle = QStringLiteral("Grassetto · corsivo");

    const QString file = m_dir + QStringLiteral("/deck.trp");
    ASSERT_TRUE(WriteCardFile(file, d));
    const QByteArray bytes = testsupport::ReadBytes(file);
    EXPECT_FALSE(bytes.contains('?'));
    EXPECT_TRUE(bytes.contains(Tr(0) + d.pictures[0].toUtf8() + "\r\n"));

    CardDesign back;
    QStringList missing;
    ASSERT_EQ(LoadCardFile(file, &back, &missing), CardFileStatus::Ok);
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(u'\n'));
    d.fontChosenOnce = true;
    EXPECT_EQ(back, d);
    EXPECT_EQ(back.pictures[0], folder + QStringLiteral("/café😀.jpg"));
}

TEST_F(CardFileTest, AFailedSaveKeepsTheOldFile)
{
    const QString file = m_dir + QStringLiteral("/deck.trp");
    ASSERT_TRUE(testsupport::WriteBytes(file, "old deck"));
    CardDesign d;
    d.pictures.fill(QString(200, u'p'));
    // The file system refuses more than 512 bytes, as a full disk would.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteCardFile(file, d);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(testsupport::ReadBytes(file), QByteArray("old deck"));
    EXPECT_EQ(QDir(m_dir).entryList(QDir::Files), QStringList{QStringLiteral("deck.trp")});
    // A folder that is not there.
    EXPECT_FALSE(WriteCardFile(m_dir + QStringLiteral("/gone/deck.trp"), d));
}

TEST_F(CardFileTest, LoadsFollowTheKeysAndCardLines)
{
    const QByteArray picture = QFile::encodeName(Jpeg(m_dir + QStringLiteral("/p.jpg")));
    const QByteArray moved = QFile::encodeName(m_dir + QStringLiteral("/moved.jpg"));
    const QByteArray folder = QFile::encodeName(m_dir);
    const QString fifo = m_dir + QStringLiteral("/pipe.jpg");
    testsupport::FifoTrap trap(fifo);
    QList<QByteArray> missingKey = Keys();
    missingKey.removeAt(4);

    struct Case {
        const char* name;
        const char* file;
        QByteArray text;
        CardFileStatus status;
        QStringList missing;
        int pictures; // cards that keep a picture
    };
    const Case cases[] = {
        {"capital extension", "a.TRP", CardText(Keys(), 54), CardFileStatus::WrongExtension, {}, 0},
        {"version 99", "v99.trp", CardText(Keys("vorozuza", "99"), 54), CardFileStatus::OldVersion, {}, 0},
        {"version 100", "v100.trp", CardText(Keys(), 54, {picture}), CardFileStatus::Ok, {}, 1},
        {"version 200", "v200.trp", CardText(Keys("vorozuza", "200"), 54), CardFileStatus::Ok, {}, 0},
        {"another program", "other.trp", CardText(Keys("otherapp"), 54), CardFileStatus::NotOurs, {}, 0},
        {"no keys", "text.trp", "just some text\r\nTR00\t=x\r\n", CardFileStatus::NotOurs, {}, 0},
        {"one key missing", "partial.trp", CardText(missingKey, 54), CardFileStatus::NotOurs, {}, 0},
        {"40 card lines", "forty.trp", CardText(Keys(), 40, QList<QByteArray>(40, picture)),
            CardFileStatus::Ok, {}, 40},
        {"folder, pipe and moved picture", "paths.trp",
            CardText(Keys(), 54, {picture, folder, QFile::encodeName(fifo), moved, picture}),
            CardFileStatus::Ok, {QString::fromLocal8Bit(folder), fifo, QString::fromLocal8Bit(moved)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir + u'/' + QLatin1String(c.file);
        ASSERT_TRUE(testsupport::WriteBytes(path, c.text));
        CardDesign design;
        design.pictures[5] = QStringLiteral("kept");
        design.FontSize = 123;
        const CardDesign before = design;
        QStringList missing;
        const CardFileStatus status = LoadCardFile(path, &design, &missing);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(missing, c.missing);
        if (status != CardFileStatus::Ok) {
            EXPECT_EQ(design, before);
            EXPECT_FALSE(CardFileMessage(status).isEmpty());
            continue;
        }
        EXPECT_EQ(int(std::count_if(design.pictures.begin(), design.pictures.end(),
                      [](const QString& p) { return !p.isEmpty(); })),
            c.pictures);
        EXPECT_EQ(design.FontName, QStringLiteral("Sans"));
        EXPECT_EQ(design.FontBold, 700);
        EXPECT_EQ(design.SetImaStyle, 2);
        EXPECT_EQ(design.BkImage, 1);
    }
    EXPECT_EQ(trap.caught(), 0);
    EXPECT_EQ(CardFileMessage(CardFileStatus::OldVersion),
        QStringLiteral("*.trpファイルのバージョンが古いため読み込めません。"));
    EXPECT_EQ(CardFileMessage(CardFileStatus::NotOurs),
        QStringLiteral("vorozuza対応のファイルではないため読み込めません。"));
}

TEST_F(CardFileTest, ValuesAreReadAsTheirTextsSay)
{
    struct Case {
        QByteArray size;
        int expected;
    };
    // Sizes the font dialog cannot give fall back to 20 points.
    const Case cases[] = {{"200", 200}, {"80", 80}, {"280", 280}, {"79", 200}, {"0", 200}, {"abc", 200},
        {"99999999999", 200}, {" 120pt", 120}, {"-150", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.constData());
        CardDesign d;
        ASSERT_EQ(ParseCardFile(CardText(Keys("vorozuza", "100", c.size), 54), &d), CardFileStatus::Ok);
        EXPECT_EQ(d.FontSize, c.expected);
    }
    // Keys found anywhere in a line, the value after the first "=", a card
    // path keeping every later "=", the character set's low byte.
    const QByteArray text = "xx SoftName = vorozuza\nVertion=0100\nFontFlg=1\nFontName==Odd=Name\n"
                            "FontItalic\nFontBold=400\nFontSize=100\nFontCharSet=384\nFontStyle=\n"
                            "SetImaStyle=7\nBkImage=-3\nTR00=/a=b.jpg\nTR02=/skipped.jpg\nTR01=/b.jpg\n";
    CardDesign d;
    ASSERT_EQ(ParseCardFile(text, &d), CardFileStatus::NotOurs); // " vorozuza" is not "vorozuza"
    QByteArray exact = text;
    exact.replace("SoftName = vorozuza", "SoftName=vorozuza");
    ASSERT_EQ(ParseCardFile(exact, &d), CardFileStatus::Ok);
    EXPECT_EQ(d.FontName, QStringLiteral("=Odd=Name"));
    EXPECT_EQ(d.FontItalic, 0); // "FontItalic" alone: the whole line, no number
    EXPECT_EQ(d.FontCharSet, 128);
    EXPECT_EQ(d.SetImaStyle, 7);
    EXPECT_EQ(d.BkImage, -3);
    EXPECT_EQ(d.pictures[0], QStringLiteral("/a=b.jpg"));
    // Card lines out of order are lost: TR01 is looked for after TR00 and found.
    EXPECT_EQ(d.pictures[1], QStringLiteral("/b.jpg"));
    EXPECT_TRUE(d.pictures[2].isEmpty());
}

} // namespace
