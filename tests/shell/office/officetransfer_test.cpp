// The pictures handed to the office suite: the package itself (read back with
// the system's zip tools), the command that opens it, the failures, and, where
// the suite is installed, the document as the suite itself reads it.
#include "platform/imaging/lead.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/office/odfpicturedocument.h"
#include "shell/office/officetransfer.h"
#include "shell/progress/dlgprogresstext.h"
#include "store/items/officeapps.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace {

using testsupport::MessageRecorder;

// A picture file written by the image libraries.
QString MakePicture(const QString& dir, const QString& name, int w, int h, const char* format)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(30 + w % 200, 90, 160));
    p.setBrush(Qt::yellow);
    p.drawEllipse(img.rect().adjusted(w / 8, h / 8, -w / 8, -h / 8));
    p.end();
    const QString path = dir + u'/' + name;
    EXPECT_TRUE(img.save(path, format));
    return path;
}

// The system's tools, wherever the test has moved PATH to.
QString Tool(const QString& name)
{
    const QString found
        = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return found.isEmpty() ? name : found;
}

QString RunTool(
    const QString& program, const QStringList& args, int* exitCode = nullptr, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program.contains(u'/') ? program : Tool(program), args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

class OfficeTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = testsupport::MakeTempDir(QStringLiteral("office"));
        m_out = testsupport::MakeTempDir(QStringLiteral("tmp"));
        // A stand-in suite in a folder of its own, found where the real one is.
        m_bin = testsupport::MakeTempDir(QStringLiteral("suite"));
        m_suite = m_bin + QStringLiteral("/soffice");
        testsupport::WriteBytes(m_suite, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(m_suite, QFile::ReadOwner | QFile::ExeOwner);
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", m_bin.toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("PATH", m_savedPath);
        SetOfficeInstallLocationsForTests(DefaultOfficeInstallLocations());
    }
    OfficeTransferOptions Options()
    {
        OfficeTransferOptions o;
        o.folder = m_out;
        o.start = [this](const QString& program, const QStringList& args) {
            m_started.push_back(QStringList{program} + args);
            return true;
        };
        return o;
    }

    QString m_dir, m_out, m_bin, m_suite;
    QByteArray m_savedPath;
    std::vector<QStringList> m_started;
    MessageRecorder m_boxes;
};

TEST_F(OfficeTransferTest, PackageHoldsTheTypeFirstStoredThenContentPicturesAndManifest)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip"), {QStringLiteral("/usr/bin")}).isEmpty())
        GTEST_SKIP() << "unzip is not installed (scripts/install-deps adds it)";
    const QStringList pictures{MakePicture(m_dir, QStringLiteral("a.jpg"), 64, 48, "JPEG"),
        MakePicture(m_dir, QStringLiteral("b.png"), 40, 80, "PNG"),
        MakePicture(m_dir, QStringLiteral("c.bmp"), 30, 30, "BMP")};
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        m_started.clear();
        ASSERT_TRUE(TransferImagesToOffice(kind, pictures, Options()));
        ASSERT_EQ(m_started.size(), 1u);
        const QString file = m_started[0].last();
        // The suite opens the document itself, for editing.
        EXPECT_EQ(m_started[0], (QStringList{m_suite, file}));
        EXPECT_TRUE(file.startsWith(m_out + u'/'));
        EXPECT_TRUE(file.endsWith(kind == 1 ? QStringLiteral(".odt") : QStringLiteral(".ods")));

        int code = 0;
        const QString names = RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file}, &code);
        ASSERT_EQ(code, 0) << qPrintable(names);
        EXPECT_EQ(names.split(u'\n', Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("mimetype"), QStringLiteral("content.xml"),
                QStringLiteral("Pictures/1.png"), QStringLiteral("Pictures/2.png"),
                QStringLiteral("Pictures/3.png"), QStringLiteral("META-INF/manifest.xml")}));
        EXPECT_EQ(RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("mimetype")}),
            kind == 1 ? QStringLiteral("application/vnd.oasis.opendocument.text")
                      : QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"));
        const QString details
            = RunTool(QStringLiteral("zipinfo"), {QStringLiteral("-v"), file, QStringLiteral("mimetype")});
        EXPECT_TRUE(
            details.contains(QStringLiteral("compression method:                             none (stored)")))
            << qPrintable(details);
        EXPECT_EQ(RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), file}, &code).trimmed().isEmpty(),
            false);
        EXPECT_EQ(code, 0);
        const QString manifest = RunTool(
            QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("META-INF/manifest.xml")});
        EXPECT_EQ(manifest.count(QStringLiteral("media-type=\"image/png\"")), 3);
        // Each picture comes back whole at its size, losslessly.
        QProcess p;
        p.start(
            Tool(QStringLiteral("unzip")), {QStringLiteral("-p"), file, QStringLiteral("Pictures/2.png")});
        ASSERT_TRUE(p.waitForFinished());
        const QImage back = QImage::fromData(p.readAllStandardOutput(), "PNG");
        EXPECT_EQ(back.size(), QSize(40, 80));
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32),
            QImage(pictures[1]).convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_EQ(m_boxes.count(), 0u);
}

