// The frame's side of scanning, with SANE's test backend as the scanner: pages
// stored as numbered bitmap files while the scan runs, imported and named after
// it.
#include "platform/dao/daorecordset.h"
#include "platform/ipc/localchannel.h"
#include "platform/scan/scandib.h"
#include "requestsfixture.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/scansession.h"
#include "shell/requests/requestmessages.h"
#include "support/scantestdevice.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QtEndian>
#include <atomic>
#include <thread>

using testsupport::MessageRecorder;

namespace {

const QByteArray kBackendOptions = "mode Color\ndepth 8\nthree-pass false\n";

// A packed 24-bit DIB of the size; rows as given by rowBytes (0: padded).
QByteArray makeDib(int width, int height, quint32 imageSize = 0, int rowBytes = 0)
{
    const int padded = (24 * width + 31) / 32 * 4;
    const int row = rowBytes ? rowBytes : padded;
    QByteArray dib(40 + row * qAbs(height), '\0');
    uchar* p = reinterpret_cast<uchar*>(dib.data());
    qToLittleEndian<quint32>(40, p);
    qToLittleEndian<qint32>(width, p + 4);
    qToLittleEndian<qint32>(height, p + 8);
    qToLittleEndian<quint16>(1, p + 12);
    qToLittleEndian<quint16>(24, p + 14);
    qToLittleEndian<quint32>(imageSize, p + 20);
    for (int i = 40; i < dib.size(); ++i)
        p[i] = uchar(i * 7);
    return dib;
}

QStringList withoutExtensions(QStringList titles)
{
    for (QString& t : titles)
        t = t.left(t.lastIndexOf(u'.'));
    titles.sort();
    return titles;
}

// Lets the frame take the page, then presses the scan's Cancel once, noting
// whether it could be pressed.
class CancelAfterFirstPage : public QObject
{
public:
    explicit CancelAfterFirstPage(QWidget* frame)
        : m_frame(frame)
    {
    }
    bool cancelUsable = false;
    int pages = 0;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != m_frame || e->type() != ScannerMessageEventType())
            return false;
        ++pages;
        m_frame->removeEventFilter(this);
        QCoreApplication::sendEvent(m_frame, e);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QStringLiteral("scanProgressDialog") || !w->isVisible())
                continue;
            auto* cancel = w->findChild<QPushButton*>(QStringLiteral("cancelButton"));
            cancelUsable = cancel && cancel->isEnabled() && cancel->isEnabledTo(nullptr) && w->isEnabled();
            if (cancel)
                cancel->click();
        }
        return true;
    }

private:
    QWidget* m_frame;
};

class ScanFrameTest : public RequestsTest
{
protected:
    void SetUp() override
    {
        scantest::UseTestScanners(kBackendOptions);
        RequestsTest::SetUp();
        if (HasFatalFailure())
            return;
        makeAlbum();
        ASSERT_EQ(view().tree.SelectFolderByPath(m_albumDirs.first()), 0);
        scantest::UseTestDevice(SCAN_MODE_COLOUR);
        ScanSettings s = LoadScanSettings();
        s.source = QStringLiteral("Automatic Document Feeder");
        SaveScanSettings(s);
        frame().Scanner().m_scanClock = [] { return QDateTime(QDate(2005, 5, 3), QTime(14, 7, 30)); };
    }
    void TearDown() override
    {
        scantest::ForgetScanSettings();
        RequestsTest::TearDown();
    }
};

} // namespace

