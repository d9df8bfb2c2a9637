// The card maker's design dialog driven offscreen over a generated album under
// the documents folder: the album tree and picture list, the check boxes of the
// card list, automatic registration and clearing by view, loading and saving,
// the keyboard, and the preview of the cards.
#include "platform/settings/profile.h"
#include "print/cards/cardalbums.h"
#include "print/cards/cardface.h"
#include "print/cards/cardfile.h"
#include "print/cards/dlgmaketrump.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"
#include "support/testenv.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Encodes a solid colour as JPEG in memory. JPEG is lossy, so a test that looks at the decoded
// colour should use a threshold instead of an exact value.
QByteArray JpegBytes(int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, "JPEG", 90));
    return bytes;
}

// A failed assertion ends only this helper. SetUp records the failure but carries on with its next
// line.
void WriteBrowser(const QString& name, const QString& value)
{
    ASSERT_TRUE(WriteProfileString(QStringLiteral("Browser"), name, value));
}

// QImage's == reports images of different formats as unequal, so both sides of a comparison go
// through here first.
QImage Rgb(const QImage& img)
{
    return img.convertToFormat(QImage::Format_RGB32);
}

// Builds a real album on disk and in a database, and makes it known both to the desktop manager
// and to the profile. Tests then call Open() and drive the dialog through its numbered controls,
// checking the design behind it. The helpers that reach into m_dlg need Open() to have run.
class CardMakerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProfileForTests();
        Profile().clear();
        // Both folders are process-wide globals, so they are kept here and put back in TearDown
        // for the tests that follow.
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        const QString documents = CardDocumentsFolder();
        // TearDown leaves the album folder on disk, so each test in a run takes its own names: the
        // first gets カード1 and Local1.mdb, the second カード2 and Local2.mdb.
        static int counter = 0;
        m_albumName = QStringLiteral("カード%1").arg(++counter);
        m_albumDir = documents + u'/' + m_albumName;
        ASSERT_TRUE(QDir().mkpath(m_albumDir));
        const QString dbPath = m_albumDir + QStringLiteral("/QF_desktop.mdb");
        // False is success here, as with LookupFolder below, whereas OpenDesktop, AddFolder and
        // AddItem return true on success.
        ASSERT_FALSE(CreateDesktopDB(dbPath, QStringLiteral("Local%1.mdb").arg(counter)));
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local%1.mdb").arg(counter);
        e.Volume = m_albumDir;
        // The manager returns an index one below the album number, and it is the number that
        // OpenDesktop and the folder records take.
        m_albumNo = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        // The dialog finds its albums through these profile entries, so they must name the same
        // database and folder as the manager's entry above. The digit at the end of the key pairs
        // a path with its volume.
        WriteBrowser(QStringLiteral("LocalDesktopPath0"), dbPath);
        WriteBrowser(QStringLiteral("LocalDesktopVolume0"), m_albumDir);
        // An album whose folder is gone.
        WriteBrowser(QStringLiteral("LocalDesktopPath1"), QStringLiteral("/nonexistent/gone/QF_desktop.mdb"));
        WriteBrowser(QStringLiteral("LocalDesktopVolume1"), QStringLiteral("/nonexistent/gone"));
        // The manager has a single current database, which db() returns. It must be open before
        // the folders, items and thumbnails below are added.
        ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, m_albumNo, false));
        m_root.Desktop = true;
        m_root.Kind = NK_LOCAL_ALBUM;
        m_root.DesktopNo = m_albumNo;
        ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), m_root, false));

        // The tests count on this layout: trip holds three good pictures, day2 one with a bad
        // thumbnail, and videos no picture at all.
        m_trip = Folder(QStringLiteral("trip"));
        m_day2 = Folder(QStringLiteral("trip/day2"));
        m_videos = Folder(QStringLiteral("videos"));
        // This folder and the side folders below exist on disk only, with no folder row. A tree
        // that listed every directory would show six children under the album instead of two.
        ASSERT_TRUE(QDir().mkpath(m_albumDir + QStringLiteral("/.hidden")));
        // The album's own side folders, as a new album has them beside its
        // database.
        for (const char* side :
            {"/QF_desktop.mdb.xml", "/QF_desktop.mdb.feat", "/QF_desktop.mdb.Original/sub"})
            ASSERT_TRUE(QDir().mkpath(m_albumDir + QString::fromLatin1(side)));
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        // These must stay the first calls of Picture(), so that m_pictures and m_itemNos share the
        // indexes 0 to 2. The dates run from 1 to 3 January, which makes p0, p1, p2 the date order
        // too.
        for (int i = 0; i < 3; ++i)
            m_pictures << Picture(m_trip, QStringLiteral("p%1").arg(i), i, JpegBytes(160, 120, colours[i]));
        // Only the thumbnail bytes are unreadable. The picture file that Picture() writes is a
        // valid JPEG.
        m_badThumb = Picture(m_day2, QStringLiteral("bad"), 0, QByteArray("not a picture"));
        ItemData video;
        video.Title = QStringLiteral("clip");
        video.Ext = QStringLiteral("mp4");
        // Picture() uses 5 for its items. The different type is what keeps this one out of the
        // picture list, and it needs neither a file nor a thumbnail.
        video.ItemType = 6;
        video.FolderNo = m_videos.FolderNo;
        ASSERT_TRUE(db().AddItem(video));
        // Favourite mark 3 on the second picture.
        ItemData marked;
        marked.ItemNo = m_itemNos[1];
        // The row is read in full before one field is changed, and UPD_EXTFLAG names the field to
        // be written back.
        ASSERT_TRUE(db().GetItem(marked));
        marked.ExtFlag = 64;
        ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_EXTFLAG, marked));

        // The dialog opens on the folder selected here, so this has to happen before Open().
        g_DesktopManager.SetSelection(m_trip, nullptr);
    }
    void TearDown() override
    {
        // The dialog goes first, while the database it was opened on and the program folders are
        // still in place.
        m_dlg.reset();
        (void)db().CloseDatabase(); // tearing down
        // The manager outlives the test, so its entries are dropped before the next SetUp adds an
        // album.
        g_DesktopManager.FreeDesktopEntries();
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
    }
    static CdbDatabase& db() { return g_DesktopManager.m_db; }

    // Makes the directory and its database row together. The path is relative to the album and the
    // label is its last part: "trip/day2" gets the label "day2". Kind and DesktopNo are filled in
    // on the returned record, so that it can serve as a selection.
    FolderData Folder(const QString& path)
    {
        EXPECT_TRUE(QDir().mkpath(m_albumDir + u'/' + path));
        FolderData f;
        f.Path = path;
        f.Label = path.section(u'/', -1);
        EXPECT_TRUE(db().AddFolder(f));
        f.Kind = NK_LOCAL_FOLDER;
        f.DesktopNo = m_albumNo;
        return f;
    }
    // A picture item with its file and its thumbnail row; items are dated in
    // the order they are made.
    QString Picture(const FolderData& folder, const QString& title, int order, const QByteArray& thumb)
    {
        const QString path = m_albumDir + u'/' + folder.Path + u'/' + title + QStringLiteral(".jpg");
        // The file is dark yellow and of another size than the thumbnail. A strongly red tile in
        // the list can therefore only have come from the thumbnail row.
        EXPECT_TRUE(testsupport::WriteBytes(path, JpegBytes(300, 200, Qt::darkYellow)));
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = 5;
        item.FolderNo = folder.FolderNo;
        // The order is added to the day of the month, so 0 gives 1 January and 2 gives 3 January.
        // It must stay below 31 to remain a valid date.
        item.ItemDateTime = COleDateTime(2020, 1, 1 + order, 10, 0, 0);
        EXPECT_TRUE(db().AddItem(item));
        ThumbData t;
        t.ItemNo = item.ItemNo;
        t.ThumbSizeX = 160;
        t.ThumbSizeY = 120;
        t.ThumbData = thumb;
        EXPECT_TRUE(db().AddThumbnail(t));
        // The item number is known only after AddItem has stored the row.
        m_itemNos << item.ItemNo;
        return path;
    }

    // Calls OnInitDialog directly and shows the window without a modal loop, so the test keeps
    // control. The wait matters because the click helpers take positions from laid-out, visible
    // lists.
    CDlgMakeTrump& Open()
    {
        m_dlg = std::make_unique<CDlgMakeTrump>();
        EXPECT_TRUE(m_dlg->OnInitDialog());
        m_dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        return *m_dlg;
    }
    QTreeWidget* Tree() { return m_dlg->GetDlgItem<QTreeWidget>(1500); }
    QTreeWidget* Cards() { return m_dlg->GetDlgItem<QTreeWidget>(1513); }
    QListWidget* PictureList() { return m_dlg->GetDlgItem<QListWidget>(1504); }
    void ClickButton(int id) { QTest::mouseClick(m_dlg->GetDlgItem<QAbstractButton>(id), Qt::LeftButton); }
    // A click on the cell of the card list.
    void ClickCard(int row, int column)
    {
        // The rectangle is in viewport coordinates, so the click goes to the viewport. Eight
        // pixels from the left edge lands on the check box in column 0 and on the card name in
        // column 1. The row must be scrolled into view.
        QTreeWidget* cards = Cards();
        const QRect cell = cards->visualRect(cards->model()->index(row, column));
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 8, cell.center().y()));
    }
    void ClickPicture(int index)
    {
        QListWidget* list = PictureList();
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
    }
    // Takes a row of the shown view, while Card() takes a card number from 0. They agree for all
    // cards and for spades, but row 1 is card 40 under hearts and card 53 under jokers.
    bool Checked(int row) { return Cards()->topLevelItem(row)->checkState(0) == Qt::Checked; }
    QString Card(int n) { return m_dlg->Design().pictures[size_t(n)]; }
    // Follows the texts down from the top level, taking the first child that matches at each step.
    // A null node stands for the top level, and a missing step or an empty list gives null.
    QTreeWidgetItem* Node(const QStringList& texts)
    {
        QTreeWidgetItem* node = nullptr;
        for (const QString& t : texts) {
            QTreeWidgetItem* next = nullptr;
            const int count = node ? node->childCount() : Tree()->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* c = node ? node->child(i) : Tree()->topLevelItem(i);
                if (c->text(0) == t)
                    next = c;
            }
            if (!next)
                return nullptr;
            node = next;
        }
        return node;
    }

    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> m_frame;
    // Takes the place of the message boxes. A question with no queued answer counts as accepted,
    // so a test queues IDCANCEL before the click that asks. It is declared before m_dlg and so
    // outlives it.
    testsupport::MessageRecorder m_boxes;
    std::unique_ptr<CDlgMakeTrump> m_dlg;
    QString m_albumName;
    QString m_albumDir;
    int m_albumNo = 0;
    FolderData m_root, m_trip, m_day2, m_videos;
    QStringList m_pictures;
    QString m_badThumb;
    // In order of creation: 0 to 2 are the pictures of trip, 3 is the one with the bad thumbnail.
    QList<qint32> m_itemNos;

