// The three searches started as the user starts them, through their real
// criteria sheets, in a main window with two registered albums: an empty first
// one and the album being browsed, which holds the hits. A search started from
// the results of the one before goes on in the album those results came from;
// a search whose album cannot be opened or read tells why and leaves the views
// showing what they showed.
#include "browser/datapane/folderfixture.h"
#include "platform/dao/daorecordset.h"
#include "search/blur/blursearchservice.h"
#include "search/sheet/dlgsearchfile.h"
#include "search/sheet/dlgsearchpropertysheet.h"
#include "search/sheet/dlgsearchstring.h"
#include "search/similar/dlgsimrelsearchpropertysheet.h"
#include "search/similar/similarsearchservice.h"
#include "search/textsearch/textsearchservice.h"
#include "shell/mainframe/commandids.h"
#include "shell/progress/dlgprogresstext.h"
#include "store/db/storedtext.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <random>
#include <set>
#include <sqlite3.h>

namespace {

using Items = std::set<qint32>;

const QString kNoData = QStringLiteral("検索先にデータがありませんでした。");

class SearchFromResults : public FolderDisplayTest
{
protected:
    // The first registered album: empty, as a new user's default album is.
    void BeforeFrame() override
    {
        m_firstDir = testsupport::MakeTempDir(QStringLiteral("first"));
        m_firstDb = m_firstDir + QStringLiteral("/QF_desktop.mdb");
        ASSERT_FALSE(CreateDesktopDB(m_firstDb, QStringLiteral("Local000.mdb")));
        DesktopEntry e;
        e.Path = m_firstDb;
        e.LocalDBName = QStringLiteral("Local000.mdb");
        e.Volume = QStringLiteral("最初のアルバム");
        ASSERT_EQ(g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e), 0);
    }
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_albumNo, 2);
        m_seamsOfSearch = std::make_unique<ScopedSeams>(
            SeamSet().set<ITextSearch>(&m_text).set<ISimilarSearch>(&m_similar).set<IBlurSearch>(&m_blur));
        // Two pictures alike, one unlike them; comments and measured blur of
        // each known.
        const QString sunset = Picture(QStringLiteral("sunset.jpg"));
        ASSERT_TRUE(QFile::copy(sunset, m_sources + QStringLiteral("/sunset2.jpg")));
        m_sea = Import(sunset).ItemNo;
        m_morning = Import(m_sources + QStringLiteral("/sunset2.jpg")).ItemNo;
        m_street = Import(Noise(QStringLiteral("street.jpg"))).ItemNo;
        ASSERT_GT(m_sea, 0);
        ASSERT_GT(m_morning, 0);
        ASSERT_GT(m_street, 0);
        SetRow(m_sea, "夕焼けの海", 4.0f, 0.0f);
        SetRow(m_morning, "朝の海", 0.0f, 0.0f);
        SetRow(m_street, "夕焼けの街", 0.0f, 2.0f);
        Show(m_root);
        ASSERT_EQ(Shown(), (Items{m_sea, m_morning, m_street}));
    }
    void TearDown() override
    {
        m_seamsOfSearch.reset();
        FolderDisplayTest::TearDown();
    }

    QString Noise(const QString& name)
    {
        QImage img(200, 100, QImage::Format_RGB32);
        std::mt19937 rng(7);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(int(rng() % 256), int(rng() % 64), int(rng() % 256)));
        const QString path = m_sources + u'/' + name;
        EXPECT_TRUE(img.save(path, "JPEG", 90));
        return path;
    }
    static void SetRow(qint32 itemNo, const char* comment, float shake, float defocus)
    {
        db().Execute(QStringLiteral("UPDATE ItemMST SET Comment = ?, TebureLen = ?, TebureAngle = 0, "
                                    "PinbokeRadius = ? WHERE ItemNo = ?"),
            DaoParams{EncodeDbText(QString::fromUtf8(comment)), double(shake), double(defocus), itemNo});
    }
    static Items Shown()
    {
        Items out;
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            out.insert(g_ItemArray.GetAt(i)->Item.ItemNo);
        return out;
    }
    static int SelectedKind()
    {
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        return node.Kind;
    }
    QString Texts() const
    {
        QStringList texts;
        for (const MessageRequest& m : m_boxes.messages())
            texts << m.text;
        return texts.join(u'|');
    }
    static std::pair<int, int> CurrentAlbum()
    {
        int kind = 0, number = 0;
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
        return {kind, number};
    }

    // The text search with the words typed; the file page is left unopened
    // unless album >= 0 chooses the combo's entry. Returns whether 再検索 was
    // enabled when the sheet opened.
    bool RunTextSearch(const QString& words, int album = -1, bool again = false)
    {
        bool againEnabled = false;
        testsupport::WhenModal("CDlgSearchPropertySheet", [&](QWidget* w) {
            auto* sheet = qobject_cast<CDlgSearchPropertySheet*>(w);
            ASSERT_NE(sheet, nullptr);
            againEnabled = sheet->SearchAgainButton()->isEnabled();
            auto* page = qobject_cast<CDlgSearchString*>(sheet->GetPage(0));
            ASSERT_NE(page, nullptr);
            page->WordCombo()->setEditText(words);
            if (album >= 0) {
                ASSERT_TRUE(sheet->SetActivePage(1));
                auto* file = qobject_cast<CDlgSearchFile*>(sheet->GetPage(1));
                file->AlbumCombo()->setCurrentIndex(album);
                ASSERT_TRUE(sheet->SetActivePage(0));
            }
            (again ? sheet->SearchAgainButton() : sheet->SearchButton())->click();
        });
        m_frame->OnCommand(cmd::TextSearch);
        Settle();
        return againEnabled;
    }
    // The blur or similar sheet closed with its search button, the album of the
    // file page (its first page) left as offered, or set to album >= 0.
    void AcceptSheet(const char* sheetClass, int album = -1, int* offered = nullptr)
    {
        testsupport::WhenModal(sheetClass, [album, offered](QWidget* w) {
            auto* sheet = qobject_cast<CDlgSearchPropertySheet*>(w);
            ASSERT_NE(sheet, nullptr);
            auto* file = qobject_cast<CDlgSearchFile*>(sheet->GetPage(0));
            ASSERT_NE(file, nullptr);
            if (offered)
                *offered = file->AlbumCombo()->currentIndex();
            if (album >= 0)
                file->AlbumCombo()->setCurrentIndex(album);
            sheet->SearchButton()->click();
        });
    }
    void RunBlurSearch(int album = -1, int* offered = nullptr)
    {
        AcceptSheet("CDlgDeshakSearchPropertySheet", album, offered);
        m_frame->OnCommand(cmd::BlurSearch);
        Settle();
    }
    void RunSimilarSearch(qint32 query, int album = -1, int* offered = nullptr)
    {
        AcceptSheet("CDlgSimrelSearchPropertySheet", album, offered);
        const int index = IndexOf(query);
        ASSERT_GE(index, 0);
        pane().SearchSimilarItems(index);
        Settle();
    }

    CTextSearchService m_text;
    CSimilarSearchService m_similar;
    CBlurSearchService m_blur;
    std::unique_ptr<ScopedSeams> m_seamsOfSearch;
    QString m_firstDir, m_firstDb;
    qint32 m_sea = 0, m_morning = 0, m_street = 0;
};

