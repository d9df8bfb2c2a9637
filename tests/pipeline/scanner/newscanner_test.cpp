// The scanner wrapper end to end on SANE's "test" backend: a hot scan whose pages
// the receiving window stores as bitmap files, which are then imported as scanned
// pages and turned by the scan-rotation preferences; the dialog scan, the scanner
// choice, the reset, and the failures that give 0.
#include "pipeline/import/importfile.h"
#include "pipeline/scanner/newscanner.h"
#include "platform/imaging/leadex.h"
#include "store/records/records.h"
#include "support/currentalbumtest.h"
#include "support/scantestdevice.h"
#include "support/testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtEndian>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace scantest;
using testsupport::MessageRecorder;

namespace {

// One colour device with a feeder, 8-bit samples in one pass.
const QByteArray kBackendOptions = "mode Color\ndepth 8\nthree-pass false\n";

// Stands for the main frame: disables itself when a page arrives and stores each
// page as the numbered bitmap file "<n>.bmp" (file header + the delivered DIB).
class PageFileWriter : public QWidget
{
public:
    explicit PageFileWriter(QString dir)
        : m_dir(std::move(dir))
    {
    }
    int pages = 0;
    bool wasEnabled = true;

    bool event(QEvent* e) override
    {
        if (e->type() != ScannerMessageEventType())
            return QWidget::event(e);
        auto* message = static_cast<ScannerMessageEvent*>(e);
        if (message->code() != SCAN_EVENT_PAGE)
            return true;
        wasEnabled = isEnabled();
        setEnabled(false);
        DibInfo info;
        EXPECT_TRUE(ReadDibInfo(message->dib(), &info));
        EXPECT_TRUE(testsupport::WriteBytes(
            m_dir + QStringLiteral("/%1.bmp").arg(++pages), BmpFileOfDib(message->dib())));
        return true;
    }

private:
    QString m_dir;
};

class NewScannerTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        UseTestScanners(kBackendOptions);
        CurrentAlbumTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pages = testsupport::MakeTempDir(QStringLiteral("scanout"));
        UseTestDevice(SCAN_MODE_COLOUR);
    }
    void TearDown() override
    {
        ForgetScanSettings();
        CurrentAlbumTest::TearDown();
    }

    QString m_pages;
};

} // namespace

TEST_F(NewScannerTest, HotScanPagesAreImportedAndTurned)
{
    ScanSettings s = LoadScanSettings();
    s.source = QStringLiteral("Automatic Document Feeder");
    SaveScanSettings(s);
    MessageRecorder recorder;
    PageFileWriter frame(m_pages);
    CNewScanner scanner;
    EXPECT_STREQ(CNewScanner::kClassName, "CNewScanner");
    ASSERT_EQ(scanner.ScanAcquireHot(&frame, nullptr, 0), 1);
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
    EXPECT_EQ(frame.pages, 10);
    // The frame disabled itself at every page; the scan leaves it usable.
    EXPECT_TRUE(frame.isEnabled());

    // 40 x 30 mm at 100 dpi; each case imports page 1 anew.
    struct Case {
        int spin;
        int spinR;
        int width;
        int height;
    };
    int done = 0;
    for (const Case& c :
        {Case{0, 0, 157, 118}, Case{1, 0, 118, 157}, Case{1, 1, 118, 157}, Case{1, 2, 157, 118}}) {
        SCOPED_TRACE(testing::Message() << "spin " << c.spin << " direction " << c.spinR);
        MainFrame().Settings().KankyoScanSpin = c.spin;
        MainFrame().Settings().KankyoScanSpinR = c.spinR;
        QString source = m_pages + QStringLiteral("/1.bmp");
        QString folderPath = m_albumDir + u'/';
        const QString name = QStringLiteral("scan%1.bmp").arg(done);
        FolderData folder = m_root;
        ItemData item;
        ThumbData thumb;
        bool created = false;
        ASSERT_EQ(ImportFile(&db(), nullptr, &item, &thumb, source, folderPath, &name, nullptr, true, nullptr,
                      &folder, &created, &m_root, true, false),
            IMPORT_DONE)
            << qPrintable(recorder.lastText());
        ++done;
        const QString stored = folderPath + item.Title + u'.' + item.Ext;
        ASSERT_TRUE(QFile::exists(stored)) << qPrintable(stored);
        CLeadEx reader;
        ASSERT_EQ(reader.Info().ReadFileInfo(stored, 0, 0), 0);
        EXPECT_EQ(int(reader.Info().InfoWidth()), c.width);
        EXPECT_EQ(int(reader.Info().InfoHeight()), c.height);
    }
    int count = 0;
    EXPECT_TRUE(db().CountFolderItems(m_root.FolderNo, count));
    EXPECT_EQ(count, done);
}

TEST_F(NewScannerTest, DialogScanQueryAndReset)
{
    MessageRecorder recorder;
    PageFileWriter frame(m_pages);
    QWidget pane;
    CNewScanner scanner;

    // Dialog accepted with grey: one grey page (single sheet from the flatbed).
    WhenDialogShows(
        [](QDialog* d) {
            auto* mode = d->findChild<QComboBox*>(QStringLiteral("modeCombo"));
            mode->setCurrentIndex(mode->findData(SCAN_MODE_GREY));
        },
        true);
    EXPECT_EQ(scanner.ScanAcquire(&frame, &pane, 0), 1);
    ASSERT_EQ(frame.pages, 1);
    const QByteArray file = testsupport::ReadBytes(m_pages + QStringLiteral("/1.bmp"));
    DibInfo info;
    ASSERT_TRUE(ReadDibInfo(file.mid(14), &info));
    EXPECT_EQ(info.bitCount, 8);

    // Dialog cancelled: 0, nothing delivered, nothing said.
    WhenDialogShows([](QDialog*) {}, false);
    EXPECT_EQ(scanner.ScanAcquire(&frame, &pane, 0), 0);
    EXPECT_EQ(frame.pages, 1);
    EXPECT_EQ(recorder.count(), 0u);

    // The scanner choice always gives 0 and makes the chosen device current.
    WhenDialogShows([](QDialog* d) { d->findChild<QListWidget*>()->setCurrentRow(1); }, true);
    EXPECT_EQ(scanner.ScanQuery(nullptr), 0);
    EXPECT_EQ(LoadScanSettings().device, QStringLiteral("test:1"));
    WhenDialogShows([](QDialog*) {}, false);
    EXPECT_EQ(scanner.ScanQuery(nullptr), 0);
    EXPECT_EQ(LoadScanSettings().device, QStringLiteral("test:1"));

    EXPECT_EQ(scanner.ScanReset(-1), SCAN_OK);
    EXPECT_EQ(scanner.ScanReset(3), SCAN_BAD_ARGUMENT);
}

TEST_F(NewScannerTest, FailuresGiveZero)
{
    PageFileWriter frame(m_pages);
    CNewScanner scanner;
    {
        MessageRecorder recorder;
        EXPECT_EQ(scanner.ScanAcquireHot(nullptr, nullptr, 0), 0);
        EXPECT_EQ(recorder.count(), 0u);
    }
    ScanSettings s = LoadScanSettings();
    s.device = QStringLiteral("test:5");
    SaveScanSettings(s);
    MessageRecorder recorder;
    EXPECT_EQ(scanner.ScanAcquireHot(&frame, nullptr, 0), 0);
    EXPECT_EQ(frame.pages, 0);
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.lastText(),
        QStringLiteral("スキャナが見つかりません。\nスキャナの接続と電源を確認してください。"));
    EXPECT_EQ(recorder.lastCaption(), QStringLiteral("スキャン"));
}