private:
    QString m_savedProgramDir;
    QString m_savedUserDataDir;
};

TEST_F(CardMakerTest, TheTreeShowsTheAlbumsAndTheListThePictures)
{
    Open();
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    const QString albumText = QStringLiteral("マイ ドキュメント/") + m_albumName;
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("アルバム"));
    EXPECT_EQ(Tree()->topLevelItem(1)->text(0), QStringLiteral("リムーバブル"));
    // The vanished album is left out; the hidden folder and the album's side
    // folders too.
    QTreeWidgetItem* album = Node({QStringLiteral("アルバム"), albumText});
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(Tree()->topLevelItem(0)->childCount(), 1);
    ASSERT_EQ(album->childCount(), 2);
    EXPECT_EQ(album->child(0)->text(0), QStringLiteral("trip"));
    EXPECT_EQ(album->child(1)->text(0), QStringLiteral("videos"));
    EXPECT_NE(Node({QStringLiteral("アルバム"), albumText, QStringLiteral("trip"), QStringLiteral("day2")}),
        nullptr);

    // The main window's folder is selected and its pictures listed in date order.
    EXPECT_EQ(Tree()->currentItem(), album->child(0));
    EXPECT_EQ(m_dlg->PicturePaths(), m_pictures);
    ASSERT_EQ(PictureList()->count(), 3);
    const QImage tile = Rgb(PictureList()->item(0)->icon().pixmap(QSize(115, 115)).toImage());
    EXPECT_EQ(tile.size(), QSize(115, 115));
    EXPECT_EQ(QColor(tile.pixel(57, 57)).red() > 200, true);
    // 120 x 115 / 160 gives a height of 86, which leaves about 14 black rows above and below. Row
    // 5 is in the upper bar and row 57 in the picture.
    EXPECT_EQ(QColor(tile.pixel(57, 5)), QColor(Qt::black)); // 160 x 120 fitted 115 x 86 on black

    // An undecodable thumbnail gives the placeholder, in step with the paths.
    Tree()->setCurrentItem(
        Node({QStringLiteral("アルバム"), albumText, QStringLiteral("trip"), QStringLiteral("day2")}));
    ASSERT_EQ(m_dlg->PicturePaths(), QStringList{m_badThumb});
    ASSERT_EQ(PictureList()->count(), 1);
    EXPECT_EQ(Rgb(PictureList()->item(0)->icon().pixmap(QSize(115, 115)).toImage()), Rgb(PlaceholderTile()));

    // A folder of videos shows no pictures.
    Tree()->setCurrentItem(album->child(1));
    EXPECT_EQ(PictureList()->count(), 0);
    // The list is empty, but the folder still belongs to an album, and that is enough to keep the
    // favourites usable.
    EXPECT_TRUE(m_dlg->GetDlgItem(1516)->isEnabled());
    // Favourite mark 3 lists the marked picture of the album.
    ClickButton(1516);
    // The marked picture lies in trip while videos is the current folder, so the search covers
    // more than the current folder.
    EXPECT_EQ(m_dlg->PicturePaths(), QStringList{m_pictures[1]});
    EXPECT_EQ(PictureList()->count(), 1);

    // A root empties the list and disables the favourites.
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    EXPECT_EQ(PictureList()->count(), 0);
    EXPECT_EQ(m_dlg->SelectedPicture(), -1);
    for (int id = 1514; id <= 1519; ++id)
        EXPECT_FALSE(m_dlg->GetDlgItem(id)->isEnabled()) << id;

    // The album node is found again from its shown text.
    Tree()->setCurrentItem(album);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    // No picture lies directly in the album's own folder, so an empty list is right here, and the
    // message count shows that the album was found.
    EXPECT_TRUE(m_dlg->PicturePaths().isEmpty());
    EXPECT_TRUE(m_dlg->GetDlgItem(1514)->isEnabled());
}

