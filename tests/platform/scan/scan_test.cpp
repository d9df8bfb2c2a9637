// The scanning library on SANE's "test" backend: the conversion of frames into
// packed DIBs, hot scans in every colour mode, the feeder, the settings and
// scanner dialogs driven offscreen, cancel, a missing scanner, and the session
// calls. The backend reads its configuration once per process, so every test
// here shares one: two devices, 16-bit samples, colour in three passes.
#include "platform/scan/scanreader.h"
#include "support/scantestdevice.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace scantest;
using testsupport::MessageRecorder;

namespace {

// Grey at 16 bits and colour in three passes: the paths a simple device never takes.
const QByteArray kBackendOptions = "mode Gray\ndepth 16\nthree-pass true\n";

// Compared with the whole text of the box, line break included.
const QString kNoScanner
    = QStringLiteral("スキャナが見つかりません。\nスキャナの接続と電源を確認してください。");

// A whole BMP file around a delivered DIB, read back with Qt.
QImage ImageOfDib(const QByteArray& dib)
{
    // A packed DIB begins at its info header, so a BMP file header has to be put in front before
    // Qt can read it. Data that Qt refuses gives a null image, which callers check before reading
    // pixels.
    return QImage::fromData(scantest::BmpFileOfDib(dib), "BMP");
}

// Receives the scanner's page events.
class PageCollector : public QObject
{
public:
    // Filled in step with codes: entry i of both comes from the same event.
    std::vector<QByteArray> pages;
    std::vector<int> codes;
    // Set once any page arrives outside the application's thread, and never cleared by later
    // pages.
    bool offThread = false;
    // Runs inside the delivery of a page, while ScanAcquirePages has not yet returned; the cancel
    // test uses this to act in the middle of a scan.
    std::function<void()> onPage;

    bool event(QEvent* e) override
    {
        // Other events, such as timers or deferred deletion, keep their normal handling.
        if (e->type() != ScannerMessageEventType())
            return QObject::event(e);
        // The cast rests on the type check above, as the registered type is the one mark of a
        // scanner event.
        auto* page = static_cast<ScannerMessageEvent*>(e);
        codes.push_back(page->code());
        pages.push_back(page->dib());
        offThread |= QThread::currentThread() != qApp->thread();
        // Called after the page is stored, so the callback already finds it in pages.
        if (onPage)
            onPage();
        return true;
    }
};

// Gives each test the shared backend configuration, an idle session and a known scanner in grey
// mode, and drops the saved settings afterwards.
class ScanLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseTestScanners(kBackendOptions);
        // A session with a scan still running answers SCAN_BUSY, so this also catches a scan left
        // over from an earlier test. A failure here keeps the test body from running.
        ASSERT_EQ(ScanResetSession(-1), SCAN_OK);
        // Tests build on this start: the settings dialog expects device test:0 in grey, and the
        // source test expects grey to give way to the default mode.
        UseTestDevice(SCAN_MODE_GREY);
    }
    // Tests save devices and modes of their own, even a scanner that does not exist (test:7);
    // these must not reach the next test.
    void TearDown() override { ForgetScanSettings(); }
};

} // namespace

