// The camera-card dialog on fake cards: which folders and files are listed, the
// messages of empty and vanished folders, the state of the buttons, and the
// thumbnail pass (fitting, dropping, videos the right way up).
#include "platform/fs/volumes.h"
#include "shell/cardimport/cameracards.h"
#include "shell/cardimport/cardfixtures.h"
#include "shell/cardimport/dlgautoimport.h"
#include "shell/cardimport/importfilelist.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using cardfx::Button;
using cardfx::RunStandard;
using testsupport::MessageRecorder;

namespace {

// Whole texts as the dialog shows them. Which of them appear, and in what order, is what several
// tests below check.
const QString kCaption = QStringLiteral("自動取り込み");
const QString kNoFolders = QStringLiteral("取り込み元のフォルダが存在しません。");
const QString kNoFiles = QStringLiteral("取り込み元のファイルが存在しません。");
const QString kFirstEmpty
    = QStringLiteral("最初のフォルダにファイルが存在しません。ファイルが存在するフォルダまで移動します。");
const QString kAllEmpty = QStringLiteral("すべてのフォルダにファイルが存在しないので処理を終了します。");
const QString kNextGone
    = QStringLiteral("次のフォルダは存在しません。ファイルが存在するフォルダまで移動します。");
const QString kNothingDetected = QStringLiteral("このフォルダに検出できるファイルが存在しません。");

// Checks the caption and type of each message on the way, so a test has only to compare the texts.
// It suits plain notices alone: a question with Yes and No would fail the type check.
QStringList Texts(const MessageRecorder& r)
{
    QStringList texts;
    for (const auto& m : r.messages()) {
        EXPECT_EQ(m.caption, kCaption);
        EXPECT_EQ(m.type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        texts.append(m.text);
    }
    return texts;
}

QString FolderName(QWidget* dialog)
{
    return dialog->findChild<QLabel*>(QStringLiteral("folderName"))->text();
}

// Needs no album, only a card and settings, so the frame can be a plain member: it is installed
// before SetUp runs and removed after the test body and its dialogs are gone. Standard mode is
// preset.
class CardDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_card = cardfx::MakeCard();
        m_frame.Settings().m_strAutoImportDrive = m_card;
        m_frame.Settings().KankyoImportCamwardenMode = 1;
    }

    // Lists the first folder with files and makes the thumbnails in view, as the
    // standard mode's opening does.
    void ShowFirstFolder(CDlgAutoImport& dialog)
    {
        // The order matters: the files are listed from the folders found, and the thumbnails are
        // made from the files listed. A failed ASSERT returns only from this helper, and the
        // calling test goes on.
        ASSERT_TRUE(dialog.CollectCardFolders());
        ASSERT_TRUE(dialog.ListFolderFiles(0, false));
        ASSERT_TRUE(dialog.ShowFolder());
    }

    // The position also serves for Thumbs, CheckMarks, LoadedMarks and CellImage, which run
    // parallel to CardFiles. It is -1 for a file that was dropped, and it holds only until the
    // next drop.
    int IndexOf(const CDlgAutoImport& dialog, const char* name) const
    {
        return int(dialog.CardFiles().indexOf(QLatin1String(name)));
    }

    // Declared as the first member so that it outlives the others; it carries the settings that
    // the dialog reads.
    cardfx::TestFrame m_frame;
    QString m_card;
};

} // namespace

// Tries both cards in both modes: four runs, each ending with one message and the result 3 before
// any window stays open.
TEST_F(CardDialogTest, CardWithoutVisibleFolderEndsAtOnce)
{
    // DCIM holds only a hidden folder and a file; a second card has no DCIM.
    QDir().mkpath(m_card + QStringLiteral("DCIM/.trash/100XXXXX"));
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        m_card + QStringLiteral("DCIM/.trash/A.JPG"), QSize(160, 120), "2020:01:02 03:04:05"));
    // A file directly in DCIM does not make a folder to import from.
    ASSERT_TRUE(testsupport::WriteBytes(m_card + QStringLiteral("DCIM/MISC.TXT"), "x"));
    const QString bare = testsupport::MakeTempDir(QStringLiteral("bare")) + u'/';
    for (const QString& root : {m_card, bare}) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(qPrintable(root + QString::number(mode)));
            m_frame.Settings().m_strAutoImportDrive = root;
            m_frame.Settings().KankyoImportCamwardenMode = mode;
            MessageRecorder recorder;
            CDlgAutoImport dialog;
            // The same result as for a card whose folders are all empty; only the messages tell
            // the two cases apart.
            EXPECT_EQ(dialog.DoModal(), 3);
            EXPECT_EQ(Texts(recorder), QStringList{kNoFolders});
        }
    }
}