TEST_F(ScanFrameTest, AHotScanOfTheFeederIsImportedPageByPageBeforeTheImportRequest)
{
    MainFrameSettings& s = frame().Settings();
    s.KankyoScanNameBase.clear();
    s.KankyoScanNameDate = 1;
    s.KankyoScanNameTime = 2;
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(importDir() + QStringLiteral("/k.jpg")));
    ASSERT_TRUE(testsupport::WriteBytes(importDir() + QStringLiteral("/r.ini"),
        "[Command]\nImportObjCount=1\nImportItemTotal=1\n[ImportObj1]\nItemCount=1\nStackTitle=S\n"
        "ItemTitle1=k\nItemExt1=jpg\n"));
    MessageRecorder recorder;
    frame().Requests().m_bHotScanRequest = true;
    frame().Requests().m_saKEZImportQueue = QStringList{QStringLiteral("/Import r.ini")};
    g_bRequestBusy = 0;
    frame().ProcessExternalRequests();
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
    EXPECT_EQ(g_bRequestBusy, 0);
    EXPECT_EQ(frame().Scanner().m_nScanPageNo, 11);

    view().tree.SelectFolderByPath(m_albumDirs.first());
    QStringList expected;
    for (int n = 1; n <= 10; ++n)
        expected << QStringLiteral("2005年5月3日／午後2時7分の%1頁目").arg(n);
    expected.sort();
    EXPECT_EQ(withoutExtensions(titlesIn(QString())), expected);
    EXPECT_TRUE(QDir(g_UserDataDir + QStringLiteral("scanout")).isEmpty());
    // The scan was served first: its items have the lower numbers.
    qint32 lastScanned = 0;
    for (qint32 no = 1; no < 100; ++no) {
        ItemData item;
        item.ItemNo = no;
        MessageRecorder quiet;
        if (g_DesktopManager.m_db.GetItem(item) && item.Title.contains(QStringLiteral("頁目")))
            lastScanned = no;
    }
    EXPECT_EQ(titlesIn(QStringLiteral("KEZからのインポート")), QStringList{QStringLiteral("k.jpg")});
    ItemData imported;
    imported.ItemNo = lastScanned + 1;
    ASSERT_TRUE(g_DesktopManager.m_db.GetItem(imported));
    EXPECT_EQ(imported.Title, QStringLiteral("k"));
}

TEST_F(ScanFrameTest, AOnePageScanTakesTheTitleAlone)
{
    ScanSettings settings = LoadScanSettings();
    settings.source = QStringLiteral("Flatbed");
    SaveScanSettings(settings);
    MainFrameSettings& s = frame().Settings();
    s.KankyoScanNameBase = QStringLiteral("資料");
    s.KankyoScanNameDate = 0;
    s.KankyoScanNameTime = 0;
    MessageRecorder recorder;
    frame().Requests().m_bHotScanRequest = true;
    g_bRequestBusy = 0;
    frame().ProcessExternalRequests();
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
    EXPECT_EQ(withoutExtensions(titlesIn(QString())), QStringList{QStringLiteral("資料")});
}

TEST_F(ScanFrameTest, CancelAfterTheFirstPageImportsThatPage)
{
    MainFrameSettings& s = frame().Settings();
    s.KankyoScanNameBase = QStringLiteral("頁");
    s.KankyoScanNameDate = 0;
    s.KankyoScanNameTime = 0;
    MessageRecorder recorder;
    CancelAfterFirstPage canceller(&frame());
    frame().installEventFilter(&canceller);
    g_bRequestBusy = 0;
    frame().Scanner().ServeHotScan();
    EXPECT_EQ(canceller.pages, 1);
    // The frame held its own parts during the scan, not the scan's window.
    EXPECT_TRUE(canceller.cancelUsable);
    EXPECT_TRUE(frame().centralWidget()->isEnabled());
    // One page stored: it takes the title alone.
    EXPECT_EQ(withoutExtensions(titlesIn(QString())), QStringList{QStringLiteral("頁")});
}

TEST_F(ScanFrameTest, APageThatCannotBeStoredIsSaidAndLeavesNoGap)
{
    MessageRecorder recorder;
    frame().Scanner().PrepareScanOutput();
    const QString out = g_UserDataDir + QStringLiteral("scanout");
    // Height 0 and a block shorter than its rows are no pages.
    for (const QByteArray& bad : {makeDib(10, 0), makeDib(10, 10).left(200)}) {
        EXPECT_EQ(frame().Scanner().OnScannerPage(1, bad), 1);
        EXPECT_EQ(frame().Scanner().m_nScanPageNo, 1);
    }
    ASSERT_EQ(recorder.count(), 2u);
    EXPECT_EQ(recorder.lastCaption(), QStringLiteral("スキャン"));
    EXPECT_EQ(frame().Scanner().OnScannerPage(1, makeDib(10, 10)), 1);
    EXPECT_EQ(frame().Scanner().m_nScanPageNo, 2);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/1.bmp")));
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("1.bmp")});
    // Other events are no pages.
    EXPECT_EQ(frame().Scanner().OnScannerPage(5, makeDib(10, 10)), 1);
    EXPECT_EQ(frame().Scanner().m_nScanPageNo, 2);
}

