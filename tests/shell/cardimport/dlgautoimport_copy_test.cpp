// Copying card files into an album: the standard mode's marked files and the
// simple mode's whole card, the files refused on the way, a file pulled from the
// card, date folders, and a destination inside another registered album.
#include "pipeline/import/datefolders.h"
#include "platform/datetime/oledatetime.h"
#include "shell/cardimport/cardfixtures.h"
#include "shell/cardimport/dlgautoimport.h"
#include "shell/progress/dlgimportprogress.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "support/currentalbumtest.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using cardfx::Button;
using cardfx::RunStandard;
using testsupport::MessageRecorder;

namespace {

// These texts are compared whole with what the dialog shows, so a changed line break or
// punctuation mark on either side fails the tests.
const QString kCaption = QStringLiteral("自動取り込み");
const QString kConfirm = QStringLiteral("指定した取り込み先にファイルをコピーします。よろしいですか？");
const QString kSomeFailed
    = QStringLiteral("アプリケーションへコピーできないファイルがありました。\n"
                     "メディアが正確にセットされ、ドライブが正確にPCと接続されているか確認してください。");

// One item row joined with the path of the folder row it was found under, since the item is read
// by folder number and the tests want to compare places.
struct StoredItem {
    QString folder; // the folder row's path in the album
    QString name; // title "." extension
    ItemData data;
};

// Each test gets an open album from the base class, a card with one folder and a frame with its
// own settings. Standard mode is the default; the simple mode tests switch the setting to 0 before
// they make their dialog.
class CardCopyTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        // The card tests set their preferences on a frame of their own.
        m_frame = std::make_unique<cardfx::TestFrame>();
        // The frame is installed before the base class sets up the album and removed after its
        // teardown, so the album lives wholly within the life of this frame.
        CurrentAlbumTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function; without this check
        // the card would be set up against an album that may not be open.
        if (HasFatalFailure())
            return;
        m_card = cardfx::MakeCard();
        m_frame->Settings().m_strAutoImportDrive = m_card;
        m_frame->Settings().KankyoImportCamwardenMode = 1;
        m_folder = cardfx::AddFolder(m_card, QStringLiteral("101XXXXX"));
        // Selects the album's root folder and no item, which makes the album folder the
        // destination that standard mode offers.
        g_DesktopManager.SetSelection(m_root, nullptr);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the album goes first, while the frame it was opened under still
        // stands.
        CurrentAlbumTest::TearDown();
        m_frame.reset();
    }

    // Every item of the open album with its folder's path.
    static QList<StoredItem> Items()
    {
        // The folder cursor is read to its end and closed before the first item cursor is opened,
        // so the two walks do not run at once. The function reads whichever album is current,
        // which need not be the one SetUp opened: the test with another album relies on that.
        QList<FolderData> folders;
        EXPECT_TRUE(db().FirstFolder());
        for (;;) {
            FolderData f;
            bool end = false;
            EXPECT_TRUE(db().NextFolder(f, end));
            if (end)
                break;
            folders.append(f);
        }
        EXPECT_TRUE(db().EndFolder());
        QList<StoredItem> items;
        for (const FolderData& f : folders) {
            EXPECT_TRUE(db().FirstFolderItem(f.FolderNo));
            for (;;) {
                ItemData item;
                bool end = false;
                EXPECT_TRUE(db().NextItem(item, end));
                if (end)
                    break;
                items.append({f.Path, item.Title + u'.' + item.Ext, item});
            }
            EXPECT_TRUE(db().EndItem());
        }
        // Sorted by name so that tests can address items by index whatever order the database
        // returns. Titles then come out in the same order.
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return items;
    }
    // The items' titles: the import stores a JPEG under the extension "jpg".
    static QStringList Titles(const QList<StoredItem>& items)
    {
        QStringList titles;
        for (const auto& i : items)
            titles.append(i.data.Title);
        return titles;
    }

    // Held by pointer because it must be made before the base SetUp and destroyed after the base
    // TearDown, which a plain member could not do.
    std::unique_ptr<cardfx::TestFrame> m_frame;
    // The card's root, ending in a slash; it is also the drive the dialog is told to read.
    QString m_card;
    // The folder 101XXXXX under DCIM, ending in a slash, so a file name is appended as it is.
    QString m_folder;
};

} // namespace

