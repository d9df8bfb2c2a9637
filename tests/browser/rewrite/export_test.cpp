// Exporting items as files (operation code 7 and the preview's one item), with
// the export dialog answered by a script.
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "browser/rewrite/itemexport.h"
#include "platform/imaging/leadex.h"
#include "shell/mainframe/commandids.h"
#include "shell/progress/dlgprogressstatus.h"
#include "store/services/exportdialog.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <deque>

namespace {

// A missing file reads as empty, so a check for the BMP signature or for equal bytes fails cleanly
// when an export was not written.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dialog's answers, one per run, and what each run was handed.
class ScriptedExportDialog final : public IExportDialog
{
public:
    // With only the path filled in, an answer means OK, format 0 and no change of size. The export
    // then copies the file byte for byte, as the tests on copying and on the preview check.
    struct Answer {
        int answer = IDOK;
        int result = 0; // -1 skip, -2 save all
        QString path;
        int format = 0;
        int depth = 0;
        int compression = 13;
        int longSide = -1;
        int annotation = 0;
        QString batchExt;
    };
    // Taken from the front, one for each dialog, so the order here must follow the order in which
    // the items are asked about.
    std::deque<Answer> answers;
    std::vector<ExportDialogValues> asked;
    // Called while the dialog counts as open, before it hands back its answer.
    std::function<void()> onRun;

    int Run(ExportDialogValues& values, QWidget*) override
    {
        // Copied before any answer is written into the values, so the tests see what the export
        // proposed and not what the script replied.
        asked.push_back(values);
        if (onRun)
            onRun();
        // An exhausted script cancels. An unexpected extra question therefore ends the run, and a
        // test that only wants to see the proposal needs no answer at all.
        if (answers.empty())
            return IDCANCEL;
        // Taken as a copy because pop_front destroys the element in the queue.
        const Answer a = answers.front();
        answers.pop_front();
        // Set even when the dialog is not answered with OK; the other values are handed over only
        // on OK. Skipping is thus an OK with result -1, and not a cancel.
        values.m_nResult = a.result;
        if (a.answer != IDOK)
            return a.answer;
        values.m_strPath = a.path;
        values.m_nFormat = a.format;
        values.m_nDepth = a.depth;
        values.m_nCompression = a.compression;
        values.m_nLongSide = a.longSide;
        values.m_bAnnotation = a.annotation;
        values.m_strBatchExt = a.batchExt;
        return IDOK;
    }
};

class ExportTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        // From here on a request for the export dialog reaches m_dialog, until the seam is
        // released in TearDown.
        m_dialogSeam = std::make_unique<ScopedSeams>(SeamSet().set<IExportDialog>(&m_dialog));
        m_target = testsupport::MakeTempDir(QStringLiteral("export"));
    }
    void TearDown() override
    {
        // Released before the base class tears down, the reverse of the order in SetUp.
        m_dialogSeam.reset();
        FolderDisplayTest::TearDown();
    }
    void ExportSelection()
    {
        pane().RunItemCommand(cmd::CellExport, 0);
        Settle();
    }
    void SelectAll()
    {
        QueueItemCommand(pane(), itemcmd::SelectAll, 0);
        Settle();
    }
    QString FileOf(const ItemData& item) const { return m_albumDir + u'/' + item.Title + u'.' + item.Ext; }
    QString Target(const QString& name) const { return m_target + u'/' + name; }
    // Returns the size read from the file's header. An unreadable file gives the invalid QSize(),
    // which equals none of the sizes expected here.
    static QSize SizeOf(const QString& path)
    {
        CLead info;
        return info.Info().ReadFileInfo(path, 0, 0) == 0
            ? QSize(int(info.Info().InfoWidth()), int(info.Info().InfoHeight()))
            : QSize();
    }

    ScriptedExportDialog m_dialog;
    // Declared after m_dialog because the seam holds its address: members are destroyed in reverse
    // order, so the seam goes first.
    std::unique_ptr<ScopedSeams> m_dialogSeam;
    QString m_target;
};

