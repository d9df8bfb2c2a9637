// The web-page archiver: a small site made here (pages in CP932, EUC-JP and
// ISO-2022-JP, a picture linked twice, links leaving the site) is archived, and
// the MHT file is read back both by a strict reader of our own and, where python3
// is installed, by Python's standard MIME parser.
#include "pipeline/sources/mhtwriter.h"
#include "platform/text/cp932.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

// Has CHtml2Mht archive a small site written to a temporary folder and checks the MHT file in
// three ways: readMht takes it apart strictly, Python's MIME parser reads it independently, and
// one test compares it with a message put together by hand. The MhtSite fixture writes the site
// anew for each test and keeps the page texts; the expected pages are those same texts with the
// embedded references replaced by url(). The tests without the fixture call the static helpers of
// CHtml2Mht and the charset detection directly, on short byte strings.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using testsupport::MakeTempDir;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Converters beyond Unicode and Latin-1 depend on how Qt was built, so a missing one is reported
// here by its name instead of showing up later as a wrong page.
QByteArray encodeAs(const char* charset, const QString& text)
{
    QStringEncoder enc(charset);
    EXPECT_TRUE(enc.isValid()) << charset;
    return enc.encode(text);
}

QByteArray picture(const char* format, QColor colour)
{
    QImage img(7, 5, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format));
    return bytes;
}

// One archive part after decoding: the location as text and the body as the bytes before Base64.
struct Part {
    QByteArray type;
    QString location;
    QByteArray body;
};

// A strict reader for what the writer promises: CRLF line ends only, the
// multipart header with its boundary, parts separated by delimiter lines and the
// last one closed, each part's three headers, and Base64 bodies.
bool readMht(const QByteArray& file, QList<Part>& parts, QString& why)
{
    // Every CR LF pair holds one line feed, so the two counts agree only if no line feed stands
    // without its carriage return.
    if (file.contains("\n") && file.count("\n") != file.count("\r\n")) {
        why = "bare line feed";
        return false;
    }
    // From here on the reader works with plain line feeds. The copy is needed because replace()
    // changes its object in place.
    const QByteArray text = QByteArray(file).replace("\r\n", "\n");
    // MIME puts two dashes before the boundary on a delimiter line, so the four dashes of the
    // declared boundary become six. The line feed in front belongs to the delimiter, not to the
    // part before it.
    const QByteArray delimiter = "\n------=_NextPart_000";
    if (!text.startsWith("From: <Orrinda html2mht proc.>\nSubject: \nMIME-Version: 1.0\n"
                         "Content-Type: multipart/related;\n\tboundary=\"----=_NextPart_000\";\n")) {
        why = "message header";
        return false;
    }
    if (!text.endsWith(delimiter + "--\n")) {
        why = "closing delimiter";
        return false;
    }
    QList<QByteArray> chunks;
    // Whatever stands before the first delimiter line is the preamble and is passed over.
    qsizetype at = text.indexOf(delimiter + "\n");
    while (at >= 0) {
        const qsizetype start = at + delimiter.size() + 1;
        qsizetype next = text.indexOf(delimiter, start);
        if (next < 0)
            break;
        chunks.append(text.mid(start, next - start));
        // A delimiter followed by a line feed opens another part. The closing one goes on with two
        // dashes instead, so the compare fails and -1 ends the loop.
        at = text.mid(next, delimiter.size() + 1) == delimiter + "\n" ? next : -1;
    }
    for (const QByteArray& chunk : chunks) {
        // The first blank line parts the headers from the body.
        const qsizetype blank = chunk.indexOf("\n\n");
        if (blank < 0) {
            why = "part without body";
            return false;
        }
        const QByteArray head = chunk.left(blank);
        const QByteArray body = chunk.mid(blank + 2);
        Part p;
        const QList<QByteArray> lines = head.split('\n');
        // The three headers are expected in this order. A long location folds onto further lines,
        // so the line count has only a lower limit.
        if (lines.size() < 3 || !lines[0].startsWith("Content-Type: ")
            || lines[1] != "Content-Transfer-Encoding: base64"
            || !lines[2].startsWith("Content-Location: ")) {
            why = "part headers";
            return false;
        }
        p.type = lines[0].mid(14);
        // The location: encoded words, folded onto tab-led lines.
        QByteArray b64;
        // The location is the last header, so everything from its value to the end of the head
        // belongs to it, folded lines included. 18 is the length of the header's name with colon
        // and space.
        QByteArray loc = head.mid(head.indexOf("Content-Location: ") + 18);
        for (QByteArray word : loc.split('\n')) {
            word = word.trimmed();
            if (!word.startsWith("=?shift_jis?B?") || !word.endsWith("?=")) {
                why = "encoded word";
                return false;
            }
            // Strips the 14 characters of the prefix and the 2 of the suffix. The pieces are
            // joined before decoding because a word may end in the middle of a double-byte
            // character; decoded one at a time, both halves would be lost.
            b64 += word.mid(14, word.size() - 16);
        }
        p.location = cp932::decode(QByteArray::fromBase64(b64));
        // 76 characters is the longest Base64 line MIME allows.
        for (const QByteArray& line : body.split('\n'))
            if (line.size() > 76) {
                why = "long Base64 line";
                return false;
            }
        // The line feeds are taken out first, since strict decoding would count them as errors.
        // With the abort option a stray character fails the part instead of being skipped.
        auto decoded = QByteArray::fromBase64Encoding(
            QByteArray(body).replace("\n", ""), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            why = "Base64 body";
            return false;
        }
        p.body = *decoded;
        parts.append(p);
    }
    return true;
}