TEST_F(OfficeTransferTest, FailuresEndTheTransferWithTheirMessages)
{
    const QString small = MakePicture(m_dir, QStringLiteral("small.png"), 1000, 1000, "PNG");
    const QString large = MakePicture(m_dir, QStringLiteral("large.png"), 2000, 2000, "PNG");
    const QString notPicture = m_dir + QStringLiteral("/text.png");
    testsupport::WriteBytes(notPicture, "not a picture");

    EXPECT_FALSE(TransferImagesToOffice(1, {}, Options()));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("画像が選択されていません。"));
    // A first picture that cannot be read leaves nothing to send.
    EXPECT_FALSE(TransferImagesToOffice(1, {notPicture, small}, Options()));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("画像の読み込みに失敗しました。"));
    EXPECT_TRUE(m_started.empty());

    // A picture that cannot be added: a small one is a plain failure, a large
    // one is offered smaller.
    std::vector<QSize> tried;
    OfficeTransferOptions o = Options();
    int failUntil = 0;
    o.addPicture = [&](CLead& picture, COdfPictureDocument& doc) {
        tried.push_back(QSize(int(picture.PictureWidth()), int(picture.PictureHeight())));
        if (int(tried.size()) <= failUntil)
            return false;
        return AddPictureAsPng(picture, doc);
    };
    failUntil = 1;
    m_boxes.clear();
    EXPECT_FALSE(TransferImagesToOffice(2, {small}, o));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("画像の転送に失敗しました。(SWEP:1)"));

    tried.clear();
    m_boxes.clear();
    m_boxes.queueAnswer(IDCANCEL);
    EXPECT_FALSE(TransferImagesToOffice(2, {large}, o));
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(
        m_boxes.lastText(), large + QStringLiteral("\n画像が大きすぎます。\n解像度を下げて転送しますか？"));
    EXPECT_EQ(m_boxes.messages().back().type & MB_TYPEMASK, unsigned(MB_OKCANCEL));

    // OK: the picture is scaled to 11 MiB of 24-bit pixels and added.
    tried.clear();
    m_boxes.clear();
    ASSERT_TRUE(TransferImagesToOffice(2, {large}, o));
    ASSERT_EQ(tried.size(), 2u);
    const double ratio = 11534336.0 / (24.0 * 2000 * 2000 / 8);
    EXPECT_NEAR(tried[1].width(), 2000 * ratio, 1.0);
    EXPECT_NEAR(tried[1].height(), 2000 * ratio, 1.0);

    failUntil = 2;
    tried.clear();
    m_boxes.clear();
    EXPECT_FALSE(TransferImagesToOffice(2, {large}, o));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("画像の転送に失敗しました。(SWEP:2)"));

    // Without the suite nothing is written or started.
    qputenv("PATH", m_dir.toLocal8Bit());
    SetOfficeInstallLocationsForTests({});
    const int started = int(m_started.size());
    EXPECT_FALSE(TransferImagesToOffice(1, {small}, Options()));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("Word を発見できませんでした。"));
    EXPECT_EQ(int(m_started.size()), started);
}