TEST_F(ExportTest, SavingAllSendsTheRestToTheSameFolderUnderFreeNames)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg"), 200, 100));
    const ItemData b = Import(Picture(QStringLiteral("b.jpg"), 120, 160));
    // Names taken in the batch folder stay as they are.
    for (const char* name : {"b.bmp", "bのコピー.bmp"}) {
        // With these two names taken, b.jpg has to become the third candidate: b.bmp, then
        // bのコピー.bmp, then bのコピーその2.bmp.
        QFile f(Target(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("taken");
    }
    ScriptedExportDialog::Answer all;
    // One answer for two items: after -2 the second is saved without a dialog, in the folder of
    // this path and with batchExt as its extension.
    all.result = -2;
    all.path = Target(QStringLiteral("a.bmp"));
    all.format = 6; // Windows BMP
    all.depth = 24;
    all.batchExt = QStringLiteral("bmp");
    m_dialog.answers.push_back(all);
    // A value other than the script's own 13, so the check on the proposed compression shows that
    // it comes from the settings.
    m_frame->Settings().ExportComp = 7;
    Show(m_root);
    SelectAll();

    ExportSelection();
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    ASSERT_EQ(m_dialog.asked.size(), 1u) << "the batch asks once";
    const ExportDialogValues& asked = m_dialog.asked.front();
    EXPECT_EQ(asked.m_nMode, 1);
    EXPECT_EQ(asked.m_nCompression, 7);
    // The longer side of the first picture, 200 by 100, is what the dialog is offered.
    EXPECT_EQ(asked.m_nLongSide, 200);
    EXPECT_EQ(asked.m_strDefaultExt, QStringLiteral("jpg"));
    EXPECT_TRUE(asked.m_strFileName.endsWith(QStringLiteral("/a.jpg"))) << qPrintable(asked.m_strFileName);

    EXPECT_TRUE(Bytes(Target(QStringLiteral("a.bmp"))).startsWith("BM"));
    EXPECT_EQ(SizeOf(Target(QStringLiteral("a.bmp"))), QSize(200, 100));
    EXPECT_TRUE(Bytes(Target(QStringLiteral("bのコピーその2.bmp"))).startsWith("BM"));
    EXPECT_EQ(SizeOf(Target(QStringLiteral("bのコピーその2.bmp"))), QSize(120, 160));
    EXPECT_EQ(Bytes(Target(QStringLiteral("b.bmp"))), QByteArray("taken"));
    EXPECT_EQ(Bytes(Target(QStringLiteral("bのコピー.bmp"))), QByteArray("taken"));
    EXPECT_EQ(m_frame->m_strExportPath, Target(QStringLiteral("a.bmp")));

    // The next run starts in that folder, in that format.
    m_dialog.asked.clear();
    // No answer is left in the script, so this run is cancelled at the dialog and only its
    // proposal counts.
    pane().ShowItem(IndexOf(a.ItemNo), true);
    ExportSelection();
    ASSERT_EQ(m_dialog.asked.size(), 1u);
    // The remembered folder is joined to the item's own file name, a.jpg, and not to the a.bmp
    // saved before.
    EXPECT_EQ(m_dialog.asked.front().m_strFileName, Target(QStringLiteral("a.jpg")));
}

TEST_F(ExportTest, TheSlidersEndsSaveWithTheFinestAndTheCoarsestFactor)
{
    const QString source = m_sources + QStringLiteral("/noise.jpg");
    {
        QImage img(160, 120, QImage::Format_RGB32);
        // A pattern with abrupt changes, so that the JPEG factor has a marked effect on the size.
        // At x = 10, y = 20 the colour is (78, 200, 70): red is 370 + 220 = 590, less 512.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                img.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + 3 * y) % 256));
        ASSERT_TRUE(img.save(source, "JPEG", 95));
    }
    const ItemData item = Import(source);
    // For format 10 the slider runs from 0 to 26 and a higher position gives a higher factor, with
    // 13 giving 130. A position beyond the end, or a format without a factor such as BMP (6),
    // gives 0.
    EXPECT_EQ(CItemExport::QualityFactor(10, 0), 2);
    EXPECT_EQ(CItemExport::QualityFactor(10, 13), 130);
    EXPECT_EQ(CItemExport::QualityFactor(10, 26), 255);
    EXPECT_EQ(CItemExport::QualityFactor(6, 0), 0);
    EXPECT_EQ(CItemExport::QualityFactor(10, 27), 0);
    Show(m_root);

    for (const auto& [position, factor] : {std::pair{0, 2}, std::pair{26, 255}}) {
        const QString name = QStringLiteral("q%1.jpg").arg(position);
        ScriptedExportDialog::Answer ok;
        ok.path = Target(name);
        ok.format = 10;
        ok.depth = 24;
        ok.compression = position;
        m_dialog.answers.push_back(ok);
        pane().ShowItem(IndexOf(item.ItemNo), true);
        ExportSelection();
        // The same picture saved by the imaging control with that factor.
        CLeadEx reference;
        // The reference starts from the same album file as the export, so with an equal factor the
        // two results must agree byte for byte.
        ASSERT_EQ(reference.LoadImageGuarded(FileOf(item), 0, 1, 1, 1), 0);
        const QString expected = m_sources + u'/' + name;
        ASSERT_EQ(reference.SaveImageFixTiff(expected, 10, 24, short(factor), 0), 0);
        EXPECT_EQ(Bytes(Target(name)), Bytes(expected)) << position;
    }
    // A low factor means finer quality and a larger file, so position 0 must come out at more than
    // twice the size of position 26.
    EXPECT_GT(
        Bytes(Target(QStringLiteral("q0.jpg"))).size(), 2 * Bytes(Target(QStringLiteral("q26.jpg"))).size());
}

TEST_F(ExportTest, AnUnsavedPictureIsNamedAndTheNextItemStillGoes)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg")));
    const ItemData b = Import(Picture(QStringLiteral("b.jpg")));
    // The tests run as root, whom no permission bit stops: the first target is
    // in a folder that is gone by the time the picture is saved.
    ScriptedExportDialog::Answer lost;
    // The folder "gone" is not created in this test, so saving fails on the path itself and not on
    // a permission.
    lost.path = m_target + QStringLiteral("/gone/a.jpg");
    lost.annotation = 1;
    ScriptedExportDialog::Answer fine;
    fine.path = Target(QStringLiteral("b.jpg"));
    fine.annotation = 1;
    m_dialog.answers = {lost, fine};
    Show(m_root);
    SelectAll();

    ExportSelection();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("ファイル「%1」を保存できませんでした。").arg(lost.path));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("エクスポート"));
    // With result 0 an answer holds for its own item only, hence a second dialog after the failed
    // save.
    EXPECT_EQ(m_dialog.asked.size(), 2u);
    EXPECT_EQ(SizeOf(Target(QStringLiteral("b.jpg"))), QSize(200, 100));
    // The default of -1 tells a missing entry from a stored one; the copying test expects 0 in the
    // same place.
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("AddAnnotationExport"), -1), 1);
}