// Checks both the header, field by field, and the picture as an independent reader sees it.
// Reading back through Qt catches wrong row order, channel order and palette, which the header
// alone would not show.
TEST(ScanDib, FramesBecomeBottomUpDibsThatReadersAccept)
{
    // 3 x 2 pixels; row 0 on top. Each case gives the frames and the expected
    // colour of every pixel.
    const QRgb k = qRgb(0, 0, 0), w = qRgb(255, 255, 255);
    struct Case {
        const char* name;
        // The values of a frame are its kind, bits per sample, pixels per line, bytes per line,
        // number of lines (-1 when unknown) and data. Bytes per line may exceed what the pixels
        // need; the rest is padding.
        std::vector<ScanFrame> frames;
        int bitCount;
        QRgb expected[2][3];
    };
    auto grey16 = [] {
        // Six samples of two bytes make two lines of six bytes. The high byte of each sample
        // becomes the grey level: 0x1234 gives 0x12, 0x7FFF gives 127 and 0x0001 gives 0, so
        // nothing is rounded up.
        QByteArray d;
        for (quint16 v : {quint16(0x1234), quint16(0xFF00), quint16(0x0001), quint16(0x8000), quint16(0x7FFF),
                 quint16(0xFFFF)})
            d.append(reinterpret_cast<const char*>(&v), 2); // host byte order, as SANE gives it
        return d;
    };
    // Line art 0xA0 is 1010 0000, so its first three pixels are black, white, black. One-bit
    // colour 0x9C 0x00 reads 100 111 000: red, white, black. With unknown lines, 22 bytes at 10
    // per line give two lines and drop two bytes. Separate planes are placed by their kind and not
    // by arrival: the first blue, red and green bytes 3, 1 and 2 make the pixel (1, 2, 3).
    const std::vector<Case> cases = {
        // A set bit is black in a scanner's line art; the padding byte is not a pixel.
        {"grey 1 bit", {{SCAN_FRAME_GRAY, 1, 3, 2, 2, QByteArray("\xA0\x00\x40\x00", 4)}}, 1,
            {{k, w, k}, {w, k, w}}},
        {"grey 8 bit", {{SCAN_FRAME_GRAY, 8, 3, 3, 2, QByteArray("\x00\x80\xFF\x10\x20\x30", 6)}}, 8,
            {{qRgb(0, 0, 0), qRgb(128, 128, 128), w},
                {qRgb(16, 16, 16), qRgb(32, 32, 32), qRgb(48, 48, 48)}}},
        {"grey 16 bit", {{SCAN_FRAME_GRAY, 16, 3, 6, 2, grey16()}}, 8,
            {{qRgb(0x12, 0x12, 0x12), qRgb(255, 255, 255), k},
                {qRgb(128, 128, 128), qRgb(127, 127, 127), w}}},
        {"rgb 8 bit, lines unknown, trailing bytes",
            {{SCAN_FRAME_RGB, 8, 3, 10, -1,
                QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x00"
                           "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x00"
                           "\xAA\xBB", // an incomplete line is dropped
                    22)}},
            24,
            {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                {qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)}}},
        {"rgb 1 bit", {{SCAN_FRAME_RGB, 1, 3, 2, 2, QByteArray("\x9C\x00\x06\x00", 4)}}, 24,
            // bits: R G B per pixel, most significant first; a set bit is full
            {{qRgb(255, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0)},
                {qRgb(0, 0, 0), qRgb(0, 0, 255), qRgb(255, 0, 0)}}},
        {"three planes in blue, red, green order",
            {{SCAN_FRAME_BLUE, 8, 3, 3, 2, QByteArray("\x03\x06\x09\x0C\x0F\x12", 6)},
                {SCAN_FRAME_RED, 8, 3, 3, 2, QByteArray("\x01\x04\x07\x0A\x0D\x10", 6)},
                {SCAN_FRAME_GREEN, 8, 3, 3, 2, QByteArray("\x02\x05\x08\x0B\x0E\x11", 6)}},
            24,
            {{qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)},
                {qRgb(10, 11, 12), qRgb(13, 14, 15), qRgb(16, 17, 18)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const QByteArray dib = MakePackedDib(c.frames, 300, &error);
        ASSERT_FALSE(dib.isEmpty()) << qPrintable(error);
        DibInfo info;
        ASSERT_TRUE(ReadDibInfo(dib, &info));
        EXPECT_EQ(info.width, 3);
        EXPECT_EQ(info.height, 2);
        EXPECT_EQ(info.bitCount, c.bitCount);
        // DIB rows are padded to four bytes: three pixels at 24 bits need 9 bytes and take 12,
        // while at 8 bits or 1 bit they take 4.
        EXPECT_EQ(info.rowBytes % 4, 0);
        // The pixel offset covers the header and any palette, so header, palette and two rows must
        // fill the block exactly.
        EXPECT_EQ(dib.size(), info.pixelOffset + info.rowBytes * 2);
        // Fields are read by their byte offsets in the info header, independently of ReadDibInfo.
        const uchar* h = reinterpret_cast<const uchar*>(dib.constData());
        EXPECT_EQ(qFromLittleEndian<quint32>(h + 20), quint32(info.rowBytes * 2)); // image size
        // 300 / 0.0254 is 11811.02, and the field holds a whole number.
        EXPECT_EQ(qFromLittleEndian<quint32>(h + 24), 11811u); // 300 dpi in pixels per metre
        const QImage image = ImageOfDib(dib);
        ASSERT_FALSE(image.isNull());
        // Qt turns the bottom-up rows round, so y = 0 is the top line here as in the expected
        // table. The alpha bits are forced on because qRgb sets them and the comparison is about
        // colour.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(image.pixel(x, y) | 0xFF000000u, c.expected[y][x]) << "pixel " << x << "," << y;
    }
}