// A picture that cannot be read ends the transfer at that picture with its
// message; the ones placed before it still reach the suite in the document.
TEST_F(OfficeTransferTest, AnUnreadablePictureKeepsThePicturesPlacedBeforeIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip"), {QStringLiteral("/usr/bin")}).isEmpty())
        GTEST_SKIP() << "unzip is not installed (scripts/install-deps adds it)";
    const QString first = MakePicture(m_dir, QStringLiteral("first.png"), 48, 32, "PNG");
    const QString gone = m_dir + QStringLiteral("/gone.png");
    const QString third = MakePicture(m_dir, QStringLiteral("third.png"), 20, 60, "PNG");
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        m_started.clear();
        m_boxes.clear();
        EXPECT_TRUE(TransferImagesToOffice(kind, {first, gone, third}, Options()));
        ASSERT_EQ(m_boxes.count(), 1u);
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("画像の読み込みに失敗しました。"));
        ASSERT_EQ(m_started.size(), 1u);
        const QString file = m_started[0].last();
        ASSERT_TRUE(QFileInfo(file).isFile());
        int code = 0;
        const QString names = RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file}, &code);
        ASSERT_EQ(code, 0) << qPrintable(names);
        const QStringList pictures
            = names.split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("Pictures/"));
        EXPECT_EQ(pictures, QStringList{QStringLiteral("Pictures/1.png")});
        QProcess p;
        p.start(
            Tool(QStringLiteral("unzip")), {QStringLiteral("-p"), file, QStringLiteral("Pictures/1.png")});
        ASSERT_TRUE(p.waitForFinished());
        const QImage back = QImage::fromData(p.readAllStandardOutput(), "PNG");
        EXPECT_EQ(
            back.convertToFormat(QImage::Format_RGB32), QImage(first).convertToFormat(QImage::Format_RGB32));
    }
}

TEST(OfficeSuite, ConvertedDocumentsShowEveryPicture)
{
    const QString soffice = FindWordExecutable();
    if (soffice.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP()
            << "the office suite (soffice) or pdfimages is not installed; "
               "scripts/install-deps adds libreoffice-writer-nogui, libreoffice-calc-nogui and poppler-utils";
    MessageRecorder boxes;
    const QString dir = testsupport::MakeTempDir(QStringLiteral("suite"));
    const QStringList pictures{MakePicture(dir, QStringLiteral("1.jpg"), 120, 90, "JPEG"),
        MakePicture(dir, QStringLiteral("2.png"), 80, 100, "PNG"),
        MakePicture(dir, QStringLiteral("3.png"), 60, 60, "PNG")};
    // Both documents in one run of the suite: its start with a new profile is
    // most of the time.
    QStringList documents;
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        OfficeTransferOptions o;
        o.folder = dir;
        // The suite is used here only to read the document back.
        o.canShowWindows = [](const QString&) { return true; };
        QString document;
        o.start = [&](const QString&, const QStringList& args) {
            document = args.last();
            return true;
        };
        ASSERT_TRUE(TransferImagesToOffice(kind, pictures, o));
        // Each kind names its document alike: a name of its own, so that the two
        // PDFs do not meet.
        const QString named = dir + QStringLiteral("/kind%1.").arg(kind) + QFileInfo(document).suffix();
        ASSERT_TRUE(QFile::copy(document, named));
        documents.append(named);
    }
    const QString outDir = dir + QStringLiteral("/pdf");
    // A profile of its own, so that runs beside each other do not meet.
    const QString profile = QUrl::fromLocalFile(dir + QStringLiteral("/profile")).toString();
    int code = 0;
    const QString log = RunTool(soffice,
        QStringList{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
            QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir}
            + documents,
        &code, 240000);
    ASSERT_EQ(code, 0) << qPrintable(log);
    for (const QString& document : documents) {
        SCOPED_TRACE(qPrintable(document));
        const QString pdf = outDir + u'/' + QFileInfo(document).completeBaseName() + QStringLiteral(".pdf");
        ASSERT_TRUE(QFileInfo(pdf).isFile()) << qPrintable(log);
        const QString list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &code);
        ASSERT_EQ(code, 0);
        // Two heading lines, then one line per image.
        const QStringList lines = list.split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size() - 2, 3) << qPrintable(list);
    }
}