TEST(ScanPageFile, ThePageFileIsTheHeaderAndPaddedRowsWrittenWhole)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("bmp"));
    const QString path = dir + QStringLiteral("/1.bmp");
    // A page whose rows are already padded is written as it is.
    const QByteArray plain = makeDib(5, 4);
    ASSERT_TRUE(CScanSession::SaveDIBAsBitmapFile(path, plain));
    QByteArray expected = scantest::BmpFileOfDib(plain);
    qToLittleEndian<quint32>(quint32(16 * 4), expected.data() + 14 + 20);
    EXPECT_EQ(testsupport::ReadBytes(path), expected);
    QImage read(path);
    EXPECT_EQ(read.size(), QSize(5, 4));

    // Rows longer than the padded length (told by the image size) are cut to it.
    const QByteArray wide = makeDib(5, 4, 20 * 4, 20);
    ASSERT_TRUE(CScanSession::SaveDIBAsBitmapFile(path, wide));
    const QByteArray file = testsupport::ReadBytes(path);
    ASSERT_EQ(file.size(), 14 + 40 + 16 * 4);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(file.mid(54 + y * 16, 15), wide.mid(40 + y * 20, 15)) << y;
    // An image size that would put rows past the block is not believed.
    const QByteArray lying = makeDib(5, 4, 1000000);
    ASSERT_TRUE(CScanSession::SaveDIBAsBitmapFile(path, lying));
    EXPECT_EQ(testsupport::ReadBytes(path).mid(54), lying.mid(40));

    // Nothing is left where a page cannot be written.
    EXPECT_FALSE(CScanSession::SaveDIBAsBitmapFile(dir + QStringLiteral("/none/2.bmp"), plain));
    EXPECT_FALSE(CScanSession::SaveDIBAsBitmapFile(dir + QStringLiteral("/3.bmp"), makeDib(5, 0)));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("1.bmp")});
}

TEST(ScanTitle, DateAndTimePartsFollowThePreferences)
{
    CMainFrame frame(nullptr);
    const struct {
        QString base;
        int date, time;
        QTime at;
        QString title;
    } cases[] = {
        {"", 1, 2, QTime(14, 7), "2005年5月3日／午後2時7分"},
        {"", 2, 1, QTime(12, 5), "5月3日／12時5分"},
        {"会議", 0, 2, QTime(12, 5), "会議／午後0時5分"},
        {"会議", 0, 2, QTime(9, 3), "会議／午前9時3分"},
        {"会議", 1, 0, QTime(9, 3), "会議／2005年5月3日"},
        {"会議", 0, 0, QTime(9, 3), "会議"},
        {"", 3, 3, QTime(9, 3), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.title));
        frame.Settings().KankyoScanNameBase = c.base;
        frame.Settings().KankyoScanNameDate = c.date;
        frame.Settings().KankyoScanNameTime = c.time;
        frame.Scanner().m_scanClock = [&c] { return QDateTime(QDate(2005, 5, 3), c.at); };
        EXPECT_EQ(frame.Scanner().MakeScanTitle(), c.title);
    }
}

// The folder is gone when the scan ends (its medium was taken out): the pages
// are kept and said to be, and the next scan into a folder imports them.
TEST_F(ScanFrameTest, PagesWithoutAFolderAreKeptForTheNextScan)
{
    MainFrameSettings& s = frame().Settings();
    s.KankyoScanNameBase = QStringLiteral("控え");
    s.KankyoScanNameDate = 0;
    s.KankyoScanNameTime = 0;
    MessageRecorder recorder;
    frame().Scanner().PrepareScanOutput();
    ASSERT_EQ(frame().Scanner().OnScannerPage(1, makeDib(10, 10)), 1);
    ASSERT_EQ(frame().Scanner().OnScannerPage(1, makeDib(12, 8)), 1);
    FolderData selected;
    g_DesktopManager.GetSelection(&selected, nullptr);
    g_DesktopManager.SetSelection(FolderData(), nullptr);
    ASSERT_TRUE(g_DesktopManager.GetSelectedFolderDir(false).isEmpty());
    frame().Scanner().ImportScannedPages();
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_TRUE(recorder.lastText().startsWith(QStringLiteral("取り込み先のフォルダが見つからないため")))
        << qPrintable(recorder.lastText());
    EXPECT_EQ(recorder.lastCaption(), QStringLiteral("スキャン"));
    EXPECT_TRUE(QFile::exists(g_UserDataDir + QStringLiteral("scankept/1.bmp")));
    EXPECT_TRUE(QFile::exists(g_UserDataDir + QStringLiteral("scankept/2.bmp")));

    // The next scan (one more page) into the folder brings all three in.
    view().tree.SelectFolderByPath(m_albumDirs.first());
    frame().Scanner().PrepareScanOutput();
    EXPECT_EQ(frame().Scanner().m_nScanPageNo, 3);
    ASSERT_EQ(frame().Scanner().OnScannerPage(1, makeDib(8, 8)), 1);
    recorder.clear();
    frame().Scanner().ImportScannedPages();
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
    EXPECT_EQ(withoutExtensions(titlesIn(QString())),
        (QStringList{
            QStringLiteral("控えの1頁目"), QStringLiteral("控えの2頁目"), QStringLiteral("控えの3頁目")}));
    EXPECT_TRUE(QDir(g_UserDataDir + QStringLiteral("scankept")).isEmpty());
}