// Each case breaks one rule of a page: a known depth, enough bytes per line, at least one whole
// line, one plane of each colour in equal width, and a limit on size.
TEST(ScanDib, FramesThatMakeNoPageAreRefused)
{
    const QByteArray six(6, '\x10');
    // Three RGB pixels at 8 bits need 9 bytes, so a 6-byte line is too short; six bytes of data do
    // not fill one 8-byte line. In the last case 32768 pixels of three bits fill 12288 bytes,
    // which grow to 98304 per row; 10923 rows make 1073774592 bytes, just above the 1073741824 of
    // 1 GiB.
    const std::vector<std::pair<const char*, std::vector<ScanFrame>>> cases = {
        {"no frame", {}},
        {"depth 4", {{SCAN_FRAME_GRAY, 4, 3, 2, 2, six}}},
        {"line shorter than its pixels", {{SCAN_FRAME_RGB, 8, 3, 6, 1, six}}},
        {"no complete line", {{SCAN_FRAME_GRAY, 8, 3, 8, 1, six}}},
        {"one colour plane alone", {{SCAN_FRAME_RED, 8, 3, 3, 2, six}}},
        {"two planes", {{SCAN_FRAME_RED, 8, 3, 3, 2, six}, {SCAN_FRAME_GREEN, 8, 3, 3, 2, six}}},
        {"a plane twice",
            {{SCAN_FRAME_RED, 8, 3, 3, 2, six}, {SCAN_FRAME_RED, 8, 3, 3, 2, six},
                {SCAN_FRAME_BLUE, 8, 3, 3, 2, six}}},
        {"planes of different widths",
            {{SCAN_FRAME_RED, 8, 3, 3, 2, six}, {SCAN_FRAME_GREEN, 8, 2, 3, 2, six},
                {SCAN_FRAME_BLUE, 8, 3, 3, 2, six}}},
        // One-bit colour grows eightfold: 128 MiB of samples would make more than 1 GiB.
        {"too large", {{SCAN_FRAME_RGB, 1, 1 << 15, 12288, -1, QByteArray(12288 * 10923, '\0')}}},
    };
    for (const auto& [name, frames] : cases) {
        SCOPED_TRACE(name);
        QString error;
        // A refusal has two signs that callers depend on: an empty result and a reason.
        EXPECT_TRUE(MakePackedDib(frames, 100, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
    // A truncated header is no DIB.
    const QByteArray dib = MakePackedDib({{SCAN_FRAME_GRAY, 8, 3, 3, 2, six}}, 100);
    // With a null second argument the call just checks the data.
    EXPECT_TRUE(ReadDibInfo(dib, nullptr));
    // One missing byte of pixels is enough to refuse it, so a reader of an accepted DIB cannot run
    // past the end of the rows.
    EXPECT_FALSE(ReadDibInfo(dib.left(dib.size() - 1), nullptr));
    // The info header takes 40 bytes, so 39 cannot hold one.
    EXPECT_FALSE(ReadDibInfo(dib.left(39), nullptr));
}

// Sender and receiver agree on an event number through a name alone. That works as long as a name
// keeps its first number and two names do not share one.
TEST(ScanEvents, OneEventTypePerName)
{
    const int type = ScannerMessageEventType();
    // Qt keeps the numbers below QEvent::User for its own events.
    EXPECT_GE(type, int(QEvent::User));
    EXPECT_EQ(RegisteredEventType(QStringLiteral("SENDCOMTWAINDRVMESSAGE")), type);
    // Asking again must not register a new number, or events sent earlier would no longer be
    // recognised.
    EXPECT_EQ(ScannerMessageEventType(), type);
    const int other = RegisteredEventType(QStringLiteral("SomethingElse"));
    EXPECT_NE(other, type);
    EXPECT_EQ(RegisteredEventType(QStringLiteral("SomethingElse")), other);
}

// A hot request shows no settings dialog and scans with the saved settings. The pages have arrived
// by the time the call returns, so the checks need no waiting.
TEST_F(ScanLibraryTest, HotScanDeliversOnePagePerModeOnTheInterfaceThread)
{
    struct Case {
        int mode;
        int bitCount;
        bool colour;
    };
    // At 100 dpi the test device's 40 x 30 mm area is 157 x 118 pixels; colour
    // comes in three 16-bit passes, grey in 16 bits, line art in one bit.
    for (const Case& c : {Case{SCAN_MODE_COLOUR, 24, true}, Case{SCAN_MODE_GREY, 8, false},
             Case{SCAN_MODE_LINEART, 1, false}}) {
        SCOPED_TRACE(c.mode);
        // Loaded, changed and saved, so that device and resolution stay as the fixture set them
        // and the mode alone differs.
        ScanSettings s = LoadScanSettings();
        s.mode = c.mode;
        SaveScanSettings(s);
        if (c.mode == SCAN_MODE_GREY) {
            ASSERT_EQ(ScanSetupTransfer(1, 3, 1, 1), SCAN_OK); // reads of 1 KiB give the same page
        }
        MessageRecorder recorder;
        PageCollector receiver;
        // The width follows from 40 / 25.4 * 100 = 157.5 and the height from 30 / 25.4 * 100 =
        // 118.1, both with the fraction dropped.
        EXPECT_EQ(ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL), SCAN_OK);
        EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
        // Asserted because the checks below read the first page.
        ASSERT_EQ(receiver.pages.size(), 1u);
        EXPECT_EQ(receiver.codes, std::vector<int>{SCAN_EVENT_PAGE});
        EXPECT_FALSE(receiver.offThread);
        DibInfo info;
        ASSERT_TRUE(ReadDibInfo(receiver.pages[0], &info));
        EXPECT_EQ(info.width, 157);
        EXPECT_EQ(info.height, 118);
        EXPECT_EQ(info.bitCount, c.bitCount);
        const QImage image = ImageOfDib(receiver.pages[0]);
        ASSERT_FALSE(image.isNull());
        // True when some sampled pixel has unequal channels. This tells real colour from grey
        // stored in 24 bits; every third pixel in each direction is enough for it.
        bool coloured = false;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) {
                const QRgb p = image.pixel(x, y);
                coloured |= qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
            }
        EXPECT_EQ(coloured, c.colour);
        ScanResetSession(-1);
    }
}

// The source chosen in the settings and the caller's permission are separate: the same feeder
// setting yields ten pages or one, depending on the flag passed.
TEST_F(ScanLibraryTest, FeederGivesEveryPageUnlessOnlyOneIsAllowed)
{
    ScanSettings s = LoadScanSettings();
    s.source = QStringLiteral("Automatic Document Feeder");
    SaveScanSettings(s);
    PageCollector all;
    EXPECT_EQ(ScanAcquirePages(&all, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL), SCAN_OK);
    EXPECT_EQ(all.pages.size(), 10u); // the test feeder holds ten sheets
    // The backend draws the same picture on each sheet, so bytes lost or carried over between
    // pages would show as a difference.
    for (const QByteArray& page : all.pages)
        EXPECT_EQ(page, all.pages.front());

    PageCollector one;
    // Without the feeder flag the scan still takes a page from the feeder but ends after the
    // first.
    EXPECT_EQ(
        ScanAcquirePages(&one, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL & ~SCAN_ALLOW_FEEDER), SCAN_OK);
    EXPECT_EQ(one.pages.size(), 1u);
}

// The dialog blocks ScanAcquirePages, so the actions on it are registered beforehand and run while
// it is open. The lambdas collect what they see in locals, which are checked after the call has
// returned.
TEST_F(ScanLibraryTest, SettingsDialogChoosesDeviceModeAndResolution)
{
    MessageRecorder recorder;
    PageCollector receiver;
    QStringList modes, resolutions, devices;
    bool sourceShown = false;
    WhenDialogShows(
        [&](QDialog* dialog) {
            auto* device = dialog->findChild<QComboBox*>(QStringLiteral("deviceCombo"));
            auto* mode = dialog->findChild<QComboBox*>(QStringLiteral("modeCombo"));
            auto* resolution = dialog->findChild<QComboBox*>(QStringLiteral("resolutionCombo"));
            for (int i = 0; i < device->count(); ++i)
                devices << device->itemData(i).toString();
            EXPECT_EQ(device->currentData().toString(), QStringLiteral("test:0")); // the current scanner
            EXPECT_EQ(mode->currentText(), QStringLiteral("グレースケール")); // its last mode
            // Done before the lists are read, because modes and resolutions belong to the chosen
            // device; what is collected below is what test:1 offers.
            device->setCurrentIndex(device->findData(QStringLiteral("test:1")));
            for (int i = 0; i < mode->count(); ++i)
                modes << mode->itemText(i);
            for (int i = 0; i < resolution->count(); ++i)
                resolutions << resolution->itemText(i);
            // Asks whether the field would show along with its dialog, which does not depend on
            // the state of the window itself.
            sourceShown = dialog->findChild<QComboBox*>(QStringLiteral("sourceCombo"))->isVisibleTo(dialog);
            // Entries are found by their stored value and not by their text, so the choice does
            // not depend on the wording.
            mode->setCurrentIndex(mode->findData(SCAN_MODE_LINEART));
            resolution->setCurrentIndex(resolution->findData(75));
        },
        true);
    // The true given above accepts the dialog, after which the scan runs with the chosen values
    // and not with those saved before.
    EXPECT_EQ(ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_DIALOG, SCAN_ALLOW_ALL), SCAN_OK);
    EXPECT_EQ(devices, (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1")}));
    EXPECT_EQ(modes,
        (QStringList{QStringLiteral("カラー"), QStringLiteral("グレースケール"), QStringLiteral("白黒")}));
    EXPECT_EQ(resolutions.first(), QStringLiteral("75 dpi"));
    EXPECT_EQ(resolutions.last(), QStringLiteral("1200 dpi"));
    EXPECT_TRUE(sourceShown);
    EXPECT_EQ(recorder.count(), 0u);
    ASSERT_EQ(receiver.pages.size(), 1u);
    DibInfo info;
    ASSERT_TRUE(ReadDibInfo(receiver.pages[0], &info));
    EXPECT_EQ(info.bitCount, 1);
    // 40 / 25.4 * 75 is 118.1 and 30 / 25.4 * 75 is 88.6; the fractions are dropped as at 100 dpi.
    EXPECT_EQ(info.width, 118); // 40 mm at 75 dpi
    EXPECT_EQ(info.height, 88);
    // The choice becomes the current scanner with its last settings.
    const ScanSettings saved = LoadScanSettings();
    EXPECT_EQ(saved.device, QStringLiteral("test:1"));
    EXPECT_EQ(saved.mode, SCAN_MODE_LINEART);
    EXPECT_EQ(saved.resolution, 75);

    // Modes the caller does not allow are not offered; a cancelled dialog scans
    // nothing and says nothing.
    QStringList offered;
    // The final false cancels the dialog. The saved mode is line art by now, which this caller
    // does not allow, so the list must follow the permission and not the saved mode.
    WhenDialogShows(
        [&](QDialog* dialog) {
            auto* mode = dialog->findChild<QComboBox*>(QStringLiteral("modeCombo"));
            for (int i = 0; i < mode->count(); ++i)
                offered << mode->itemText(i);
        },
        false);
    PageCollector none;
    EXPECT_EQ(ScanAcquirePages(&none, nullptr, SCAN_REQUEST_DIALOG, SCAN_ALLOW_GREY), SCAN_CANCELLED);
    EXPECT_EQ(offered, QStringList{QStringLiteral("グレースケール")});
    EXPECT_TRUE(none.pages.empty());
    EXPECT_EQ(recorder.count(), 0u);
    // The cancelled dialog showed grey alone, yet the saved mode must still be line art.
    EXPECT_EQ(LoadScanSettings().mode, SCAN_MODE_LINEART);
}

// The configuration has two devices, test:0 and test:1, so the saved name test:7 finds none. The
// call must not fall back on another scanner but report the failure, both as a result and in one
// box.
TEST_F(ScanLibraryTest, MissingScannerFailsWithAMessage)
{
    ScanSettings s = LoadScanSettings();
    s.device = QStringLiteral("test:7");
    SaveScanSettings(s);
    MessageRecorder recorder;
    PageCollector receiver;
    EXPECT_EQ(ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL), SCAN_NO_DEVICE);
    EXPECT_TRUE(receiver.pages.empty());
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.lastText(), kNoScanner);
    EXPECT_EQ(recorder.lastCaption(), QStringLiteral("スキャン"));
}