TEST_F(CardMakerTest, CheckBoxesRegisterTheSelectedPicture)
{
    Open();
    EXPECT_EQ(m_dlg->SelectedPicture(), -1);
    // No picture selected: a message, the box stays off.
    ClickCard(0, 0);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("画像が選択されていません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("vorozuza"));
    EXPECT_FALSE(Checked(0));
    EXPECT_TRUE(Card(0).isEmpty());

    ClickPicture(1);
    EXPECT_EQ(m_dlg->SelectedPicture(), 1);
    // Forgets the earlier message, so that the count below speaks for the next click alone.
    m_boxes.clear();
    ClickCard(0, 0);
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_EQ(Card(0), m_pictures[1]);
    EXPECT_TRUE(Checked(0));
    EXPECT_TRUE(Cards()->topLevelItem(0)->isSelected());

    // The card name only shows the card.
    ClickCard(5, 1);
    EXPECT_EQ(m_dlg->CurrentRow(), 5);
    // Picture 1 is still selected, so the empty card shows that a click on the name registers
    // nothing.
    EXPECT_TRUE(Card(5).isEmpty());
    EXPECT_FALSE(Checked(5));

    // Clicking a checked box takes the picture off again.
    ClickCard(0, 0);
    EXPECT_TRUE(Card(0).isEmpty());
    EXPECT_FALSE(Checked(0));

    // With no picture selected, a card with a picture loses it without a message.
    m_dlg->MutableDesign().pictures[3] = m_pictures[2];
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    ClickButton(1208); // spades, so that the list is shown anew
    ASSERT_TRUE(Checked(3));
    m_boxes.clear();
    ClickCard(3, 0);
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_TRUE(Card(3).isEmpty());
    EXPECT_FALSE(Checked(3));
}

TEST_F(CardMakerTest, AutomaticRegistrationAndClearingWorkOnTheShownView)
{
    Open();
    // One card of the spades is already taken, and so is one heart outside the view that gets
    // filled.
    m_dlg->MutableDesign().pictures[2] = QStringLiteral("/kept/three.jpg");
    m_dlg->MutableDesign().pictures[40] = m_pictures[0];
    ClickButton(1208);
    EXPECT_EQ(m_dlg->CurrentFilter(), CDlgMakeTrump::FilterSpade);
    QTreeWidgetItem* firstRow = Cards()->topLevelItem(0);
    ClickButton(1208); // the shown view again: the list is not made anew
    EXPECT_EQ(Cards()->topLevelItem(0), firstRow);

    ClickButton(1498);
    // Empty cards take the pictures in turn. Card 2 is passed over and uses up no picture, so card
    // 3 gets p2 and card 4 starts again with p0. The twelve empty cards make four full rounds.
    const QStringList expected{m_pictures[0], m_pictures[1], QStringLiteral("/kept/three.jpg"), m_pictures[2],
        m_pictures[0], m_pictures[1], m_pictures[2], m_pictures[0], m_pictures[1], m_pictures[2],
        m_pictures[0], m_pictures[1], m_pictures[2]};
    for (int n = 0; n < 13; ++n) {
        EXPECT_EQ(Card(n), expected[n]) << n;
        EXPECT_TRUE(Checked(n)) << n;
    }
    // The other views stay as they were: beyond the spades only card 40, set above, has a picture.
    for (int n = 13; n < kCardCount; ++n)
        EXPECT_EQ(Card(n).isEmpty(), n != 40) << n;
    EXPECT_EQ(m_dlg->SelectedPicture(), 0);

    // Clearing the hearts leaves the spades.
    ClickButton(1210);
    // Hearts begin at card 39, so row 1 is card 40.
    ASSERT_TRUE(Checked(1));
    ClickButton(1499);
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("現在表示されているリストの登録をすべて解除します。\nよろしいですか？"));
    EXPECT_TRUE(Card(40).isEmpty());
    EXPECT_FALSE(Checked(1));
    EXPECT_EQ(Card(0), m_pictures[0]);

    // Cancelled, nothing is cleared.
    ClickButton(1208);
    // The box is answered during the click, so the answer has to be queued beforehand.
    m_boxes.queueAnswer(IDCANCEL);
    ClickButton(1499);
    EXPECT_EQ(Card(0), m_pictures[0]);

    // A folder without pictures.
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    ClickButton(1498);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("選択フォルダ内に画像がありません。"));
}