// The folders exist here, so the search gets one step further than in the test before and ends for
// want of files.
TEST_F(CardDialogTest, AllFoldersEmptyEndsWithTheirMessages)
{
    cardfx::AddFolder(m_card, QStringLiteral("100AAAAA"));
    const QString second = cardfx::AddFolder(m_card, QStringLiteral("101AAAAA"));
    // Only hidden things in the second folder.
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        second + QStringLiteral(".IMG_0001.JPG"), QSize(160, 120), "2020:01:02 03:04:05"));
    QDir().mkpath(second + QStringLiteral(".sub"));
    // Standard mode looks for a folder it can show and reports each stage of that search, which
    // gives three messages; simple mode only needs the list of files and gives the last one alone.
    const struct {
        int mode;
        QStringList messages;
    } cases[] = {
        {1, {kFirstEmpty, kAllEmpty, kNoFiles}},
        {0, {kNoFiles}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        m_frame.Settings().KankyoImportCamwardenMode = c.mode;
        MessageRecorder recorder;
        CDlgAutoImport dialog;
        EXPECT_EQ(dialog.DoModal(), 3);
        EXPECT_EQ(Texts(recorder), c.messages);
    }
}

TEST_F(CardDialogTest, EmptyFirstFolderIsPassedOverAndHiddenEntriesNeverShow)
{
    // It sorts before 101XXXXX and stays empty, so the dialog begins on a folder without files and
    // has to move on.
    cardfx::AddFolder(m_card, QStringLiteral("100XXXXX"));
    const QString folder = cardfx::AddFolder(m_card, QStringLiteral("101XXXXX"));
    const QString hiddenFolder = cardfx::AddFolder(m_card, QStringLiteral(".hidden"));
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        folder + QStringLiteral("IMG_0001.JPG"), QSize(160, 120), "2020:01:02 03:04:05"));
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        folder + QStringLiteral(".IMG_0002.JPG"), QSize(160, 120), "2020:01:02 03:04:05"));
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        hiddenFolder + QStringLiteral("IMG_0003.JPG"), QSize(160, 120), "2020:01:02 03:04:05"));
    // A link on the card is not followed.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("IMG_0001.JPG"), folder + QStringLiteral("LINK.JPG")));
    ASSERT_TRUE(QFile::link(hiddenFolder, m_card + QStringLiteral("DCIM/102LINK0")));

    MessageRecorder recorder;
    CDlgAutoImport dialog;
    const int result = RunStandard(dialog, [&] {
        // The notice about the empty first folder came while the dialog was opening, before this
        // function runs.
        EXPECT_EQ(Texts(recorder), QStringList{kFirstEmpty});
        // The empty folder has left the list along with the hidden and the linked one, which is
        // why neither folder button works below.
        EXPECT_EQ(dialog.CardFolders(), QStringList{QStringLiteral("101XXXXX")});
        EXPECT_EQ(dialog.CardFiles(), QStringList{QStringLiteral("IMG_0001.JPG")});
        EXPECT_EQ(FolderName(&dialog), QStringLiteral("101XXXXX"));
        EXPECT_EQ(dialog.DestinationText(), QStringLiteral("取り込み先を選択してください"));
        // One folder: neither folder button.
        EXPECT_FALSE(Button(&dialog, "prevButton")->isEnabled());
        EXPECT_FALSE(Button(&dialog, "nextButton")->isEnabled());
        EXPECT_TRUE(Button(&dialog, "closeButton")->isEnabled());
        // Marked files without a destination: no copy.
        Button(&dialog, "selectAllButton")->click();
        // One byte of value 1: one file, marked.
        EXPECT_EQ(dialog.CheckMarks(), QByteArray(1, 1));
        EXPECT_FALSE(Button(&dialog, "copyButton")->isEnabled());
        // Setting the path alone does not refresh the buttons, so EnableControls is called to work
        // out their state anew.
        dialog.SetDestinationPath(testsupport::MakeTempDir(QStringLiteral("dest")));
        dialog.EnableControls(true);
        EXPECT_TRUE(Button(&dialog, "copyButton")->isEnabled());
        Button(&dialog, "clearAllButton")->click();
        EXPECT_FALSE(Button(&dialog, "copyButton")->isEnabled());
        // A click on the cell marks the file again.
        const QRect cell = dialog.Thumbs().at(0)->cell;
        // The click goes to the viewport, the widget that receives mouse events in a scroll area.
        // The cell's own rectangle can serve as position because the list has not been scrolled.
        QTest::mouseClick(dialog.FileList()->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(dialog.CheckMarks(), QByteArray(1, 1));
        EXPECT_TRUE(Button(&dialog, "copyButton")->isEnabled());
    });
    // Closing with the button counts as a cancel.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(recorder.count(), 1u);
    // The dialog object still exists at this point, so its memory blocks must have been released
    // at closing and not only by the destructor.
    EXPECT_FALSE(dialog.BlocksAllocated());
}