// Prints what Python's parser found as JSON. Bodies travel as hex because pictures are not text,
// and the defects are listed so that a file the parser merely tolerates still fails the test.
const char* kPythonReader = R"PY(
import sys, json, email, email.header
from email import policy
raw = open(sys.argv[1], 'rb').read()
msg = email.message_from_bytes(raw, policy=policy.compat32)
out = {'multipart': msg.is_multipart(), 'type': msg.get_content_type(),
       'defects': [type(d).__name__ for d in msg.defects], 'parts': []}
for part in msg.get_payload():
    loc = part.get('Content-Location', '')
    words = email.header.decode_header(loc)
    text = ''.join(b.decode(c or 'ascii') if isinstance(b, bytes) else b for b, c in words)
    out['parts'].append({'type': part.get_content_type(), 'location': text.strip(),
                         'defects': [type(d).__name__ for d in part.defects],
                         'hex': part.get_payload(decode=True).hex()})
print(json.dumps(out))
)PY";

// Everything lies under base: the site to be archived, a picture beside it that must stay out, and
// the output folder. The Japanese folder and file names carry non-ASCII text into the locations
// and the rewritten links.
class MhtSite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = MakeTempDir(QStringLiteral("mht"));
        site = base + QStringLiteral("/サイト");
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/img")));
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/sub")));

        png = picture("PNG", Qt::red);
        jpg = picture("JPEG", Qt::blue);
        css = "body { color: black; }\n";
        ASSERT_TRUE(WriteBytes(site + QStringLiteral("/img/a.png"), png));
        ASSERT_TRUE(WriteBytes(site + QStringLiteral("/sub/写真.jpg"), jpg));
        ASSERT_TRUE(WriteBytes(site + QStringLiteral("/style.css"), css));
        ASSERT_TRUE(WriteBytes(site + QStringLiteral("/next.html"), "<html></html>"));
        ASSERT_TRUE(WriteBytes(base + QStringLiteral("/secret.png"), picture("PNG", Qt::green)));
        // A link inside the site that leads out of it.
        ASSERT_TRUE(
            QFile::link(base + QStringLiteral("/secret.png"), site + QStringLiteral("/img/link.png")));

        // To be embedded: the style sheet, the picture in quoted and unquoted form, and the two
        // frames. To stay as they are: the anchor, the picture outside by relative path, by
        // absolute path (%1 becomes base) and through the symbolic link, the web address and the
        // missing file.
        indexText = QStringLiteral(
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n"
            "<link rel=stylesheet href=\"style.css\"></head>\n"
            "<body>写真の頁です。<img src=img/a.png width=7><IMG SRC=\"img/a.png\">\n"
            "<a href=\"next.html\">次へ</a>\n"
            "<img src=\"../secret.png\"><img src=\"%1/secret.png\"><img src=\"img/link.png\">\n"
            "<img src=\"http://example.com/x.png\"><img src=\"img/none.png\">\n"
            "<iframe src=\"sub/euc.html\"></iframe><iframe src=\"./sub/jis.html\"></iframe>\n"
            "</body></html>\n")
                        .arg(base);
        // Lies in sub/, so its links have to be resolved against the page's own folder:
        // ../img/a.png is the picture the index already uses.
        eucText = QStringLiteral(
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-euc-jp\"></head>\n"
            "<body>日本語のページ<img src=\"../img/a.png\"><img src=\"写真.jpg\"></body></html>\n");
        jisText = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                 "charset=iso-2022-jp\"></head>\n"
                                 "<body>漢字とかなの頁<img src=\"../img/a.png\"></body></html>\n");
        // Each page is stored in the charset it declares; a mismatch would make the conversion
        // work on the wrong bytes.
        ASSERT_TRUE(WriteBytes(site + QStringLiteral("/index.html"), cp932::encode(indexText)));
        ASSERT_TRUE(WriteBytes(site + QStringLiteral("/sub/euc.html"), encodeAs("EUC-JP", eucText)));
        ASSERT_TRUE(WriteBytes(site + QStringLiteral("/sub/jis.html"), encodeAs("ISO-2022-JP", jisText)));
        mht = base + QStringLiteral("/out/page.mht");
        // The output folder is made here because the writer refuses a target whose folder does not
        // exist.
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/out")));
    }

    // The form in which the archive names a file: absolute, with Japanese characters left as they
    // are and not percent-encoded.
    QString url(const QString& rel) const
    {
        return QStringLiteral("file://") + site + QLatin1Char('/') + rel;
    }

    // The pages as they should come out, in text: references to embedded files
    // rewritten, everything else as it was, and the declarations naming Shift_JIS.
    QString expectedIndex() const
    {
        QString t = indexText;
        t.replace(QStringLiteral("href=\"style.css\""), QStringLiteral("href=\"%1\"").arg(url("style.css")));
        // An unquoted value comes back in quotes, while the attribute name keeps its spelling, as
        // SRC shows in the next replacement.
        t.replace(
            QStringLiteral("src=img/a.png width"), QStringLiteral("src=\"%1\" width").arg(url("img/a.png")));
        t.replace(QStringLiteral("SRC=\"img/a.png\""), QStringLiteral("SRC=\"%1\"").arg(url("img/a.png")));
        t.replace(
            QStringLiteral("src=\"sub/euc.html\""), QStringLiteral("src=\"%1\"").arg(url("sub/euc.html")));
        // The leading ./ disappears, because the link now carries the resolved path.
        t.replace(
            QStringLiteral("src=\"./sub/jis.html\""), QStringLiteral("src=\"%1\"").arg(url("sub/jis.html")));
        return t;
    }
    QString expectedEuc() const
    {
        QString t = eucText;
        // The page is converted to Shift_JIS on its way into the archive, so its declaration has
        // to change too, or a browser would decode it wrongly.
        t.replace(QStringLiteral("x-euc-jp"), QStringLiteral("shift_jis"));
        t.replace(QStringLiteral("\"../img/a.png\""), QStringLiteral("\"%1\"").arg(url("img/a.png")));
        t.replace(QStringLiteral("\"写真.jpg\""), QStringLiteral("\"%1\"").arg(url("sub/写真.jpg")));
        return t;
    }
    QString expectedJis() const
    {
        QString t = jisText;
        t.replace(QStringLiteral("iso-2022-jp"), QStringLiteral("shift_jis"));
        t.replace(QStringLiteral("\"../img/a.png\""), QStringLiteral("\"%1\"").arg(url("img/a.png")));
        return t;
    }

    // base is the temporary root, site the folder to be archived, and mht the archive to be
    // written.
    QString base, site, mht;
    // The embedded files as written to disk, for comparison with the decoded parts.
    QByteArray png, jpg, css;
    // The pages as text before encoding, from which the expected pages are made.
    QString indexText, eucText, jisText;
};