// Goes through the dialog as a user would: select all, take one mark away, copy, close. Then the
// database, the album folder and the tree of the main window are each checked for the result.
TEST_F(CardCopyTest, StandardModeImportsTheMarkedFilesIntoTheSelectedFolder)
{
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        m_folder + QStringLiteral("IMG_0001.JPG"), QSize(160, 120), "2021:05:03 10:11:12"));
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        m_folder + QStringLiteral("IMG_0002.JPG"), QSize(160, 120), "2021:05:04 08:00:00"));
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        m_folder + QStringLiteral("IMG_0003.JPG"), QSize(160, 120), "2021:05:05 08:00:00"));
    ASSERT_TRUE(cardfx::MakeVideo(m_folder + QStringLiteral("MVI_0004.AVI")));
    ASSERT_TRUE(cardfx::MakePlainJpeg(m_folder + QStringLiteral("PLAIN.JPG")));

    MessageRecorder recorder;
    CDlgAutoImport dialog;
    RunStandard(dialog, [&] {
        // The folder selected in the main window is the destination offered.
        EXPECT_EQ(dialog.DestinationPath(), m_albumDir);
        EXPECT_EQ(dialog.DestinationText(), m_albumDir);
        EXPECT_EQ(dialog.CardFiles().size(), 4); // the plain JPEG was dropped
        // A destination is already set here, so it is the lack of marks alone that keeps the
        // button off.
        EXPECT_FALSE(Button(&dialog, "copyButton")->isEnabled());
        Button(&dialog, "selectAllButton")->click();
        // The files are listed in name order, so index 2 is IMG_0003. The mark is written straight
        // into the array, and the copy reads it from there.
        dialog.CheckMarks()[2] = 0; // IMG_0003 stays on the card
        EXPECT_TRUE(Button(&dialog, "copyButton")->isEnabled());
        Button(&dialog, "copyButton")->click();
        // The click returns only when the copy has ended, so the progress dialog must be gone by
        // now and the buttons usable again.
        EXPECT_EQ(dialog.ImportProgress(), nullptr);
        EXPECT_TRUE(Button(&dialog, "closeButton")->isEnabled());
    });
    EXPECT_TRUE(recorder.messages().empty()) << qPrintable(recorder.lastText());

    const QList<StoredItem> items = Items();
    // The card held five files: the plain JPEG was dropped from the list and IMG_0003 lost its
    // mark, which leaves three. This is an ASSERT because the lines below index the list.
    ASSERT_EQ(Titles(items),
        (QStringList{QStringLiteral("IMG_0001"), QStringLiteral("IMG_0002"), QStringLiteral("MVI_0004")}));
    for (const StoredItem& item : items) {
        SCOPED_TRACE(qPrintable(item.name));
        // An empty path stands for the album's root folder.
        EXPECT_EQ(item.folder, QString());
        EXPECT_TRUE(QFile::exists(m_albumDir + u'/' + item.name));
        EXPECT_TRUE(hasThumbnail(item.data.ItemNo));
    }
    // The item's time is the shooting date from the EXIF block; the file itself was written just
    // now and would give a different one.
    EXPECT_EQ(items[0].data.ItemDateTime.ToQDateTime(), QDateTime(QDate(2021, 5, 3), QTime(10, 11, 12)));
    EXPECT_EQ(items[1].data.ItemDateTime.ToQDateTime(), QDateTime(QDate(2021, 5, 4), QTime(8, 0, 0)));
    EXPECT_EQ(items[2].data.ItemType, IT_VIDEO);
    EXPECT_TRUE(m_frame->view.tree.selected.contains(m_albumDir));
}