TEST_F(CardMakerTest, LoadingShowsAllCardsAndSavingKeepsTheFile)
{
    Open();
    const QString dir = testsupport::MakeTempDir();
    CardDesign saved;
    saved.pictures[0] = m_pictures[0];
    saved.pictures[44] = m_pictures[2];
    // This file is never made. Loading must leave card 45 empty and name the path in a message,
    // yet still take over the rest of the design.
    saved.pictures[45] = dir + QStringLiteral("/gone.jpg");
    saved.SetImaStyle = 3;
    saved.BkImage = 1;
    const QString file = dir + QStringLiteral("/deck.trp");
    ASSERT_TRUE(WriteCardFile(file, saved));
    QString answer = file;
    // Stands in for the file dialog for both loading and saving. It holds a reference to answer,
    // so assigning a new path redirects the next click.
    m_dlg->m_chooseCardFile = [&answer](QWidget*, bool) { return answer; };

    // Leaves the opening view, so that the return to all cards can only come from loading.
    ClickButton(1210);
    ClickButton(1325);
    EXPECT_EQ(m_dlg->CurrentFilter(), CDlgMakeTrump::FilterAll);
    EXPECT_EQ(m_dlg->CurrentRow(), 0);
    EXPECT_EQ(Card(0), m_pictures[0]);
    EXPECT_EQ(Card(44), m_pictures[2]);
    EXPECT_TRUE(Card(45).isEmpty());
    EXPECT_TRUE(Checked(44));
    EXPECT_EQ(m_dlg->LayoutStyle(), 3);
    EXPECT_TRUE(m_dlg->BackPicturePath().endsWith(QStringLiteral("/TrBkImage/back_green.bmp")));
    // The question comes first and the missing picture last, with room for other messages between
    // them.
    ASSERT_GE(m_boxes.count(), 2u);
    EXPECT_EQ(m_boxes.messages()[0].text,
        QStringLiteral("読み込みをすると現在の登録情報は失われます。\nよろしいですか？"));
    EXPECT_EQ(m_boxes.lastText(), dir + QStringLiteral("/gone.jpgが見つかりません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("vorozuza - 読み込み"));

    // A refused file changes nothing.
    answer = dir + QStringLiteral("/deck.TRP");
    // The same bytes under a name that differs only in the case of its extension, so the refusal
    // comes from the name. The copy needs a file system that tells the two names apart.
    ASSERT_TRUE(QFile::copy(file, answer));
    ClickButton(1325);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("対応形式のファイルではないため読み込めません。"));
    EXPECT_EQ(Card(44), m_pictures[2]);

    // Saving writes what the controls show; a save that fails says so.
    answer = dir + QStringLiteral("/again.trp");
    ClickButton(1324);
    CardDesign back;
    ASSERT_EQ(LoadCardFile(answer, &back, nullptr), CardFileStatus::Ok);
    EXPECT_EQ(back.pictures, m_dlg->Design().pictures);
    EXPECT_EQ(back.SetImaStyle, 3);
    EXPECT_EQ(back.BkImage, 1);
    answer = dir + QStringLiteral("/no/such/folder.trp");
    ClickButton(1324);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("保存処理を行うことができませんでした。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("vorozuza - 保存"));
}

TEST_F(CardMakerTest, TheKeysAndThePreviewFollowTheCards)
{
    Open();
    QTreeWidget* cards = Cards();
    cards->setFocus();
    const QImage first = m_dlg->PreviewImage();
    QTest::keyClick(cards, Qt::Key_Up);
    EXPECT_EQ(m_dlg->CurrentRow(), 0);
    EXPECT_EQ(m_dlg->PreviewImage(), first);
    QTest::keyClick(cards, Qt::Key_Down);
    EXPECT_EQ(m_dlg->CurrentRow(), 1);

    // The ace of hearts: a red "A" at the upper left and below.
    ClickButton(1210);
    const QImage ace = m_dlg->PreviewImage();
    ASSERT_EQ(ace.size(), m_dlg->PreviewSize());
    // The boxes come from the dialog's own layout function, given the preview's size and the
    // design's font, so the test holds no fixed pixel positions.
    const auto boxes = RankMarkBoxes(ace.size(), 1, RankFontOf(m_dlg->Design()));
    // Counts only pixels of exactly the rank's red. Smoothed edges of the letter do not match,
    // hence the modest minimum of 20. pixel() returns an opaque alpha, which is why 0xFF000000 is
    // added.
    auto reds = [](const QImage& img, const QRect& box) {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                n += img.pixel(x, y) == (kRedRank | 0xFF000000u);
        return n;
    };
    EXPECT_GT(reds(ace, boxes.first), 20);
    EXPECT_GT(reds(ace, boxes.second), 20);

    // The jokers: the joker marks and no rank.
    ClickButton(1211);
    QTest::keyClick(cards, Qt::Key_Down);
    EXPECT_EQ(m_dlg->CurrentRow(), 1);
    QTest::keyClick(cards, Qt::Key_Down); // the last row: nothing
    EXPECT_EQ(m_dlg->CurrentRow(), 1);
    // The expected face is built with the drawing functions and compared pixel for pixel, so a
    // rank drawn on the joker would fail.
    QImage joker = CardFrontImage(m_dlg->PreviewSize());
    DrawSuitMarks(joker, SuitMarkBitmap(SuitJoker), true);
    EXPECT_EQ(m_dlg->PreviewImage(), joker);
    EXPECT_EQ(cards->topLevelItem(1)->text(1), QStringLiteral("ＪＯＫＥＲ2"));

    // A picture on a card is drawn on the face; the back fills the card.
    m_dlg->MutableDesign().pictures[53] = m_pictures[0];
    ClickCard(1, 1);
    EXPECT_NE(m_dlg->PreviewImage(), joker);
    ClickButton(1205);
    const QImage back = m_dlg->PreviewImage();
    EXPECT_EQ(back.size(), m_dlg->PreviewSize());
    // The back picture's frame lies on the card's edges and its ground in the
    // middle, whatever its own size.
    const QImage source(m_dlg->BackPicturePath());
    ASSERT_FALSE(source.isNull());
    // Averages red and blue over the middle half of the width and height, which keeps clear of the
    // frame. Scaling hardly moves such an average, so pictures of different sizes can be compared
    // within 12 levels.
    auto mean = [](const QImage& img) {
        const QRect r(img.width() / 4, img.height() / 4, img.width() / 2, img.height() / 2);
        qint64 red = 0, blue = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                red += qRed(img.pixel(x, y));
                blue += qBlue(img.pixel(x, y));
            }
        const qint64 n = qint64(r.width()) * r.height();
        return std::pair(int(red / n), int(blue / n));
    };
    EXPECT_NEAR(mean(back).first, mean(source).first, 12);
    EXPECT_NEAR(mean(back).second, mean(source).second, 12);
    // One pixel in from two opposite corners, which shows the frame reaching the edges in both
    // directions.
    EXPECT_EQ(QColor(back.pixel(1, 1)), QColor(Qt::white));
    EXPECT_EQ(QColor(back.pixel(back.width() - 2, back.height() - 2)), QColor(Qt::white));
}

TEST_F(CardMakerTest, WithoutAlbumsTheDialogDoesNotOpen)
{
    // SetUp's album is still open in the desktop manager. Emptying the profile alone makes the
    // dialog refuse, so the profile decides which albums it offers.
    ResetProfileForTests();
    Profile().clear();
    // Open() expects the dialog to start, so the refusal is tested on a dialog made here.
    m_dlg = std::make_unique<CDlgMakeTrump>();
    EXPECT_FALSE(m_dlg->OnInitDialog());
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("画像を選択するアルバムが存在しません。\nアルバム登録の追加をしてください。"));
}

} // namespace