TEST_F(MhtSite, ArchivesTheSiteDepthFirstWithEachFileOnceAndNothingFromOutside)
{
    CHtml2Mht writer;
    QStringList taken;
    ASSERT_TRUE(
        writer.Html2Mht(site + QStringLiteral("/index.html"), mht, base + QStringLiteral("/work/"), taken));
    // The order is depth first: euc.html is followed by its own photo before jis.html has its
    // turn. a.png is linked four times, twice in the index and once in each frame, but listed
    // once. The start page itself is not in the list.
    EXPECT_EQ(taken,
        QStringList({site + "/style.css", site + "/img/a.png", site + "/sub/euc.html", site + "/sub/写真.jpg",
            site + "/sub/jis.html"}));

    QList<Part> parts;
    QString why;
    ASSERT_TRUE(readMht(ReadBytes(mht), parts, why)) << why.toStdString();
    // The five files taken and the start page, which comes first.
    ASSERT_EQ(parts.size(), 6);
    const struct {
        const char* type;
        QString rel;
    } want[] = {{"text/html", "index.html"}, {"text/css", "style.css"}, {"image/png", "img/a.png"},
        {"text/html", "sub/euc.html"}, {"image/jpeg", "sub/写真.jpg"}, {"text/html", "sub/jis.html"}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(parts[i].type, QByteArray(want[i].type)) << i;
        EXPECT_EQ(parts[i].location, url(want[i].rel)) << i;
    }
    EXPECT_EQ(parts[1].body, css);
    EXPECT_EQ(parts[2].body, png);
    EXPECT_EQ(parts[4].body, jpg);
    // Pages are compared as text after decoding, pictures and the style sheet byte for byte.
    EXPECT_EQ(cp932::decode(parts[0].body), expectedIndex());
    EXPECT_EQ(cp932::decode(parts[3].body), expectedEuc());
    EXPECT_EQ(cp932::decode(parts[5].body), expectedJis());
    // Links that leave the site stay links.
    const QString index = cp932::decode(parts[0].body);
    EXPECT_TRUE(index.contains(QStringLiteral("src=\"../secret.png\"")));
    EXPECT_TRUE(index.contains(QStringLiteral("src=\"img/link.png\"")));
    EXPECT_TRUE(index.contains(QStringLiteral("<a href=\"next.html\">")));
}