// A suite that starts and ends at once, unable to show a window, leaves the
// document in the user's folder, out of the work folder, and the user is told
// where that is.
TEST_F(OfficeTransferTest, ASuiteThatCannotShowAWindowLeavesTheDocumentAndSaysWhere)
{
    ASSERT_TRUE(QFile::setPermissions(m_suite, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(testsupport::WriteBytes(m_suite, "#!/bin/sh\necho 'cannot open display' >&2\nexit 1\n"));
    const QString small = MakePicture(m_dir, QStringLiteral("small.png"), 64, 48, "PNG");
    const QString keep = testsupport::MakeTempDir(QStringLiteral("documents"));
    // A document of an earlier transfer keeps its name.
    ASSERT_TRUE(testsupport::WriteBytes(keep + QStringLiteral("/Orrinda.odt"), "earlier"));
    OfficeTransferOptions o;
    o.folder = keep;
    EXPECT_FALSE(TransferImagesToOffice(1, {small}, o));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_boxes.count() > 0; }, 60000));
    const QString document = keep + QStringLiteral("/Orrinda2.odt");
    EXPECT_TRUE(QFileInfo(document).isFile());
    EXPECT_GT(QFileInfo(document).size(), 100);
    // Nothing else is left beside it: no work copy, no lock.
    EXPECT_EQ(QDir(keep).entryList(QDir::Files | QDir::Hidden),
        (QStringList{QStringLiteral("Orrinda.odt"), QStringLiteral("Orrinda2.odt")}));
    QFile earlier(keep + QStringLiteral("/Orrinda.odt"));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral(
            "画像を転送した文書を開くことができませんでした。\n文書は次の場所に保存されています。\n")
            + document);
    EXPECT_EQ(m_boxes.count(), 1u);
}

// The suite of the headless packages, whose program folder holds no window
// plug-in, would open the document out of sight and answer only minutes
// later: it is not started, and the user is told at once where the document
// is. With a window plug-in beside it, the suite is started.
TEST_F(OfficeTransferTest, ASuiteWithoutWindowsIsNotWaitedFor)
{
    const QString small = MakePicture(m_dir, QStringLiteral("small.png"), 64, 48, "PNG");
    // The suite's layout: a link on the search path to the program folder's
    // launcher, beside the real program.
    const QString program = testsupport::MakeTempDir(QStringLiteral("program"));
    ASSERT_TRUE(testsupport::WriteBytes(program + QStringLiteral("/soffice"), "#!/bin/sh\nsleep 600\n"));
    ASSERT_TRUE(
        QFile::setPermissions(program + QStringLiteral("/soffice"), QFile::ReadOwner | QFile::ExeOwner));
    ASSERT_TRUE(testsupport::WriteBytes(program + QStringLiteral("/soffice.bin"), "x"));
    ASSERT_TRUE(QFile::remove(m_suite));
    ASSERT_TRUE(QFile::link(program + QStringLiteral("/soffice"), m_suite));
    const QString keep = testsupport::MakeTempDir(QStringLiteral("documents"));
    for (const bool plugin : {false, true}) {
        SCOPED_TRACE(plugin ? "with a window plug-in" : "headless");
        if (plugin) {
            ASSERT_TRUE(testsupport::WriteBytes(program + QStringLiteral("/libvclplug_gen.so"), "x"));
        }
        m_started.clear();
        const size_t boxes = m_boxes.count();
        OfficeTransferOptions o = Options();
        o.folder = keep;
        EXPECT_EQ(TransferImagesToOffice(2, {small}, o), plugin);
        if (plugin) {
            ASSERT_EQ(m_started.size(), 1u);
            EXPECT_EQ(m_started[0].value(0), m_suite);
            EXPECT_EQ(m_boxes.count(), boxes);
            continue;
        }
        EXPECT_TRUE(m_started.empty());
        const QString document = keep + QStringLiteral("/Orrinda.ods");
        EXPECT_TRUE(QFileInfo(document).isFile());
        ASSERT_EQ(m_boxes.count(), boxes + 1);
        EXPECT_TRUE(m_boxes.lastText().endsWith(u'\n' + document)) << qPrintable(m_boxes.lastText());
    }
}