TEST_F(SearchFromResults, TextSearchFromTheResultsSearchesTheirAlbum)
{
    EXPECT_FALSE(RunTextSearch(QStringLiteral("夕焼け"))) << "no search yet: nothing to search again";
    EXPECT_EQ(Shown(), (Items{m_sea, m_street}));
    EXPECT_EQ(SelectedKind(), int(NK_SEARCH_RESULT));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(Texts());

    // From the results, the file page never opened: their album.
    EXPECT_TRUE(RunTextSearch(QStringLiteral("海"))) << "the results' album is the last search's";
    EXPECT_EQ(Shown(), (Items{m_sea, m_morning}));
    EXPECT_EQ(CurrentAlbum(), std::make_pair(int(NK_LOCAL_ALBUM), 2));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(Texts());

    // The file page offers their album too, and searching again narrows them.
    RunTextSearch(QStringLiteral("朝"), 1, true);
    EXPECT_EQ(Shown(), (Items{m_morning}));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(Texts());
}

TEST_F(SearchFromResults, BlurSearchFromTheResultsSearchesTheirAlbum)
{
    int offered = -1;
    RunBlurSearch(-1, &offered);
    EXPECT_EQ(offered, 1) << "the browsed album";
    // Shake 4 px and defocus 2 px on a 200 px picture; the still one is no hit.
    EXPECT_EQ(Shown(), (Items{m_sea, m_street}));
    EXPECT_EQ(SelectedKind(), int(NK_SEARCH_RESULT));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(Texts());

    offered = -1;
    RunBlurSearch(-1, &offered);
    EXPECT_EQ(offered, 1) << "the results' album";
    EXPECT_EQ(Shown(), (Items{m_sea, m_street}));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(Texts());
}

TEST_F(SearchFromResults, ACancelledBlurSearchShowsItsHitsWithTheirThumbnails)
{
    // キャンセル pressed in the search's progress dialog as soon as it shows:
    // the run stops at its first look, after the first item, a hit.
    QTimer press;
    press.setInterval(0);
    bool pressed = false;
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CDlgProgressText*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("キャンセル")) {
                    b->click();
                    pressed = true;
                    press.stop();
                }
        }
    });
    press.start();
    RunBlurSearch();
    press.stop();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(Shown(), (Items{m_sea})) << "the hits found before the cancel";
    EXPECT_EQ(SelectedKind(), int(NK_SEARCH_RESULT));
    thumbs().repaint();
    Settle();
    // The hit's cell holds its stored thumbnail, not an icon, and draws it: the
    // picture part of the painted pane is the picture's blue, not the background.
    const int index = IndexOf(m_sea);
    ASSERT_GE(index, 0);
    const CThumbCell* cell = thumbs().Cell(index);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->Image().HasContent());
    EXPECT_FALSE(cell->Image().IsTypeIcon());
    const QImage painted = thumbs().grab().toImage();
    const QRect picture = cell->GetPictureRect().intersected(painted.rect());
    ASSERT_FALSE(picture.isEmpty());
    qint64 blue = 0, pixels = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x) {
            const QColor c = painted.pixelColor(x, y);
            // The fixture's picture: (40, 120, 200) with a white diagonal.
            blue += c.blue() > 150 && c.red() < 90 ? 1 : 0;
            ++pixels;
        }
    EXPECT_GT(blue * 4, pixels) << "at least a quarter of the picture box is the picture's blue";
}