// Pages that land in the shown folder are added to the shown list in page
// order (the view selects the last), without the folder being read again.
TEST_F(ScanFrameTest, ScannedPagesAreAddedToTheShownListWithoutAReload)
{
    MainFrameSettings& s = frame().Settings();
    s.KankyoScanNameBase = QStringLiteral("追加");
    s.KankyoScanNameDate = 0;
    s.KankyoScanNameTime = 0;
    MessageRecorder recorder;
    frame().Scanner().PrepareScanOutput();
    for (int w : {10, 12, 14})
        ASSERT_EQ(frame().Scanner().OnScannerPage(1, makeDib(w, 8)), 1);
    view().redisplayed.clear();
    frame().Scanner().ImportScannedPages();
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
    EXPECT_TRUE(view().redisplayed.isEmpty());
    ASSERT_EQ(view().added.size(), 3);
    QStringList titles;
    for (qint32 no : view().added) {
        ItemData item;
        item.ItemNo = no;
        ASSERT_TRUE(g_DesktopManager.m_db.GetItem(item));
        titles << item.Title;
    }
    EXPECT_EQ(titles,
        (QStringList{
            QStringLiteral("追加の1頁目"), QStringLiteral("追加の2頁目"), QStringLiteral("追加の3頁目")}));
}

// Another process asks for a hot scan over the instance channel: the frame's
// channel, its dispatcher and its scanner hand the request on, and the pages
// end as rows of the album's root folder with their files beside the album.
TEST_F(ScanFrameTest, AHotScanAskedForOverTheChannelEndsWithItsPagesInTheAlbum)
{
    MainFrameSettings& s = frame().Settings();
    s.KankyoScanNameBase = QStringLiteral("遠隔");
    s.KankyoScanNameDate = 0;
    s.KankyoScanNameTime = 0;
    MessageRecorder recorder;
    ASSERT_TRUE(frame().Requests().ListenForRequests());
    g_bRequestBusy = 0;

    std::atomic<bool> answered = false;
    bool sent = false;
    qint64 answer = 0;
    std::thread peer([&] {
        ipc::LocalChannelClient client(requests::Name(requests::kChannelName), 10000);
        sent = client.Send(requests::Name(requests::kHotScan), 0, 0, &answer);
        answered = true;
    });
    const bool peerDone = QTest::qWaitFor([&] { return answered.load(); }, 15000);
    peer.join();
    ASSERT_TRUE(peerDone);
    EXPECT_TRUE(sent);
    EXPECT_EQ(answer, 1);
    // The scan itself runs once the sender has its answer.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frame().Scanner().m_nScanPageNo == 11 && g_bRequestBusy == 0; }, 60000))
        << frame().Scanner().m_nScanPageNo;
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());

    // Read back from the album's own tables, not through the frame.
    CDaoRecordset rs(&g_DesktopManager.m_db);
    rs.Open(dbOpenSnapshot,
        QStringLiteral("SELECT i.Title, i.Ext FROM ItemMST i JOIN FolderMST f ON f.FolderNo = i.FolderNo "
                       "WHERE f.Desktop = 1 ORDER BY i.ItemNo"),
        {}, dbReadOnly);
    QStringList titles;
    QSize firstSize;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const QString title = rs.GetFieldValue(0).ToString();
        const QString ext = rs.GetFieldValue(1).ToString();
        titles << title;
        const QImage page(m_albumDirs.first() + u'/' + title + u'.' + ext);
        ASSERT_FALSE(page.isNull()) << qPrintable(title + u'.' + ext);
        // Every page of the feeder is the backend's same picture.
        if (firstSize.isEmpty())
            firstSize = page.size();
        EXPECT_EQ(page.size(), firstSize) << qPrintable(title);
    }
    QStringList expected;
    for (int n = 1; n <= 10; ++n)
        expected << QStringLiteral("遠隔の%1頁目").arg(n);
    EXPECT_EQ(titles, expected);
    EXPECT_GT(firstSize.width(), 1);
    EXPECT_GT(firstSize.height(), 1);
    EXPECT_TRUE(QDir(g_UserDataDir + QStringLiteral("scanout")).isEmpty());
}