// What the suite does once started, and what the user is told. The wait is
// bounded by a setting; a fake that never opens the document meets a bound of
// one second, the others one the test never reaches.
struct SuiteCase {
    const char* name;
    const char* script; // after the fake records its process id
    bool keepsRunning;
    int boundSeconds;
    bool pressCancel;
    bool opened;
    const char* firstLine; // of the message; null when none is shown
    // A lock an earlier suite left beside a document of the same name.
    bool staleLock = false;
};

const SuiteCase kSuiteCases[] = {
    {"never opens, never ends", "exec sleep 600\n", true, 1, false, false,
        "Word は 1 秒待っても文書を開きませんでした。"},
    // It hands the document to a suite already running that never opens it.
    {"ends at once without opening", "exit 0\n", false, 1, false, false,
        "Word は 1 秒待っても文書を開きませんでした。"},
    {"opens the document", "touch \"$(dirname \"$1\")/.~lock.$(basename \"$1\")#\"\nexec sleep 600\n", true,
        3600, false, true, nullptr},
    {"cancelled while it starts", "exec sleep 600\n", true, 3600, true, false,
        "Word の起動を待つのをやめました。"},
    {"ends with an error", "exit 1\n", false, 3600, false, false,
        "画像を転送した文書を開くことができませんでした。"},
    {"never opens, beside a stale lock", "exec sleep 600\n", true, 1, false, false,
        "Word は 1 秒待っても文書を開きませんでした。", true},
};

class SuiteStartTest : public OfficeTransferTest, public ::testing::WithParamInterface<SuiteCase>
{
protected:
    void TearDown() override
    {
        // The fake is left running by the transfer, as a real suite would be.
        if (GetParam().keepsRunning && !m_ended) {
            const pid_t id = FakePid();
            if (id > 1)
                ::kill(id, SIGTERM);
        }
        WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("OfficeStartWaitSeconds"), 60);
        OfficeTransferTest::TearDown();
    }
    pid_t FakePid() const
    {
        QFile pid(m_pidFile);
        return pid.open(QIODevice::ReadOnly) ? pid_t(pid.readAll().trimmed().toLongLong()) : 0;
    }
    QString m_pidFile;
    bool m_ended = false;
};