// The feeder's ten sheets give the scan something left to stop: the callback cancels during the
// first page, and the remaining nine must not arrive.
TEST_F(ScanLibraryTest, CancelStopsTheScanAfterThePageInHand)
{
    ScanSettings s = LoadScanSettings();
    s.source = QStringLiteral("Automatic Document Feeder");
    SaveScanSettings(s);
    MessageRecorder recorder;
    PageCollector receiver;
    int busyReset = 0, busyScan = 0;
    // The callback runs within the outer ScanAcquirePages, so both calls here re-enter the
    // library. Their results are kept and checked after the scan has ended.
    receiver.onPage = [&] {
        // A scan is running: the session cannot be reset nor a second scan begun.
        busyReset = ScanResetSession(-1);
        // Passes the same receiver on purpose: a second scan that was wrongly begun would add
        // pages to it and break the count below.
        busyScan = ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL);
        QDialog* progress = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("scanProgressDialog") && w->isVisible())
                progress = qobject_cast<QDialog*>(w);
        // An assertion in a lambda leaves the lambda alone. Without the click the scan would go on
        // to ten pages, and the checks after it would fail as well.
        ASSERT_NE(progress, nullptr);
        progress->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    };
    EXPECT_EQ(ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL), SCAN_CANCELLED);
    // The page being delivered when the button was clicked is kept.
    EXPECT_EQ(receiver.pages.size(), 1u);
    EXPECT_EQ(busyReset, SCAN_BUSY);
    EXPECT_EQ(busyScan, SCAN_BUSY);
    EXPECT_EQ(recorder.count(), 0u);
    // The progress window is gone and the next scan runs.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == QStringLiteral("scanProgressDialog") && w->isVisible());
    // Left in place, the callback would cancel the next scan too.
    receiver.onPage = nullptr;
    receiver.pages.clear();
    EXPECT_EQ(ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL), SCAN_OK);
    // All ten sheets come again, so the cancelled scan left neither the feeder nor the session
    // half used.
    EXPECT_EQ(receiver.pages.size(), 10u);
}