// Nothing is marked in this mode: files from both card folders are taken, and the only questions
// are the destination and the confirmation. The dialog itself is not left visible.
TEST_F(CardCopyTest, SimpleModeAsksForTheDestinationAndTakesEveryAcceptedFile)
{
    const QString first = cardfx::AddFolder(m_card, QStringLiteral("100XXXXX"));
    ASSERT_TRUE(
        cardfx::MakeExifJpeg(first + QStringLiteral("IMG_0001.JPG"), QSize(160, 120), "2021:05:03 10:00:00"));
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        m_folder + QStringLiteral("IMG_0002.JPG"), QSize(640, 480), "2021:05:04 10:00:00"));
    ASSERT_TRUE(cardfx::MakePlainJpeg(m_folder + QStringLiteral("PLAIN.JPG")));
    // It shares its base name with the JPEG, so if the import took it, the list of titles below
    // would hold IMG_0002 twice.
    ASSERT_TRUE(cardfx::MakeRawFile(m_folder + QStringLiteral("IMG_0002.CR2")));
    ASSERT_TRUE(cardfx::MakeVideo(m_folder + QStringLiteral("MVI_0003.AVI")));
    ASSERT_TRUE(QDir().mkpath(m_albumDir + QStringLiteral("/trip")));
    cardfx::RegisteredDestination registered(m_dbPath, m_albumDir);
    m_frame->Settings().KankyoImportCamwardenMode = 0;

    // Answered "no", nothing is copied; answered "yes", every accepted file is.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        MessageRecorder recorder;
        // Answer and destination are both arranged before DoModal, which does not return until the
        // dialogs they are meant for have been dealt with.
        recorder.queueAnswer(answer);
        testsupport::WhenModal(
            "CDlgImportDest", [](QWidget* dest) { cardfx::ChooseDestination(dest, QStringLiteral("trip")); });
        CDlgAutoImport dialog;
        // The result is 1 for both answers, so it does not tell whether anything was copied; the
        // items have to be looked at.
        EXPECT_EQ(dialog.DoModal(), 1);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.DestinationPath(), m_albumDir + QStringLiteral("/trip"));
        // One message on "yes" as well: the plain JPEG and the RAW file are passed over in silence
        // when other files were imported. Compare the next test, where nothing is accepted.
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.messages()[0].text, kConfirm);
        EXPECT_EQ(recorder.messages()[0].caption, kCaption);
        EXPECT_EQ(recorder.messages()[0].type, unsigned(MB_YESNO | MB_ICONEXCLAMATION));
        const QList<StoredItem> items = Items();
        // The "no" pass has to come first, since the album can be expected empty only before the
        // "yes" pass fills it.
        if (answer == IDNO) {
            EXPECT_TRUE(items.isEmpty());
            continue;
        }
        ASSERT_EQ(Titles(items),
            (QStringList{
                QStringLiteral("IMG_0001"), QStringLiteral("IMG_0002"), QStringLiteral("MVI_0003")}));
        for (const StoredItem& item : items) {
            EXPECT_EQ(item.folder, QStringLiteral("trip"));
            EXPECT_TRUE(QFile::exists(m_albumDir + QStringLiteral("/trip/") + item.name));
        }
    }
}