TEST_F(MhtSite, StandardMimeParserReadsEveryPartBackToItsBytes)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed; the strict reader above covers the format";
    CHtml2Mht writer;
    QStringList taken;
    ASSERT_TRUE(
        writer.Html2Mht(site + QStringLiteral("/index.html"), mht, base + QStringLiteral("/work/"), taken));
    const QString script = base + QStringLiteral("/read.py");
    ASSERT_TRUE(WriteBytes(script, kPythonReader));
    QProcess proc;
    proc.start(python, {script, mht});
    ASSERT_TRUE(proc.waitForFinished(60000));
    ASSERT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    const QJsonObject out = QJsonDocument::fromJson(proc.readAllStandardOutput()).object();
    EXPECT_TRUE(out.value("multipart").toBool());
    EXPECT_EQ(out.value("type").toString(), QStringLiteral("multipart/related"));
    EXPECT_TRUE(out.value("defects").toArray().isEmpty());
    const QJsonArray parts = out.value("parts").toArray();
    ASSERT_EQ(parts.size(), 6);
    // Python returns raw bytes, so the expected pages are encoded as CP932 before the compare.
    const QByteArray bodies[] = {cp932::encode(expectedIndex()), css, png, cp932::encode(expectedEuc()), jpg,
        cp932::encode(expectedJis())};
    const QString locations[] = {url("index.html"), url("style.css"), url("img/a.png"), url("sub/euc.html"),
        url("sub/写真.jpg"), url("sub/jis.html")};
    for (int i = 0; i < 6; ++i) {
        const QJsonObject p = parts[i].toObject();
        EXPECT_TRUE(p.value("defects").toArray().isEmpty()) << i;
        EXPECT_EQ(p.value("location").toString().toStdString(), locations[i].toStdString()) << i;
        EXPECT_EQ(QByteArray::fromHex(p.value("hex").toString().toLatin1()), bodies[i]) << i;
    }
}