TEST_F(CardDialogTest, FolderButtonsAndAFolderThatVanished)
{
    // Three folders give a first, a middle and a last position, which is what the states of the
    // two folder buttons depend on.
    for (const char* name : {"100AAAAA", "101BBBBB", "102CCCCC"})
        ASSERT_TRUE(
            cardfx::MakeExifJpeg(cardfx::AddFolder(m_card, QLatin1String(name)) + QStringLiteral("IMG.JPG"),
                QSize(160, 120), "2020:01:02 03:04:05"));
    MessageRecorder recorder;
    CDlgAutoImport dialog;
    RunStandard(dialog, [&] {
        EXPECT_EQ(FolderName(&dialog), QStringLiteral("100AAAAA"));
        EXPECT_FALSE(Button(&dialog, "prevButton")->isEnabled());
        EXPECT_TRUE(Button(&dialog, "nextButton")->isEnabled());
        Button(&dialog, "nextButton")->click();
        EXPECT_EQ(FolderName(&dialog), QStringLiteral("101BBBBB"));
        EXPECT_TRUE(Button(&dialog, "prevButton")->isEnabled());
        EXPECT_TRUE(Button(&dialog, "nextButton")->isEnabled());

        // Removed behind the dialog's back: its list still has three folders, so the next button
        // is still enabled and can be pressed.
        ASSERT_TRUE(QDir(m_card + QStringLiteral("DCIM/102CCCCC")).removeRecursively());
        Button(&dialog, "nextButton")->click();
        EXPECT_EQ(Texts(recorder), QStringList{kNextGone});
        // With nothing left to move to, the dialog stays on the folder it was showing.
        EXPECT_EQ(FolderName(&dialog), QStringLiteral("101BBBBB"));
        // The folder that went is taken off the list, which makes 101BBBBB the last one and turns
        // the next button off.
        EXPECT_EQ(dialog.CardFolders().size(), 2);
        EXPECT_FALSE(Button(&dialog, "nextButton")->isEnabled());
        Button(&dialog, "prevButton")->click();
        EXPECT_EQ(FolderName(&dialog), QStringLiteral("100AAAAA"));
        EXPECT_EQ(dialog.CardFiles(), QStringList{QStringLiteral("IMG.JPG")});
    });
}