// The pages are read by a program of their own. A reader that stops answering
// after a cancel is ended, and the program's next scan runs.
TEST_F(ScanLibraryTest, AReaderThatDoesNotStopIsEndedWhenTheUserCancels)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("reader"));
    // The shell writes its own process number here, and exec keeps that number for the sleep that
    // replaces it. The file thus names the process that has to be gone at the end, and its
    // existence shows that the reader has got past the settings.
    const QString pidFile = dir + QStringLiteral("/pid");
    // The reader answers on file descriptor 3 with records of nine bytes: a letter for the kind,
    // four bytes, and a four-byte length with the lowest byte first. The script sends an O and an
    // A record, both of length zero, and then falls silent.
    const QString reader = dir + QStringLiteral("/stuck-reader");
    // Opens and takes the settings, then neither reads its input nor ends.
    ASSERT_TRUE(testsupport::WriteBytes(reader,
        QStringLiteral("#!/bin/sh\nprintf 'O\\000\\000\\000\\000\\000\\000\\000\\000"
                       "A\\000\\000\\000\\000\\000\\000\\000\\000' >&3\n"
                       "echo $$ > '%1'\nexec sleep 600\n")
            .arg(pidFile)
            .toUtf8()));
    // The script is started as a program, so it needs the execute permission.
    ASSERT_TRUE(QFile::setPermissions(reader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Replaces the reader for the whole process until it is set back, so it has to be undone
    // before any assertion that could leave the test.
    scan_detail::SetScanReaderProgram(reader);

    MessageRecorder recorder;
    PageCollector receiver;
    bool clicked = false;
    // Polls, because the progress window appears while ScanAcquirePages holds this thread in its
    // event loop. It is a std::function so that the lambda can name itself and set the next timer.
    // Waiting for the pid file makes the cancel fall when the reader is already stuck, not while
    // it starts.
    std::function<void()> clickCancel = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("scanProgressDialog") && w->isVisible()
                && QFile::exists(pidFile)) {
                w->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
                clicked = true;
                // No further timer is set after the click.
                return;
            }
        QTimer::singleShot(20, clickCancel);
    };
    // Started before the blocking call; nothing could start it afterwards.
    QTimer::singleShot(20, clickCancel);
    const int result = ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL);
    // The empty name brings back the usual reader, which the last scan of this test needs.
    scan_detail::SetScanReaderProgram(QString());
    EXPECT_TRUE(clicked);
    EXPECT_EQ(result, SCAN_CANCELLED);
    EXPECT_TRUE(receiver.pages.empty());
    EXPECT_EQ(recorder.count(), 0u);
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    // The shell's echo adds a line end, hence the trimming. Text that is no number gives 0, which
    // the next assertion stops before it is used as a process number.
    const int readerPid = pid.readAll().trimmed().toInt();
    ASSERT_GT(readerPid, 0);
    // Linux keeps this folder for an ended process until its parent has waited for it, so the
    // check covers both ending the reader and collecting it.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(readerPid))) << "the reader still runs";

    EXPECT_EQ(ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL), SCAN_OK);
    // The cancelled scan delivered nothing to this receiver, so the one page comes from the second
    // scan.
    EXPECT_EQ(receiver.pages.size(), 1u);
}