TEST_P(SuiteStartTest, TheWaitIsShownAndEndsWithTheDocumentNamed)
{
    const SuiteCase& c = GetParam();
    if (QStandardPaths::findExecutable(QStringLiteral("unzip"), {QStringLiteral("/usr/bin")}).isEmpty())
        GTEST_SKIP() << "unzip is not installed (scripts/install-deps adds it)";
    m_pidFile = m_dir + QStringLiteral("/suite.pid");
    ASSERT_TRUE(QFile::setPermissions(m_suite, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(testsupport::WriteBytes(m_suite,
        QByteArray("#!/bin/sh\nPATH=/usr/bin:/bin\necho $$ > '") + m_pidFile.toLocal8Bit() + "'\n"
            + c.script));
    ASSERT_TRUE(
        WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("OfficeStartWaitSeconds"), c.boundSeconds));
    ASSERT_EQ(OfficeStartWaitSeconds(), c.boundSeconds);
    const QString picture = MakePicture(m_dir, QStringLiteral("photo.png"), 72, 40, "PNG");
    const QString documents = testsupport::MakeTempDir(QStringLiteral("documents"));
    if (c.staleLock) {
        QFile lock(documents + QStringLiteral("/.~lock.Orrinda.odt#"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("user,host,/home/user,01.01.2026 10:00;");
        // Written out before its time is set back, so that closing it changes nothing.
        ASSERT_TRUE(lock.flush());
        ASSERT_TRUE(
            lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        lock.close();
    }

    // The wait window, as the user sees it while the suite starts.
    QString shownTitle, shownText;
    bool cancelPressed = false;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CDlgProgressText*>(w);
            if (!box || !box->isVisible())
                continue;
            shownTitle = box->windowTitle();
            shownText = box->Text();
            if (c.pressCancel && !cancelPressed) {
                auto* cancel = box->GetDlgItem<QPushButton>(IDCANCEL);
                ASSERT_NE(cancel, nullptr);
                EXPECT_TRUE(cancel->isVisible());
                cancelPressed = true;
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        }
    });
    look.start();

    OfficeTransferOptions o;
    o.folder = documents;
    const bool opened = TransferImagesToOffice(1, {picture}, o);
    look.stop();
    EXPECT_EQ(opened, c.opened);
    // Whatever the suite did, the wait window has gone.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CDlgProgressText*>(w) && w->isVisible());

    const QString document = documents + QStringLiteral("/Orrinda.odt");
    if (c.firstLine) {
        ASSERT_EQ(m_boxes.count(), 1u);
        EXPECT_EQ(m_boxes.lastText(),
            QString::fromUtf8(c.firstLine) + QStringLiteral("\n文書は次の場所に保存されています。\n")
                + document);
    } else {
        EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    }
    // A wait that ends by its bound or by Cancel was seen by the user; one
    // that ends with the suite's answer may end before the test's first look.
    if (c.boundSeconds == 1 || c.pressCancel) {
        EXPECT_EQ(shownTitle, QStringLiteral("画像をWordに転送"));
        EXPECT_EQ(shownText, QStringLiteral("Word を起動しています。\nしばらくお待ち下さい。"));
    }
    EXPECT_EQ(cancelPressed, c.pressCancel);

    // The document is whole where the message says: its picture comes back
    // pixel for pixel.
    ASSERT_TRUE(QFileInfo(document).isFile());
    int code = 0;
    RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), document}, &code);
    EXPECT_EQ(code, 0);
    QProcess p;
    p.start(
        Tool(QStringLiteral("unzip")), {QStringLiteral("-p"), document, QStringLiteral("Pictures/1.png")});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32),
        QImage(picture).convertToFormat(QImage::Format_RGB32));

    // The suite was left running; a failure it reports after the wait has
    // ended adds no second message.
    if (c.keepsRunning && !c.opened) {
        const pid_t id = FakePid();
        ASSERT_GT(id, 1);
        ASSERT_EQ(::kill(id, 0), 0) << "the fake suite was ended by the transfer";
        ASSERT_EQ(::kill(id, SIGKILL), 0);
        m_ended = true;
        // Gone once the process object has reaped it, which is when it reports the end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ::kill(id, 0) != 0; }, 60000));
        QCoreApplication::processEvents();
        EXPECT_EQ(m_boxes.count(), 1u) << qPrintable(m_boxes.lastText());
    }
}

INSTANTIATE_TEST_SUITE_P(Fakes, SuiteStartTest, ::testing::ValuesIn(kSuiteCases),
    [](const ::testing::TestParamInfo<SuiteCase>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });

} // namespace