// When each file on the card is of a refused kind, the copy ends with the failure message, though
// the same files go unmentioned beside accepted ones.
TEST_F(CardCopyTest, SimpleModeWithOnlyRawFilesEndsWithTheFailureMessage)
{
    ASSERT_TRUE(cardfx::MakeRawFile(m_folder + QStringLiteral("IMG_0001.CR2")));
    ASSERT_TRUE(cardfx::MakeRawFile(m_folder + QStringLiteral("IMG_0002.NEF")));
    cardfx::RegisteredDestination registered(m_dbPath, m_albumDir);
    m_frame->Settings().KankyoImportCamwardenMode = 0;
    MessageRecorder recorder;
    recorder.queueAnswer(IDYES);
    // The empty path chooses the album itself, not a folder in it.
    testsupport::WhenModal(
        "CDlgImportDest", [](QWidget* dest) { cardfx::ChooseDestination(dest, QString()); });
    CDlgAutoImport dialog;
    EXPECT_EQ(dialog.DoModal(), 1);
    // The confirmation comes first and the failure after it. Only the first takes the queued
    // IDYES; the second has just an OK button.
    ASSERT_EQ(recorder.count(), 2u);
    EXPECT_EQ(recorder.messages()[0].text, kConfirm);
    EXPECT_EQ(recorder.messages()[1].text, kSomeFailed);
    EXPECT_EQ(recorder.messages()[1].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(Items().isEmpty());
}

// The middle one of three files goes, so the result shows both that the copy went on after the
// failure and that the earlier file was kept.
TEST_F(CardCopyTest, AFilePulledFromTheCardIsReportedAndTheOthersImported)
{
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"})
        ASSERT_TRUE(
            cardfx::MakeExifJpeg(m_folder + QLatin1String(name), QSize(160, 120), "2021:05:03 10:00:00"));
    MessageRecorder recorder;
    CDlgAutoImport dialog;
    RunStandard(dialog, [&] {
        Button(&dialog, "selectAllButton")->click();
        // Removed after it was listed and marked, so the dialog still believes in it when the copy
        // starts.
        ASSERT_TRUE(QFile::remove(m_folder + QStringLiteral("IMG_0002.JPG")));
        Button(&dialog, "copyButton")->click();
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.lastText(), kSomeFailed);
        EXPECT_EQ(recorder.lastCaption(), kCaption);
        // The folder is listed again, without the file that went.
        EXPECT_EQ(dialog.CardFiles(),
            (QStringList{QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0003.JPG")}));
        // Relisting clears the marks: two files are left and neither is marked, so a second press
        // cannot import them twice.
        EXPECT_EQ(dialog.CheckMarks(), QByteArray(2, 0));
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_EQ(Titles(Items()), (QStringList{QStringLiteral("IMG_0001"), QStringLiteral("IMG_0003")}));
}

// Simple mode tests every card file again at copy time: one pulled from the
// card after it was listed is not passed over in silence as a file of a kind
// the import does not take.
TEST_F(CardCopyTest, SimpleModeReportsAFileThatVanishedBeforeItsTurn)
{
    // The third of four files will go; IMG_0004 in the result then proves that the copy does not
    // stop there.
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG"})
        ASSERT_TRUE(
            cardfx::MakeExifJpeg(m_folder + QLatin1String(name), QSize(160, 120), "2021:05:03 10:00:00"));
    cardfx::RegisteredDestination registered(m_dbPath, m_albumDir);
    m_frame->Settings().KankyoImportCamwardenMode = 0;
    MessageRecorder recorder;
    recorder.queueAnswer(IDYES);
    // The card's files are listed before the destination is asked for.
    testsupport::WhenModal("CDlgImportDest", [this](QWidget* dest) {
        ASSERT_TRUE(QFile::remove(m_folder + QStringLiteral("IMG_0003.JPG")));
        cardfx::ChooseDestination(dest, QString());
    });
    CDlgAutoImport dialog;
    EXPECT_EQ(dialog.DoModal(), 1);
    // The confirmation and the failure message. A file refused for its kind would have added no
    // second message, as the test of simple mode above shows.
    ASSERT_EQ(recorder.count(), 2u);
    EXPECT_EQ(recorder.messages()[0].text, kConfirm);
    EXPECT_EQ(recorder.messages()[1].text, kSomeFailed);
    EXPECT_EQ(recorder.messages()[1].caption, kCaption);
    EXPECT_EQ(Titles(Items()),
        (QStringList{QStringLiteral("IMG_0001"), QStringLiteral("IMG_0002"), QStringLiteral("IMG_0004")}));
}

// In standard mode a marked file whose thumbnail was never made (its cell never
// scrolled into view) is tested at copy time; when it has gone, the copy says
// so instead of reporting success.
TEST_F(CardCopyTest, AMarkedFileNeverShownThatVanishedIsReported)
{
    // Must be more than the dialog shows at once, or each thumbnail would be made on opening. The
    // number is padded to four digits, so 7 becomes IMG_0007.JPG and name order equals number
    // order.
    constexpr int kFiles = 60;
    for (int i = 1; i <= kFiles; ++i)
        ASSERT_TRUE(
            cardfx::MakeExifJpeg(m_folder + QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')),
                QSize(160, 120), "2021:05:03 10:00:00"));
    MessageRecorder recorder;
    CDlgAutoImport dialog;
    QString gone;
    RunStandard(dialog, [&] {
        Button(&dialog, "selectAllButton")->click();
        // The marks run parallel to the file list, and a zero means that the thumbnail was not
        // tried yet. Taking the last one gives the file furthest from the view; -1 means there is
        // none, and the next line stops on it.
        const int unseen = int(dialog.LoadedMarks().lastIndexOf(char(0)));
        ASSERT_GE(unseen, 0) << "every cell was shown: the card needs more files";
        // The name is kept now because the list may change with the copy, and the index would then
        // point to another file.
        gone = dialog.CardFiles().at(unseen);
        ASSERT_TRUE(QFile::remove(m_folder + gone));
        Button(&dialog, "copyButton")->click();
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.lastText(), kSomeFailed);
        EXPECT_EQ(recorder.lastCaption(), kCaption);
    });
    const QStringList titles = Titles(Items());
    EXPECT_EQ(titles.size(), kFiles - 1);
    // Titles carry no extension, so IMG_0060.JPG has to be looked for as IMG_0060.
    EXPECT_FALSE(titles.contains(QFileInfo(gone).completeBaseName()));
}

TEST_F(CardCopyTest, CancelKeepsTheFilesImportedSoFar)
{
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"})
        ASSERT_TRUE(
            cardfx::MakeExifJpeg(m_folder + QLatin1String(name), QSize(160, 120), "2021:05:03 10:00:00"));
    MessageRecorder recorder;
    CDlgAutoImport dialog;
    // Cancel is pressed while the first file is being imported: the progress
    // dialog reports it when it is next asked, after that file.
    QTimer press;
    // With interval 0 the timer fires each time the event loop is run, so it watches the progress
    // dialog from within the copy.
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
        // The pointer is null until the copy has made its progress dialog, and the index 1 means
        // that the first file is in work.
        if (CDlgImportProgress* progress = dialog.ImportProgress(); progress && progress->m_nFileIndex == 1) {
            progress->OnCancel();
            press.stop();
        }
    });
    int result = -1;
    RunStandard(dialog, [&] {
        Button(&dialog, "selectAllButton")->click();
        press.start();
        // Called directly instead of through the button, because a click does not hand back the
        // result code.
        result = dialog.CopySelectedFiles();
        EXPECT_EQ(dialog.ImportProgress(), nullptr); // gone on this way out too
    });
    EXPECT_EQ(result, CARD_COPY_CANCELLED);
    // Cancelling is the user's own wish and is not reported as a failure.
    EXPECT_TRUE(recorder.messages().empty()) << qPrintable(recorder.lastText());
    EXPECT_EQ(Titles(Items()), QStringList{QStringLiteral("IMG_0001")});
}

TEST_F(CardCopyTest, DateFolderPreferenceSortsTheFilesByShootingDay)
{
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        m_folder + QStringLiteral("IMG_0001.JPG"), QSize(160, 120), "2021:05:03 10:00:00"));
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        m_folder + QStringLiteral("IMG_0002.JPG"), QSize(160, 120), "2021:05:04 10:00:00"));
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        m_folder + QStringLiteral("IMG_0003.JPG"), QSize(160, 120), "2021:05:04 11:00:00"));
    m_frame->Settings().KankyoImportDate = 1;
    // A reference to the live settings: the expected folder names are built with the same formats
    // as the import uses, so the test does not depend on which format is set.
    const auto& formats = m_frame->Settings().KankyoImportDateFormat;
    MessageRecorder recorder;
    CDlgAutoImport dialog;
    RunStandard(dialog, [&] {
        Button(&dialog, "selectAllButton")->click();
        Button(&dialog, "copyButton")->click();
    });
    EXPECT_TRUE(recorder.messages().empty()) << qPrintable(recorder.lastText());
    const QList<StoredItem> items = Items();
    ASSERT_EQ(items.size(), 3);
    const QString day3 = MakeDateFolderName(2021, 5, 3, formats);
    const QString day4 = MakeDateFolderName(2021, 5, 4, formats);
    EXPECT_EQ(items[0].folder, day3);
    // Both files of 4 May go into one folder, although their times differ by an hour.
    EXPECT_EQ(items[1].folder, day4);
    EXPECT_EQ(items[2].folder, day4);
    for (const StoredItem& item : items)
        EXPECT_TRUE(QFile::exists(m_albumDir + u'/' + item.folder + u'/' + item.name))
            << qPrintable(item.name);
}