// Whatever the reader does wrong, the user gets one message and no page.
TEST_F(ScanLibraryTest, AReaderThatFailsGivesOneMessageAndNoPage)
{
    // Shared by all cases in which the reader starts but breaks the exchange: the user is not told
    // how it went wrong.
    const QString comms
        = QStringLiteral("スキャンできませんでした。\nスキャナとの通信でエラーが発生しました。");
    // The two records a working reader sends first. Cases that begin with them fail later, at the
    // page itself or at the end of the scan.
    const QString openAndApply = QStringLiteral(
        "printf 'O\\000\\000\\000\\000\\000\\000\\000\\000A\\000\\000\\000\\000\\000\\000\\000\\000' >&3\n");
    struct Case {
        const char* name;
        QString script; // empty: no such program
        QString message;
        int result;
    };
    // In a P record the last four bytes give the length of the page, lowest byte first: 000 000
    // 000 200 in octal is 0x80000000, or 2 GiB, and 005 000 000 000 is five, the length of hello.
    // That script then sleeps, so its failure must come from the content and not from the reader's
    // end. An exit status of 0 does not count as success when no record came.
    const std::vector<Case> cases = {
        {"missing", QString(), QStringLiteral("「reader」を起動できないため、スキャンすることができません。"),
            SCAN_DEVICE_ERROR},
        {"ends at once", QStringLiteral("exit 0\n"), comms, SCAN_DEVICE_ERROR},
        {"a record of unknown kind",
            QStringLiteral("printf 'Z\\000\\000\\000\\000\\000\\000\\000\\000' >&3\n"), comms,
            SCAN_DEVICE_ERROR},
        // A page of 2 GiB claimed, nothing sent.
        {"a page longer than any",
            openAndApply + QStringLiteral("printf 'P\\000\\000\\000\\000\\000\\000\\000\\200' >&3\n"), comms,
            SCAN_DEVICE_ERROR},
        // Five bytes that are no bitmap.
        {"a page that is no bitmap",
            openAndApply
                + QStringLiteral("printf 'P\\000\\000\\000\\000\\005\\000\\000\\000hello' >&3\nsleep 600\n"),
            comms, SCAN_DEVICE_ERROR},
        // The reader ends with neither a page nor the end of the scan.
        {"cut after the settings", openAndApply, comms, SCAN_DEVICE_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = testsupport::MakeTempDir(QStringLiteral("reader"));
        const QString reader = dir + QStringLiteral("/reader");
        // For the case without a script no file is written, so the path leads nowhere and the
        // start itself fails. The message quotes the file name, which is why the file is called
        // reader.
        if (!c.script.isEmpty()) {
            ASSERT_TRUE(testsupport::WriteBytes(reader, "#!/bin/sh\n" + c.script.toUtf8()));
            ASSERT_TRUE(
                QFile::setPermissions(reader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        scan_detail::SetScanReaderProgram(reader);
        MessageRecorder recorder;
        PageCollector receiver;
        const int result = ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL);
        // Set back before the checks, since the assertion on the message count may leave the test.
        scan_detail::SetScanReaderProgram(QString());
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(receiver.pages.empty());
        // Asserted first so that the text and caption below belong to one single box.
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.lastText(), c.message);
        EXPECT_EQ(recorder.lastCaption(), QStringLiteral("スキャン"));
    }
}

// A device that fails needs a configuration of its own, hence a process of its own.
TEST(ScanDeviceError, JammedDeviceFailsWithItsMessage)
{
    // This style starts the test program anew for the child instead of merely forking, so the
    // child's backend has not yet read any configuration.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations in the child would not reach this process, so all conditions are folded
    // into the exit code: 0 when they hold, 1 otherwise. The line on stderr shows the values when
    // the test fails. _Exit ends the child at once, without running destructors or exit handlers.
    EXPECT_EXIT(
        {
            UseTestScanners(kBackendOptions + "read-status-code \"SANE_STATUS_JAMMED\"\n");
            ScanSettings s;
            s.device = QStringLiteral("test:0");
            SaveScanSettings(s);
            MessageRecorder recorder;
            PageCollector receiver;
            const int result = ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL);
            const bool expected = result == SCAN_DEVICE_ERROR && receiver.pages.empty()
                && recorder.count() == 1
                && recorder.lastText() == QStringLiteral("スキャンできませんでした。\n原稿が詰まりました。")
                && recorder.lastCaption() == QStringLiteral("スキャン");
            std::fprintf(stderr, "result %d, %d pages, message: %s\n", result, int(receiver.pages.size()),
                qPrintable(recorder.lastText()));
            std::_Exit(expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Covers an accepted choice, a cancelled one and a call without output places, in this order: the
// cancelled one is checked against the scanner saved by the first.
TEST_F(ScanLibraryTest, SourceSelectionMakesTheCurrentScanner)
{
    // The starting value -5 is neither a count nor an index the call reports, so a place that was
    // not written would show.
    qint32 count = -5, index = -5;
    char vendor[kScanTextBytes], model[kScanTextBytes];
    WhenDialogShows(
        [](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("deviceList"));
            EXPECT_EQ(list->count(), 2);
            EXPECT_EQ(list->currentRow(), 0); // the current scanner
            // Row 1 is test:1, which moves the choice away from the current scanner and makes a
            // change visible.
            list->setCurrentRow(1);
        },
        true);
    EXPECT_EQ(ScanSelectSource(&count, vendor, model, &index), SCAN_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(vendor, "Noname");
    EXPECT_STREQ(model, "frontend-tester");
    const ScanSettings chosen = LoadScanSettings();
    EXPECT_EQ(chosen.device, QStringLiteral("test:1"));
    // The fixture had saved grey for test:0, so colour here shows that the mode was not carried
    // over to the other device.
    EXPECT_EQ(chosen.mode, SCAN_MODE_COLOUR); // another scanner starts from the defaults

    // Selects the other row and then cancels, so a choice saved too early would show below.
    WhenDialogShows([](QDialog* dialog) { dialog->findChild<QListWidget*>()->setCurrentRow(0); }, false);
    EXPECT_EQ(ScanSelectSource(&count, vendor, model, &index), SCAN_CANCELLED);
    // Cancelling still writes the output places: the index becomes -1 and the vendor an empty
    // text, so values of the earlier call do not remain.
    EXPECT_EQ(index, -1);
    EXPECT_STREQ(vendor, "");
    EXPECT_EQ(LoadScanSettings().device, QStringLiteral("test:1"));
    // Null places are allowed.
    WhenDialogShows([](QDialog*) {}, true);
    EXPECT_EQ(ScanSelectSource(nullptr, nullptr, nullptr, nullptr), SCAN_OK);
}

// Wrong values must be refused as bad arguments before anything is scanned or shown.
TEST_F(ScanLibraryTest, SessionCallsCheckTheirValues)
{
    // The third value is a size in KiB. These calls and the loop below fix its range at 1 to 4096,
    // both ends included (the hot scan test uses 1).
    EXPECT_EQ(ScanSetupTransfer(1, 3, 0x40, 1), SCAN_OK);
    EXPECT_EQ(ScanSetupTransfer(1, 3, 4096, 1), SCAN_OK);
    // Each set differs in one value from the accepted 1, 3, 64, 1, so a refusal points to that
    // value. 0 and 4097 lie just outside the range of the third.
    for (const auto& v : {std::array{2, 3, 64, 1}, std::array{1, 4, 64, 1}, std::array{1, 3, 0, 1},
             std::array{1, 3, 4097, 1}, std::array{1, 3, 64, 2}})
        EXPECT_EQ(ScanSetupTransfer(v[0], v[1], v[2], v[3]), SCAN_BAD_ARGUMENT);
    EXPECT_EQ(ScanResetSession(-1), SCAN_OK);
    EXPECT_EQ(ScanResetSession(0), SCAN_BAD_ARGUMENT);

    PageCollector receiver;
    EXPECT_EQ(ScanAcquirePages(nullptr, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_ALL), SCAN_BAD_ARGUMENT);
    EXPECT_EQ(ScanAcquirePages(&receiver, nullptr, -2, SCAN_ALLOW_ALL), SCAN_BAD_ARGUMENT);
    // The feeder flag adds to a mode and does not replace one: without an allowed colour mode
    // there is nothing to scan in.
    EXPECT_EQ(ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_HOT, SCAN_ALLOW_FEEDER), SCAN_BAD_ARGUMENT);
    // Grey alone is an accepted permission, so the refusal comes from the extra bit 0x10. Bits
    // without a meaning are not silently ignored.
    EXPECT_EQ(
        ScanAcquirePages(&receiver, nullptr, SCAN_REQUEST_HOT, 0x10 | SCAN_ALLOW_GREY), SCAN_BAD_ARGUMENT);
    // None of the refused calls may have reached the scanner and delivered a page.
    EXPECT_TRUE(receiver.pages.empty());
}