TEST_F(MhtSite, UnreadablePageWritesNothing)
{
    CHtml2Mht writer;
    QStringList taken;
    EXPECT_FALSE(writer.Html2Mht(site + QStringLiteral("/missing.html"), mht, base, taken));
    EXPECT_FALSE(QFile::exists(mht));
    // Here the page can be read but the target folder is missing, which has to fail as well.
    EXPECT_FALSE(writer.Html2Mht(
        site + QStringLiteral("/index.html"), base + QStringLiteral("/no/such/x.mht"), base, taken));
}

// The archive is written part by part, a large file read in pieces: the result is
// byte for byte the whole message put together at once (each part's head, its
// Base64 lines, the delimiters, the closing "--", CR LF line ends).
TEST_F(MhtSite, StreamedArchiveIsTheWholeMessageByteForByte)
{
    // Past several reads, and not a whole number of Base64 lines.
    QByteArray big(57 * 1024 * 3 + 41, Qt::Uninitialized);
    // The size is 3072 full Base64 lines of 57 bytes plus 41 bytes. The i >> 9 term changes every
    // 512 bytes, so pieces that were lost, repeated or swapped change the result instead of hiding
    // in a pattern that repeats every 256.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 131 + (i >> 9)) & 0xFF);
    ASSERT_TRUE(WriteBytes(site + QStringLiteral("/img/big.png"), big));
    const QByteArray page = "<html><body><img src=\"img/big.png\"><img src=img/a.png></body></html>\n";
    ASSERT_TRUE(WriteBytes(site + QStringLiteral("/big.html"), page));

    CHtml2Mht writer;
    QStringList taken;
    ASSERT_TRUE(writer.Html2Mht(site + QStringLiteral("/big.html"), mht, base, taken));
    EXPECT_EQ(taken, QStringList({site + "/img/big.png", site + "/img/a.png"}));

    // Each part ends with the delimiter line that opens the next one; the last one is turned into
    // the closing delimiter further down.
    const auto part = [](const QString& url, const QByteArray& type, const QByteArray& body) {
        return "Content-Type: " + type + "\nContent-Transfer-Encoding: base64\nContent-Location: "
            + CHtml2Mht::EncodeWord(cp932::encode(url)) + "\n\n" + CHtml2Mht::Base64EncodeBytes(body)
            + "\n------=_NextPart_000\n";
    };
    QByteArray rewritten = page;
    // The page declares no charset, so the Japanese folder name in the new link is written as
    // numeric character references, which read the same in any ASCII-based encoding.
    rewritten.replace("\"img/big.png\"", CHtml2Mht::ToCharRefs(u'"' + url("img/big.png") + u'"'));
    rewritten.replace("src=img/a.png", "src=" + CHtml2Mht::ToCharRefs(u'"' + url("img/a.png") + u'"'));
    QByteArray whole = "From: <Orrinda html2mht proc.>\nSubject: \nMIME-Version: 1.0\n"
                       "Content-Type: multipart/related;\n\tboundary=\"----=_NextPart_000\";\n"
                       "\ttype=\"text/html\"\n\nThis is a multi-part message in MIME format.\n"
                       "\n------=_NextPart_000\n";
    whole += part(url("big.html"), "text/html", rewritten);
    whole += part(url("img/big.png"), "image/png", big);
    whole += part(url("img/a.png"), "image/png", png);
    // Removes the line feed after the last delimiter so that the two closing dashes land on the
    // same line.
    whole.chop(1);
    whole += "--\n";
    // Done last, over the whole message. The bodies are Base64 by now, so no line feed of an
    // embedded file can be changed by it.
    whole.replace("\n", "\r\n");
    EXPECT_EQ(ReadBytes(mht), whole);
}