TEST_F(CardCopyTest, DestinationInAnotherAlbumOpensThatAlbum)
{
    ASSERT_TRUE(cardfx::MakeExifJpeg(
        m_folder + QStringLiteral("IMG_0001.JPG"), QSize(160, 120), "2021:05:03 10:00:00"));
    // The other album's folder begins with the current album's whole name: only
    // a whole leading folder makes a file part of an album.
    const QString otherDir = m_albumDir + QStringLiteral("2");
    // For an album folder "album" this makes "album2/trip", which a comparison of leading
    // characters alone would count as part of "album".
    ASSERT_TRUE(QDir().mkpath(otherDir + QStringLiteral("/trip")));
    const QString otherDb = otherDir + QStringLiteral("/QF_desktop.mdb");
    // CreateDesktopDB returns something that tests false on success, hence ASSERT_FALSE.
    ASSERT_FALSE(CreateDesktopDB(otherDb, QStringLiteral("Local002.mdb")));
    DesktopEntry e;
    e.Path = otherDb;
    e.LocalDBName = QStringLiteral("Local002.mdb");
    // The entry's index counts from 0 and the desktop number from 1, so index 1 is desktop 2.
    const int otherNo = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;

    MessageRecorder recorder;
    CDlgAutoImport dialog;
    RunStandard(dialog, [&] {
        // The path and the text shown for it are kept apart, so both are set, in place of a walk
        // through the destination dialog.
        dialog.SetDestinationPath(otherDir + QStringLiteral("/trip"));
        dialog.SetDestinationText(otherDir + QStringLiteral("/trip"));
        Button(&dialog, "selectAllButton")->click();
        Button(&dialog, "copyButton")->click();
    });
    EXPECT_TRUE(recorder.messages().empty()) << qPrintable(recorder.lastText());

    int kind = 0;
    int number = 0;
    // The copy must have changed the current album, since the one opened by SetUp does not hold
    // the destination.
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    EXPECT_EQ(kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(number, otherNo);
    FolderData selected;
    g_DesktopManager.GetSelection(&selected, nullptr);
    // The selected folder's path is relative to the album it lies in, while the tree below is
    // addressed by the full path.
    EXPECT_EQ(selected.Path, QStringLiteral("trip"));
    EXPECT_EQ(selected.Kind, NK_LOCAL_FOLDER);
    EXPECT_EQ(selected.DesktopNo, otherNo);
    EXPECT_TRUE(m_frame->view.tree.selected.contains(otherDir + QStringLiteral("/trip")));
    // Items now reads the other album, because that one has become current.
    const QList<StoredItem> items = Items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].folder, QStringLiteral("trip"));
    EXPECT_TRUE(QFile::exists(otherDir + QStringLiteral("/trip/") + items[0].name));
    EXPECT_FALSE(QFile::exists(m_albumDir + u'/' + items[0].name));
}