TEST_F(CardDialogTest, ThumbnailPassFitsKeepsAndDropsFiles)
{
    // Eleven files follow, named by letter so that their order in the list is known. Each differs
    // from the others in one respect: thumbnail size, date, extension or kind.
    const QString f = cardfx::AddFolder(m_card, QStringLiteral("100XXXXX"));
    const char* date = "2021:05:03 10:00:00";
    ASSERT_TRUE(cardfx::MakeExifJpeg(f + QStringLiteral("A640.JPG"), QSize(640, 480), date));
    ASSERT_TRUE(cardfx::MakeExifJpeg(f + QStringLiteral("B080.JPG"), QSize(80, 60), date));
    ASSERT_TRUE(cardfx::MakeExifJpeg(f + QStringLiteral("C160.JPG"), QSize(160, 120), date));
    // Same content as C160.JPG; only the mixed case of the extension sets it apart, and it is not
    // among the files kept.
    ASSERT_TRUE(cardfx::MakeExifJpeg(f + QStringLiteral("D.Jpg"), QSize(160, 120), date));
    ASSERT_TRUE(cardfx::MakePlainJpeg(f + QStringLiteral("E.JPG")));
    // It has a thumbnail but no shooting date; it stays in the list without a picture.
    ASSERT_TRUE(cardfx::MakeExifJpeg(f + QStringLiteral("F.JPG"), QSize(160, 120), nullptr));
    ASSERT_TRUE(testsupport::WriteBytes(f + QStringLiteral("G"), "no extension"));
    ASSERT_TRUE(cardfx::MakeRawFile(f + QStringLiteral("H.CR2")));
    ASSERT_TRUE(cardfx::MakeVideo(f + QStringLiteral("V.AVI")));
    ASSERT_TRUE(cardfx::MakeVideo(f + QStringLiteral("W.MP4")));
    ASSERT_TRUE(cardfx::MakeExifJpeg(f + QStringLiteral("X.JPG"), QSize(300, 100), date));

    MessageRecorder recorder;
    CDlgAutoImport dialog;
    ShowFirstFolder(dialog);
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_TRUE(dialog.Placed());
    // Eight of the eleven: D.Jpg, the JPEG without EXIF block and the RAW file are dropped by the
    // thumbnail pass.
    const QStringList kept = {QStringLiteral("A640.JPG"), QStringLiteral("B080.JPG"),
        QStringLiteral("C160.JPG"), QStringLiteral("F.JPG"), QStringLiteral("G"), QStringLiteral("V.AVI"),
        QStringLiteral("W.MP4"), QStringLiteral("X.JPG")};
    ASSERT_EQ(dialog.CardFiles(), kept);
    ASSERT_EQ(dialog.Thumbs().size(), kept.size());
    // The mark says that a file was dealt with, not that it has a picture: F.JPG and G carry it as
    // well.
    EXPECT_EQ(dialog.LoadedMarks(), QByteArray(kept.size(), 1));
    EXPECT_EQ(dialog.CheckMarks(), QByteArray(kept.size(), 0));

    // Pictures are fitted into 160 x 120 with their proportions kept. 640 x 480 is divided by
    // four, 80 x 60 is doubled, and 300 x 100 becomes 160 wide and 100 * 160 / 300 = 53 high. The
    // AVI and the MP4 differ in the row order of their pixels, which topDown records.
    const struct {
        const char* name;
        QSize size; // empty: no picture
        int video;
        int topDown;
    } cases[] = {
        {"A640.JPG", QSize(160, 120), 0, 0},
        {"B080.JPG", QSize(160, 120), 0, 0},
        {"C160.JPG", QSize(160, 120), 0, 0},
        {"F.JPG", QSize(), 0, 0},
        {"G", QSize(), 0, 0},
        {"V.AVI", QSize(160, 120), 1, 0},
        {"W.MP4", QSize(160, 120), 1, 1},
        {"X.JPG", QSize(160, 53), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int i = IndexOf(dialog, c.name);
        ASSERT_GE(i, 0);
        const ImportFileThumb* t = dialog.Thumbs().at(i);
        // A default QSize is -1 x -1, whereas a file without picture reports 0 x 0, hence the
        // translation.
        EXPECT_EQ(QSize(t->width, t->height), c.size.isValid() ? c.size : QSize(0, 0));
        EXPECT_EQ(t->video, c.video);
        EXPECT_EQ(t->topDown, c.topDown);
        // Cells of 160 x 120 stand 10 pixels apart and 10 from the edge, so the steps are 170 and
        // 130. With four columns, file 5 lies in column 1 of row 1, at (180, 140).
        EXPECT_EQ(
            t->cell, QRect(10 + (i % dialog.Columns()) * 170, 10 + (i / dialog.Columns()) * 130, 160, 120));
        // CellImage has to take the row order into account: both videos are red over blue, so one
        // drawn upside down would fail the colour checks.
        const QImage shown = dialog.FileList()->CellImage(i);
        if (!c.size.isValid()) {
            EXPECT_TRUE(shown.isNull());
            EXPECT_EQ(t->pixels, nullptr);
            continue;
        }
        ASSERT_EQ(shown.size(), c.size);
        // Every picture, the video frames included, shows red at the top and blue
        // at the bottom.
        const QRgb top = shown.pixel(shown.width() / 2, 2);
        const QRgb bottom = shown.pixel(shown.width() / 2, shown.height() - 3);
        // Limits instead of exact values, since JPEG and video coding shift the colours a little.
        // The samples lie near the edges, far from the border between the halves.
        EXPECT_GT(qRed(top), 200);
        EXPECT_LT(qBlue(top), 60);
        EXPECT_GT(qBlue(bottom), 200);
        EXPECT_LT(qRed(bottom), 60);
    }
    // A thumbnail of the cell's own size is taken as it is.
    const QImage original
        = QImage::fromData(cardfx::JpegBytes(cardfx::TwoColour(QSize(160, 120), Qt::red, Qt::blue), 95))
              .convertToFormat(QImage::Format_RGB32);
    // The thumbnail was encoded from the same image at the same quality, so decoding gives the
    // same pixels unless the dialog scaled it. The conversion to RGB32 is needed because QImage's
    // comparison also looks at the format.
    EXPECT_EQ(dialog.FileList()->CellImage(IndexOf(dialog, "C160.JPG")), original);
}

TEST_F(CardDialogTest, WithoutTheVideoLayerItsKindsStayWithoutPicture)
{
    const QString f = cardfx::AddFolder(m_card, QStringLiteral("100XXXXX"));
    for (const char* name : {"M.MOV", "V.AVI", "W.MP4"})
        ASSERT_TRUE(cardfx::MakeVideo(f + QLatin1String(name)));
    // Set before the dialog is made, so its whole thumbnail pass runs without the video layer.
    m_frame.videoLayerReady = false;
    CDlgAutoImport dialog;
    ShowFirstFolder(dialog);
    ASSERT_EQ(dialog.CardFiles(),
        (QStringList{QStringLiteral("M.MOV"), QStringLiteral("V.AVI"), QStringLiteral("W.MP4")}));
    EXPECT_EQ(dialog.Thumbs().at(0)->pixels, nullptr);
    // The AVI gets its frame by a way that does not need the layer, while the MOV and the MP4 do
    // need it.
    EXPECT_NE(dialog.Thumbs().at(1)->pixels, nullptr);
    EXPECT_EQ(dialog.Thumbs().at(2)->pixels, nullptr);
    // A video without picture is still marked as one and keeps its place in the list.
    for (const ImportFileThumb* t : dialog.Thumbs())
        EXPECT_EQ(t->video, 1);
}

// Listing succeeds here, as the helper's ASSERTs require: the folder does have files, and it is
// the thumbnail pass that drops them. That is why the message differs from the one for an empty
// folder.
TEST_F(CardDialogTest, FolderWhoseFilesAreAllDroppedSaysSo)
{
    const QString f = cardfx::AddFolder(m_card, QStringLiteral("100XXXXX"));
    ASSERT_TRUE(cardfx::MakePlainJpeg(f + QStringLiteral("E.JPG")));
    ASSERT_TRUE(cardfx::MakeRawFile(f + QStringLiteral("H.CR2")));
    MessageRecorder recorder;
    CDlgAutoImport dialog;
    ShowFirstFolder(dialog);
    EXPECT_EQ(Texts(recorder), QStringList{kNothingDetected});
    EXPECT_TRUE(dialog.CardFiles().isEmpty());
    EXPECT_FALSE(dialog.Placed());
    // Asks for the controls to be enabled; the two buttons must stay off all the same, for there
    // is no file to mark or copy.
    dialog.EnableControls(true);
    EXPECT_FALSE(Button(&dialog, "selectAllButton")->isEnabled());
    EXPECT_FALSE(Button(&dialog, "copyButton")->isEnabled());
}

// Files are dropped only when their thumbnails are tried, so scrolling can shorten the list in the
// middle. Marks, thumbnails and cells must then move up together with their files.
TEST_F(CardDialogTest, DroppingKeepsMarksWithTheirFilesAndScrollingLoadsTheNextRows)
{
    const QString f = cardfx::AddFolder(m_card, QStringLiteral("100XXXXX"));
    const int total = 30;
    auto nameOf = [](int n) { return QStringLiteral("IMG_%1.JPG").arg(n, 4, 10, QLatin1Char('0')); };
    // Files after the first screen: two that will be dropped, the rest kept.
    for (int n = 0; n < total; ++n) {
        // Without an EXIF block these two will be dropped, but only once their row comes into
        // view.
        if (n == 18 || n == 19)
            ASSERT_TRUE(cardfx::MakePlainJpeg(f + nameOf(n)));
        else
            ASSERT_TRUE(cardfx::MakeExifJpeg(f + nameOf(n), QSize(160, 120), "2021:05:03 10:00:00"));
    }
    MessageRecorder recorder;
    CDlgAutoImport dialog;
    RunStandard(dialog, [&] {
        // The number of cells in view depends on the window's size, so positions below are worked
        // out from it instead of being fixed.
        const int screen = dialog.Columns() * dialog.VisibleRows();
        ASSERT_LT(screen, 18) << "the dropped files must lie below the first screen";
        // Still all 30: the two plain JPEGs have not been looked at yet.
        EXPECT_EQ(dialog.CardFiles().size(), total);
        EXPECT_EQ(dialog.LoadedMarks().count(char(1)), screen);

        // Mark a file in view by a click and two below the screen.
        const QRect cell = dialog.Thumbs().at(1)->cell;
        QTest::mouseClick(dialog.FileList()->viewport(), Qt::LeftButton, {}, cell.center());
        // This file lies behind both that will go, so it moves from index 20 to 18.
        dialog.CheckMarks()[20] = 1;
        // The first file below the view; it lies before the dropped ones and keeps its index.
        dialog.CheckMarks()[screen] = 1;

        // The row that holds file 18: with four columns that is row 4, and the view then begins at
        // file 16.
        const int row = 18 / dialog.Columns();
        dialog.FileList()->ScrollToRow(row);
        EXPECT_EQ(dialog.FileList()->FirstVisible(), row * dialog.Columns());
        EXPECT_EQ(dialog.CardFiles().size(), total - 2);
        EXPECT_FALSE(dialog.CardFiles().contains(nameOf(18)));
        QStringList marked;
        for (int i = 0; i < dialog.CardFiles().size(); ++i)
            if (dialog.CheckMarks().at(i))
                marked.append(dialog.CardFiles().at(i));
        // Marks that stayed at their index would now show up at file 22 instead of file 20.
        EXPECT_EQ(marked, (QStringList{nameOf(1), nameOf(screen), nameOf(20)}));
        // Every file in view now has its picture, each its own.
        const int first = dialog.FileList()->FirstVisible();
        // The view may reach past the end of the shortened list, so the shorter of the two ends
        // the loop.
        for (int i = first; i < std::min<int>(first + screen, dialog.CardFiles().size()); ++i) {
            EXPECT_EQ(dialog.LoadedMarks().at(i), 1) << i;
            EXPECT_EQ(dialog.Thumbs().at(i)->width, 160) << i;
            // The cell is counted from the top of the whole list and not of the view, so it does
            // not change with scrolling.
            EXPECT_EQ(dialog.Thumbs().at(i)->cell.top(), 10 + (i / dialog.Columns()) * 130);
        }
        EXPECT_TRUE(recorder.messages().empty());
    });
}

// Five volumes are mounted and two must be found: DCIM has to be a real folder, neither a file nor
// a link to one.
TEST(CameraCards, VolumesWhoseRootHoldsADcimFolder)
{
    const QString card = cardfx::MakeCard();
    const QString plain = testsupport::MakeTempDir(QStringLiteral("disk"));
    const QString fileNamedDcim = testsupport::MakeTempDir(QStringLiteral("odd"));
    ASSERT_TRUE(testsupport::WriteBytes(fileNamedDcim + QStringLiteral("/DCIM"), "x"));
    const QString linked = testsupport::MakeTempDir(QStringLiteral("linked"));
    // The link leads to a genuine DCIM folder, so only the fact that it is a link can rule this
    // volume out.
    ASSERT_TRUE(QFile::link(card + QStringLiteral("DCIM"), linked + QStringLiteral("/DCIM")));
    const QString noSlash = cardfx::MakeCard();
    testsupport::FakeVolumes volumes;
    // The last root is given without its closing slash, yet the result is expected with it:
    // CameraCardRoots adds the slash where the volume's path lacks one.
    for (const QString& root :
        {card, plain + u'/', fileNamedDcim + u'/', linked + u'/', noSlash.chopped(1)}) {
        VolumeInfo v;
        v.rootPath = root;
        volumes.mounted.append(v);
    }
    QStringList roots;
    {
        // The fake volumes stand in for the system's only within this block, and the roots are
        // copied out before it ends.
        ScopedSeams seams(SeamSet().set<VolumeProvider>(&volumes));
        roots = CameraCardRoots();
    }
    // The order is that in which the volumes were mounted.
    EXPECT_EQ(roots, (QStringList{card, noSlash}));
}