// Files beyond the cap are not drawn in: such a file stays a link, and such a
// page is not archived at all. (Sparse files: they cost no disk.)
TEST_F(MhtSite, FilesBeyondTheCapStayLinks)
{
    // One byte more than the cap allows, once as a picture and once as a page.
    for (const char* name : {"/img/huge.png", "/huge.html"}) {
        QFile f(site + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kMaxMhtEmbeddedBytes + 1));
    }
    ASSERT_TRUE(
        WriteBytes(site + QStringLiteral("/cap.html"), "<img src=\"img/huge.png\"><img src=img/a.png>\n"));
    CHtml2Mht writer;
    QStringList taken;
    ASSERT_TRUE(writer.Html2Mht(site + QStringLiteral("/cap.html"), mht, base, taken));
    EXPECT_EQ(taken, QStringList({site + "/img/a.png"}));
    QList<Part> parts;
    QString why;
    ASSERT_TRUE(readMht(ReadBytes(mht), parts, why)) << why.toStdString();
    ASSERT_EQ(parts.size(), 2);
    // The link to the large picture is still there as it was written.
    EXPECT_TRUE(parts[0].body.contains("<img src=\"img/huge.png\">"));
    EXPECT_EQ(parts[1].body, png);

    const QString second = base + QStringLiteral("/out/huge.mht");
    EXPECT_FALSE(writer.Html2Mht(site + QStringLiteral("/huge.html"), second, base, taken));
    EXPECT_FALSE(QFile::exists(second));
}

// A chain of frames deeper than the cap, and a page with more pages than the
// cap: the pages beyond stay links, are named, and the rest is archived.
TEST_F(MhtSite, PagesBeyondThePageAndDepthCapsStayLinksAndAreNamed)
{
    const QString chain = site + QStringLiteral("/chain");
    ASSERT_TRUE(QDir().mkpath(chain));
    // Each page holds only a frame with the next one, so page pN lies N levels below the start.
    // The last page links to a file that does not exist, but the cap ends the descent before that.
    const int depth = kMaxMhtDepth + 4;
    for (int i = 0; i <= depth; ++i)
        ASSERT_TRUE(WriteBytes(chain + QStringLiteral("/p%1.html").arg(i),
            "<frame src=\"p" + QByteArray::number(i + 1) + ".html\">\n"));
    CHtml2Mht writer;
    QStringList taken;
    ASSERT_TRUE(writer.Html2Mht(chain + QStringLiteral("/p0.html"), mht, base, taken));
    // Taken are p1 up to the page at the depth cap. Only the next page is named as left out,
    // because it is not opened and the pages behind it stay unknown.
    EXPECT_EQ(taken.size(), kMaxMhtDepth);
    EXPECT_EQ(writer.LeftOut(), QStringList{chain + QStringLiteral("/p%1.html").arg(kMaxMhtDepth + 1)});

    const QString wide = site + QStringLiteral("/wide");
    ASSERT_TRUE(QDir().mkpath(wide));
    QByteArray index;
    // The start page counts towards the cap, so one frame fewer than kMaxMhtPages fits in. Of
    // kMaxMhtPages + 10 frames that leaves 11 to be named.
    const int pages = kMaxMhtPages + 10;
    for (int i = 0; i < pages; ++i) {
        ASSERT_TRUE(WriteBytes(wide + QStringLiteral("/w%1.html").arg(i), "<html></html>"));
        index += "<iframe src=\"w" + QByteArray::number(i) + ".html\">\n";
    }
    ASSERT_TRUE(WriteBytes(wide + QStringLiteral("/index.html"), index));
    // The same writer, list and target serve a second time, so the counts below also show that
    // taken and LeftOut() start afresh with each call.
    ASSERT_TRUE(writer.Html2Mht(wide + QStringLiteral("/index.html"), mht, base, taken));
    EXPECT_EQ(taken.size(), kMaxMhtPages - 1);
    EXPECT_EQ(writer.LeftOut().size(), pages - (kMaxMhtPages - 1));
    QList<Part> parts;
    QString why;
    ASSERT_TRUE(readMht(ReadBytes(mht), parts, why)) << why.toStdString();
    EXPECT_EQ(parts.size(), kMaxMhtPages);
}

TEST_F(MhtSite, RegisteredWriterIsTheOneTheImportUses)
{
    CHtml2Mht writer;
    // The set holds a pointer to the writer, which is declared first and so outlives the
    // registration.
    ScopedSeams seams(SeamSet().set<IMhtWriter>(&writer));
    QStringList taken;
    ASSERT_TRUE(MhtWriter().Html2Mht(site + QStringLiteral("/index.html"), mht, base, taken));
    // Five files tell the registered writer apart from the substitute, which archives the page
    // alone and takes nothing.
    EXPECT_EQ(taken.size(), 5);
}