TEST_F(ExportTest, CopyingAsItIsSkippingAndOneItemFromThePreview)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg")));
    const ItemData b = Import(Picture(QStringLiteral("b.jpg")));
    const ItemData c = Import(Picture(QStringLiteral("c.jpg")));
    // The row stays while its file is gone. The script has answers for a and b only, and c is
    // reported in a box.
    ASSERT_TRUE(QFile::remove(FileOf(c)));
    ScriptedExportDialog::Answer skip;
    skip.result = -1;
    ScriptedExportDialog::Answer copy;
    copy.path = Target(QStringLiteral("copy of b.jpg"));
    copy.annotation = 0;
    m_dialog.answers = {skip, copy};
    Show(m_root);
    SelectAll();

    ExportSelection();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral(
            "データ「 c.jpg 」をエクスポートしようとしましたが、ファイルを発見できませんでした。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("エクスポート"));
    // The whole listing is compared, which also shows that the skipped item left nothing behind.
    EXPECT_EQ(QDir(m_target).entryList(QDir::Files), QStringList{QStringLiteral("copy of b.jpg")});
    EXPECT_EQ(Bytes(Target(QStringLiteral("copy of b.jpg"))), Bytes(FileOf(b)));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("AddAnnotationExport"), -1), 0);

    // The preview's command exports its item alone, whatever is selected.
    m_dialog.asked.clear();
    ScriptedExportDialog::Answer one;
    one.path = Target(QStringLiteral("one.jpg"));
    m_dialog.answers = {one};
    // The item is given by its place in the list. All three are still selected, so a run that went
    // by the selection would ask about more than this one.
    itemcmd::ExportItems(pane(), IndexOf(a.ItemNo));
    Settle();
    ASSERT_EQ(m_dialog.asked.size(), 1u);
    EXPECT_TRUE(m_dialog.asked.front().m_strFileName.endsWith(QStringLiteral("/a.jpg")));
    EXPECT_EQ(Bytes(Target(QStringLiteral("one.jpg"))), Bytes(FileOf(a)));

    // A cancel in the dialog ends the run.
    m_dialog.asked.clear();
    ScriptedExportDialog::Answer cancel;
    cancel.answer = IDCANCEL;
    m_dialog.answers = {cancel};
    ExportSelection();
    // The cancel at the first item leaves no question for the others.
    EXPECT_EQ(m_dialog.asked.size(), 1u);
}

TEST_F(ExportTest, ACancelledBatchEndsAfterTheCurrentItem)
{
    std::vector<ItemData> items;
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg"})
        items.push_back(Import(Picture(QString::fromLatin1(name))));
    ScriptedExportDialog::Answer all;
    all.result = -2;
    all.path = Target(QStringLiteral("p1.jpg"));
    // The batch could name p2.jpg and p3.jpg without asking again, so only the cancel keeps them
    // from being written.
    all.batchExt = QStringLiteral("jpg");
    m_dialog.answers = {all};
    // Cancel is pressed as soon as the batch dialog shows.
    m_dialog.onRun = [] {
        // Deferred to the event loop because the batch dialog appears only after this answer is
        // returned; a direct search here would come too early.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dlg = qobject_cast<CDlgProgressStatus*>(w); dlg && dlg->isVisible())
                    if (auto* cancel = dlg->GetDlgItem<QPushButton>(IDCANCEL))
                        cancel->click();
        });
    };
    Show(m_root);
    SelectAll();

    ExportSelection();
    // The cancel takes effect between items: the first is complete, and its bytes are checked
    // next, while the other two are not started.
    EXPECT_EQ(QDir(m_target).entryList(QDir::Files), QStringList{QStringLiteral("p1.jpg")});
    EXPECT_EQ(Bytes(Target(QStringLiteral("p1.jpg"))), Bytes(FileOf(items[0])));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CDlgProgressStatus*>(w) && w->isVisible()) << "the batch dialog is gone";
}

} // namespace