TEST_F(SearchFromResults, SimilarSearchFromTheResultsSearchesTheirAlbum)
{
    int offered = -1;
    RunSimilarSearch(m_sea, -1, &offered);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(Shown(), (Items{m_sea, m_morning})) << "the same picture twice; the noise is unlike it";
    EXPECT_EQ(SelectedKind(), int(NK_SEARCH_RESULT));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(Texts());

    offered = -1;
    RunSimilarSearch(m_morning, -1, &offered);
    EXPECT_EQ(offered, 1) << "the results' album";
    EXPECT_EQ(Shown(), (Items{m_sea, m_morning}));
    EXPECT_FALSE(Texts().contains(kNoData));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(Texts());
}

TEST_F(SearchFromResults, AnAlbumThatCannotBeSearchedIsToldAndTheViewsStay)
{
    enum Search { Text, Blur, Similar };
    enum Fault { Locked, NotAFile, NoFolder };
    struct Row {
        Search search;
        Fault fault;
        const char* expected; // the start of the one message
    };
    const char* const inUse = "管理ファイルをオープンできません。";
    const char* const notMade = "データベースの作成に失敗しました。";
    // The store keeps this one to itself: the search says it.
    const char* const unread = "アルバムのデータベースを読み書きできなかったため、検索を中止しました。";
    const Row rows[] = {
        {Text, Locked, inUse},
        {Blur, Locked, inUse},
        {Similar, Locked, inUse},
        {Text, NotAFile, notMade},
        {Similar, NotAFile, notMade},
        {Text, NoFolder, unread},
        {Blur, NoFolder, unread},
        {Similar, NoFolder, unread},
    };
    sqlite3* other = nullptr;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "search " << r.search << " fault " << r.fault);
        Show(m_root);
        // One cell selected, as the user left it.
        const int selected = IndexOf(m_street);
        ASSERT_GE(selected, 0);
        thumbs().Cell(selected)->SetSelected(true);
        const Items before = Shown();

        if (r.fault == Locked) {
            // Another program in the middle of reading the first album.
            ASSERT_EQ(sqlite3_open_v2(
                          QFile::encodeName(m_firstDb).constData(), &other, SQLITE_OPEN_READONLY, nullptr),
                SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM ItemMST;", nullptr, nullptr, nullptr),
                SQLITE_OK);
        } else if (r.fault == NotAFile) {
            // The album's database file gone, a folder of its name in its place:
            // nothing can be opened or made there.
            ASSERT_TRUE(QFile::rename(m_firstDb, m_firstDb + QStringLiteral(".away")));
            ASSERT_TRUE(QDir().mkdir(m_firstDb));
        } else {
            // A registration that names no folder: the store opens nothing and
            // says nothing.
            g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 1)->Path = QStringLiteral("QF_desktop.mdb");
        }
        m_boxes.clear();
        switch (r.search) {
        case Text:
            RunTextSearch(QStringLiteral("夕焼け"), 0);
            break;
        case Blur:
            RunBlurSearch(0);
            break;
        case Similar:
            RunSimilarSearch(m_sea, 0);
            break;
        }
        if (other) {
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            other = nullptr;
        } else if (r.fault == NotAFile) {
            ASSERT_TRUE(QDir().rmdir(m_firstDb));
            ASSERT_TRUE(QFile::rename(m_firstDb + QStringLiteral(".away"), m_firstDb));
        } else {
            g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 1)->Path = m_firstDb;
        }
        ASSERT_EQ(m_boxes.count(), 1u) << qPrintable(Texts());
        EXPECT_TRUE(m_boxes.lastText().startsWith(QString::fromUtf8(r.expected))) << qPrintable(Texts());
        // The browsed album and its folder are still shown, with the selection.
        EXPECT_EQ(Shown(), before);
        EXPECT_EQ(CurrentAlbum(), std::make_pair(int(NK_LOCAL_ALBUM), 2));
        EXPECT_TRUE(db().IsOpen());
        EXPECT_NE(SelectedKind(), int(NK_SEARCH_RESULT));
        const int now = IndexOf(m_street);
        ASSERT_GE(now, 0);
        EXPECT_TRUE(thumbs().Cell(now)->IsSelected());
        EXPECT_EQ(pane().SelectedIndices().size(), 1u);
    }
}

} // namespace