TEST(MhtCharset, DetectionByDeclarationAndBytes)
{
    // A declaration outweighs the bytes: the first case has high bytes but declares another
    // charset and gives HCS_OTHER. The word charset counts inside a comment too. Without a
    // declaration the bytes decide, and plain ASCII or empty input gives HCS_OTHER.
    const struct {
        QByteArray bytes;
        HtmlCharset kind;
    } cases[] = {
        {"<META charset=\"ISO-8859-1\">\n\x93\xfa", HCS_OTHER},
        {"<meta charset=x-sjis>\nabc", HCS_SJIS},
        {"<meta charset=shift_jis>\n<meta charset=EUC-JP>", HCS_EUC},
        {"<!-- charset iso-2022-jp -->", HCS_JIS},
        {"<meta charset=\"utf-8\">\n\xe6\x97\xa5", HCS_OTHER},
        {"plain \x93\xfa\x96\x7b", HCS_SJIS},
        {"plain \xa4\xa2\xa4\xa4", HCS_EUC},
        {"a\x1b$B%\"\x1b(Bb", HCS_JIS},
        {"only ascii", HCS_OTHER},
        {"", HCS_OTHER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectHtmlCharsetBytes(c.bytes), c.kind) << c.bytes.toStdString();
}

TEST(MhtCharset, JisAndEucArithmeticMatchesTheStandardTables)
{
    // Every JIS X 0208 character of a sample text across the rows used in practice.
    const QString text = QStringLiteral("あいうアイウ漢字変換表　「」ー〒弌腕");
    // Qt's own converter supplies the reference, so both conversions are measured against an
    // independent table.
    const QByteArray sjis = encodeAs("Shift_JIS", text);
    EXPECT_EQ(CHtml2Mht::ConvertJisBytes(encodeAs("ISO-2022-JP", text)), sjis);
    EXPECT_EQ(CHtml2Mht::ConvertEucBytes(encodeAs("EUC-JP", text)), sjis);
    // The declaration's whole name is replaced, nothing of it left over.
    EXPECT_EQ(CHtml2Mht::EucToSjisLine("<META content=\"charset=X-EUC-JP\">"),
        QByteArray("<META content=\"charset=shift_jis\">"));
    EXPECT_EQ(CHtml2Mht::JisToSjisLine("<meta charset=ISO-2022-JP>"), QByteArray("<meta charset=shift_jis>"));
    // Each piece starts in single-byte mode.
    EXPECT_EQ(CHtml2Mht::ConvertJisBytes("\x1b$B$\"\n$\""), QByteArray("\x82\xa0\n$\""));
}

TEST(MhtEncoding, Base64LinesAndEncodedWords)
{
    // Even empty input gives a line feed, as the final one is added in any case.
    EXPECT_EQ(CHtml2Mht::Base64EncodeBytes(""), QByteArray("\n"));
    EXPECT_EQ(CHtml2Mht::Base64EncodeBytes("\x01"), QByteArray("AQ==\n"));
    // 57 bytes fill a line of 76 characters exactly: one line feed ends the full line, and the
    // final one follows. With 58 bytes the rest takes a second line, so there are again two.
    EXPECT_EQ(CHtml2Mht::Base64EncodeBytes(QByteArray(57, 'x')), QByteArray(57, 'x').toBase64() + "\n\n");
    const QByteArray two = CHtml2Mht::Base64EncodeBytes(QByteArray(58, 'x'));
    EXPECT_EQ(two.count('\n'), 2);
    EXPECT_EQ(two.indexOf('\n'), 76);

    EXPECT_EQ(
        CHtml2Mht::EncodeWord("file:///a"), "=?shift_jis?B?" + QByteArray("file:///a").toBase64() + "?= ");
    const QByteArray longText(100, 'p');
    const QByteArray b64 = longText.toBase64();
    // 100 bytes give 136 Base64 characters, cut into words of 76 and 60. The second word starts on
    // a tab-led line, the way MIME folds a header, and a space follows the last word.
    EXPECT_EQ(CHtml2Mht::EncodeWord(longText),
        "=?shift_jis?B?" + b64.left(76) + "?=\n\t=?shift_jis?B?" + b64.mid(76) + "?= ");
    // 4000 bytes would need more than 5000 characters, so an overlong location is cut short.
    EXPECT_LT(CHtml2Mht::EncodeWord(QByteArray(4000, 'q')).size(), 2048);

    // The reference is the decimal code point: 0x5199 is 20889.
    EXPECT_EQ(CHtml2Mht::ToCharRefs(QStringLiteral("a写b")), QByteArray("a&#20889;b"));
}

TEST(MhtLinks, RewritingRulesOfOnePage)
{
    const QString dir = MakeTempDir(QStringLiteral("links"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/web/html")));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/web/pic")));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/web/html/日本")));
    ASSERT_TRUE(WriteBytes(dir + QStringLiteral("/web/pic/b.jpg"), "b"));
    // This file really exists, so the link to it is refused for lying outside the root and not for
    // being absent.
    ASSERT_TRUE(WriteBytes(dir + QStringLiteral("/outside.jpg"), "o"));
    ASSERT_TRUE(WriteBytes(dir + QStringLiteral("/web/html/日本/c.gif"), "c"));
    const QString root = dir + QStringLiteral("/web/");
    const QString baseDir = dir + QStringLiteral("/web/html/");
    // A link is rewritten when it leads to a file below root, and backslashes count as separators.
    // Left alone are anchors, folders, targets outside, absolute and schemed addresses, and tags
    // with no equals sign, closing quote or end. The charset decides how a name is read and
    // written: CP932 for HCS_SJIS, UTF-8 in and character references out for HCS_OTHER.
    const struct {
        QByteArray in;
        QByteArray out; // empty: unchanged
        HtmlCharset kind;
    } cases[] = {
        {"<img src=\"../pic/b.jpg\">", "<img src=\"file://" + root.toUtf8() + "pic/b.jpg\">", HCS_SJIS},
        {"<img src = ../pic/b.jpg alt=x>", "<img src = \"file://" + root.toUtf8() + "pic/b.jpg\" alt=x>",
            HCS_SJIS},
        {"<img src=\"..\\pic\\b.jpg\">", "<img src=\"file://" + root.toUtf8() + "pic/b.jpg\">", HCS_SJIS},
        {"<img src=\"日本/c.gif\">", "<img src=\"file://" + root.toUtf8() + "html/&#26085;&#26412;/c.gif\">",
            HCS_OTHER},
        {"<img src=\"" + cp932::encode(QStringLiteral("日本/c.gif")) + "\">",
            "<img src=\"" + cp932::encode(QStringLiteral("file://%1html/日本/c.gif").arg(root)) + "\">",
            HCS_SJIS},
        {"<a href=\"../pic/b.jpg\">", {}, HCS_SJIS},
        {"<img src=\"../../outside.jpg\">", {}, HCS_SJIS},
        {"<img src=\"../pic\">", {}, HCS_SJIS},
        {"<img src=\"http://x/b.jpg\">", {}, HCS_SJIS},
        {"<img src=\"FILE:///etc/passwd\">", {}, HCS_SJIS},
        {"<img src=\"/etc/passwd\">", {}, HCS_SJIS},
        {"<img src \"../pic/b.jpg\">", {}, HCS_SJIS},
        {"<img src=\"../pic/b.jpg>", {}, HCS_SJIS},
        {"<img alt=x", {}, HCS_SJIS},
    };
    for (const auto& c : cases) {
        QStringList found;
        // The text around the tag shows that nothing before or after it is lost, also when the tag
        // is not closed.
        const QByteArray page = "a<p>" + c.in + "z";
        const QByteArray out = CHtml2Mht::RewriteLinks(baseDir, page, found, c.kind, root);
        const QByteArray expected = "a<p>" + (c.out.isEmpty() ? c.in : c.out) + "z";
        EXPECT_EQ(out, expected) << c.in.toStdString();
        // A file is reported exactly when its link was rewritten.
        EXPECT_EQ(found.size(), c.out.isEmpty() ? 0 : 1) << c.in.toStdString();
    }
}

} // namespace
