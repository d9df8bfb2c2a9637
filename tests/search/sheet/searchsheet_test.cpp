// The text search's criteria sheet driven offscreen: the word page's checks and
// history, the file page's albums, folder and colour, the date page's presets,
// field check and range check, and the search-again button.
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "search/sheet/dlgsearchdate.h"
#include "search/sheet/dlgsearchfile.h"
#include "search/sheet/dlgsearchpropertysheet.h"
#include "search/sheet/dlgsearchstring.h"
#include "search/textsearch/textsearchservice.h"
#include "support/currentalbumtest.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Repeats s n times; a count of zero or less gives an empty string. The rows below build their
// limits with it: repeat("a,", 29) + 'a' has 29 commas and so 30 words.
QString repeat(const QString& s, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Delivers text as an input method does when a conversion is confirmed, which is how full-width
// characters reach a field. sendEvent runs the handlers before it returns, so their effect can be
// checked on the next line, and the event can live on the stack.
void Commit(QWidget* edit, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

} // namespace

TEST(SearchWordPage, ChecksOfTheWordText)
{
    struct Row {
        // The message stays empty for rows that pass; those check that no box came up at all.
        QString text;
        bool passes;
        QString message;
    };
    const QString again = QStringLiteral("\n入力し直してください。");
    const QString tooLong = QStringLiteral("検索文字列が長すぎます。(半角128文字まで)") + again;
    const QString tooMany = QStringLiteral("検索文字列が多すぎます。(30個まで)") + again;
    const QString wordTooLong
        = QStringLiteral("検索文字列が長すぎます。(全角半角あわせて64文字まで)") + again;
    const QString quote
        = QStringLiteral("検索文字列中に間違った使われ方をされている 「\"」 があります。") + again;
    const QString blank = QStringLiteral("検索文字列にスペースは使えません。") + again;
    // Each limit is tried on both sides, and each failing row breaks one rule. 31 words of one
    // letter take 61 characters, well under 128, so the word count must be what fails; 65 letters
    // likewise fit the total but not the limit for one word. 64 kana would be 192 bytes in UTF-8,
    // so the row passing shows the total is not counted that way. In the last row the comma inside
    // the quotes belongs to the word.
    const Row rows[] = {
        {QString(), true, {}},
        {repeat(QStringLiteral("a"), 63) + u',' + repeat(QStringLiteral("b"), 64), true, {}}, // 128 bytes
        {repeat(QStringLiteral("a"), 64) + u',' + repeat(QStringLiteral("b"), 64), false,
            tooLong}, // 129 bytes
        {repeat(QStringLiteral("a,"), 29) + u'a', true, {}}, // 30 words
        {repeat(QStringLiteral("a,"), 30) + u'a', false, tooMany}, // 31 words
        {repeat(QStringLiteral("あ"), 64), true, {}},
        {repeat(QStringLiteral("a"), 65), false, wordTooLong},
        {QStringLiteral("ab\"c"), false, quote},
        {QStringLiteral("ab cd"), false, blank},
        {QStringLiteral("\"京都,大阪\",神戸"), true, {}},
    };
    for (const Row& r : rows) {
        // Recorder and page are made afresh for each row, so the count and the last text belong to
        // this row alone.
        testsupport::MessageRecorder messages;
        CDlgSearchString page;
        page.EnsureInitialized();
        page.WordCombo()->setEditText(r.text);
        EXPECT_EQ(page.OnKillActive(), r.passes) << qPrintable(r.text);
        if (r.passes) {
            EXPECT_EQ(messages.count(), 0u) << qPrintable(r.text);
        } else {
            EXPECT_EQ(messages.lastText(), r.message) << qPrintable(r.text);
            EXPECT_EQ(messages.lastCaption(), AppTitle());
        }
    }
}

TEST(SearchWordPage, DefaultsHiddenControlsAndHistory)
{
    // The history is stored before the page is built, because the combo is expected to hold it as
    // soon as the page is initialised.
    for (int i = 0; i < 10; ++i)
        WriteProfileString(QStringLiteral("Browser"), QStringLiteral("SearchWordHistory%1").arg(i),
            QStringLiteral("w%1").arg(i));
    CDlgSearchString page;
    page.EnsureInitialized();
    EXPECT_EQ(page.WordCombo()->count(), 10);
    EXPECT_EQ(page.WordCombo()->itemText(0), QStringLiteral("w0"));
    EXPECT_EQ(page.GetDlgItem<QComboBox>(10312)->currentIndex(), 3);
    EXPECT_TRUE(page.GetDlgItem<QCheckBox>(10316)->isChecked());
    // The page itself is not shown here, so isVisible() would be false for every control.
    // isVisibleTo asks whether the control would appear if the page did, which singles out the
    // ones hidden on purpose.
    EXPECT_FALSE(page.GetDlgItem<QCheckBox>(10315)->isVisibleTo(&page));
    EXPECT_FALSE(page.GetDlgItem(10322)->isVisibleTo(&page));
    EXPECT_FALSE(page.GetDlgItem(10323)->isVisibleTo(&page));

    // Clearing every field disables the comparison.
    for (int id : {10316, 10317, 10319})
        page.GetDlgItem<QCheckBox>(id)->click();
    // click() toggles, so this relies on all three boxes having started ticked.
    EXPECT_FALSE(page.GetDlgItem(10320)->isEnabled());
    // One ticked field is enough to enable the comparison again.
    page.GetDlgItem<QCheckBox>(10317)->click();
    EXPECT_TRUE(page.GetDlgItem(10321)->isEnabled());

    // A word already in the history moves to the front and leaves its old place: w5 goes before
    // w0, w4 is then followed by w6, and there are still ten entries.
    page.WordCombo()->setEditText(QStringLiteral("w5"));
    ASSERT_TRUE(page.OnKillActive());
    page.OnOK();
    QStringList stored;
    for (int i = 0; i < 10; ++i)
        stored << GetProfileString(QStringLiteral("Browser"), QStringLiteral("SearchWordHistory%1").arg(i));
    EXPECT_EQ(stored,
        (QStringList{QStringLiteral("w5"), QStringLiteral("w0"), QStringLiteral("w1"), QStringLiteral("w2"),
            QStringLiteral("w3"), QStringLiteral("w4"), QStringLiteral("w6"), QStringLiteral("w7"),
            QStringLiteral("w8"), QStringLiteral("w9")}));
    // A new word pushes the others down by one. The list was w5, w0 to w4, w6 to w9, so w8 lands
    // in slot 9 and w9 drops out.
    page.WordCombo()->setEditText(QStringLiteral("new"));
    page.OnOK();
    EXPECT_EQ(GetProfileString(QStringLiteral("Browser"), QStringLiteral("SearchWordHistory0")),
        QStringLiteral("new"));
    EXPECT_EQ(GetProfileString(QStringLiteral("Browser"), QStringLiteral("SearchWordHistory9")),
        QStringLiteral("w8"));
    // The similarity combo was left at index 3 throughout, and OnOK turns that default into 100.
    EXPECT_EQ(page.m_nSimilarity, 100);
}

namespace {

// Extends the current album fixture to three albums, two local and one removable, with the root
// folder of the first local one selected. The tests rely on that selection for the album the file
// page starts with.
class SearchSheetPages : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it has to be asked for
        // here before its album is used.
        if (HasFatalFailure())
            return;
        DesktopEntry removable;
        // Both added entries reuse the fixture's database; the tests tell the albums apart by
        // kind, number and volume name.
        removable.Path = m_dbPath;
        removable.Volume = QStringLiteral("リムーバブル1");
        g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, removable);
        DesktopEntry local;
        local.Path = m_dbPath;
        local.Volume = QStringLiteral("ローカル2");
        g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, local);
        g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, m_albumNo)->Volume = QStringLiteral("ローカル1");
        FolderData node = m_root;
        g_DesktopManager.SetSelection(node, nullptr);
    }
};

} // namespace

TEST_F(SearchSheetPages, FilePageAlbumsFolderAndColour)
{
    CDlgSearchPropertySheet sheet(QStringLiteral("テキスト検索"), QStringLiteral("テキスト検索"));
    CDlgSearchFile page(&sheet);
    page.EnsureInitialized();
    QStringList names;
    for (int i = 0; i < page.AlbumCombo()->count(); ++i)
        names << page.AlbumCombo()->itemText(i);
    // The removable album was added before the second local one yet is listed last: the combo goes
    // by kind first.
    EXPECT_EQ(names,
        (QStringList{
            QStringLiteral("ローカル1"), QStringLiteral("ローカル2"), QStringLiteral("リムーバブル1")}));
    EXPECT_EQ(page.AlbumCombo()->currentIndex(), 0);
    EXPECT_EQ(page.m_nAlbumKind, int(NK_LOCAL_ALBUM));
    EXPECT_TRUE(page.GetDlgItem<QCheckBox>(10334)->isChecked());
    EXPECT_TRUE(page.GetDlgItem<QRadioButton>(10335)->isChecked());
    EXPECT_FALSE(page.GetDlgItem(10338)->isVisibleTo(&page));
    EXPECT_FALSE(page.GetDlgItem(10340)->isVisibleTo(&page));

    // Static, so that the lambda can count without capturing. The first pick returns a folder and
    // later ones an empty string, which stands for a cancelled dialog.
    static int picks = 0;
    CDlgSearchFile::s_pickFolder = [](QWidget*, int kind, int number) {
        EXPECT_EQ(kind, int(NK_REMOVABLE_ALBUM));
        EXPECT_EQ(number, 1);
        return ++picks == 1 ? QStringLiteral("/Trip/2005") : QString();
    };
    // Index 2 is the removable album, and the hook checks that the page passes on its kind and
    // number rather than those of the current album.
    page.AlbumCombo()->setCurrentIndex(2);
    page.GetDlgItem<QPushButton>(10332)->click();
    EXPECT_EQ(page.FolderLabel()->text(), QStringLiteral("/Trip/2005"));
    EXPECT_EQ(page.m_strFolder, QStringLiteral("/Trip/2005"));
    page.GetDlgItem<QPushButton>(10332)->click(); // cancelled
    EXPECT_EQ(page.m_strFolder, QString());
    page.GetDlgItem<QPushButton>(10332)->click();
    page.AlbumCombo()->setCurrentIndex(1); // another album clears the folder
    EXPECT_EQ(page.m_strFolder, QString());
    // Index 1 is the second local album, so the number follows the combo.
    EXPECT_EQ(page.m_nAlbumNo, 2);

    EXPECT_FALSE(page.GetDlgItem(10343)->isEnabled());
    page.GetDlgItem<QCheckBox>(10342)->click();
    EXPECT_TRUE(page.GetDlgItem(10343)->isEnabled());
    // Also static for the lambda's sake: changing it alters what the next pick returns. -1 is a
    // cancelled pick and must leave the 5 chosen before.
    static int colour = 5;
    CDlgSearchFile::s_pickColor = [](QWidget*) { return colour; };
    page.GetDlgItem<QPushButton>(10343)->click();
    EXPECT_EQ(page.m_nColor, 5);
    colour = -1;
    page.GetDlgItem<QPushButton>(10343)->click();
    EXPECT_EQ(page.m_nColor, 5);
    page.GetDlgItem<QRadioButton>(10336)->click();
    page.OnOK();
    EXPECT_TRUE(page.m_bColorFilter);
    EXPECT_EQ(page.m_nFileKind, 1);
}

TEST_F(SearchSheetPages, SearchAgainOnlyForTheAlbumOfTheLastSearch)
{
    // Records the fixture's album as the one last searched. Searching again is offered just while
    // the file page points at that album.
    g_DesktopManager.SetSearchDesktop(NK_LOCAL_ALBUM, m_albumNo);
    CDlgSearchPropertySheet sheet(QStringLiteral("テキスト検索"), QStringLiteral("テキスト検索"));
    // Kept in a variable because its combo is driven below. It is given the sheet, whose
    // search-again button has to follow the album chosen on this page.
    auto* file = new CDlgSearchFile(&sheet);
    sheet.AddPage(new CDlgSearchString);
    sheet.AddPage(file);
    sheet.AddPage(new CDlgSearchDate);
    ASSERT_TRUE(sheet.OnInitDialog());
    EXPECT_TRUE(sheet.SearchAgainButton()->isEnabled());
    EXPECT_EQ(sheet.SearchButton()->text(), QStringLiteral("テキスト検索"));
    EXPECT_FALSE(sheet.GetDlgItem(IDOK)->isVisibleTo(&sheet));
    // Pages count from zero in the order they were added, so 1 is the file page.
    sheet.SetActivePage(1);
    file->AlbumCombo()->setCurrentIndex(1);
    EXPECT_FALSE(sheet.SearchAgainButton()->isEnabled());
    file->AlbumCombo()->setCurrentIndex(0);
    EXPECT_TRUE(sheet.SearchAgainButton()->isEnabled());

    // Searching again closes the sheet with scope 2 and the pages' values.
    sheet.SearchAgainButton()->click();
    // The sheet ends with IDOK here too, so a caller tells a repeated search by the scope.
    EXPECT_EQ(sheet.m_nScope, 2);
    EXPECT_EQ(sheet.result(), int(IDOK));
}

TEST_F(SearchSheetPages, FilePageNeverShownSearchesTheCurrentAlbum)
{
    CDlgSearchPropertySheet sheet(QStringLiteral("テキスト検索"), QStringLiteral("テキスト検索"));
    CDlgSearchString words;
    CDlgSearchFile file(&sheet);
    CDlgSearchDate date;
    // Only the word page is initialised. The file page stays as constructed, as when the user
    // never opens its tab, and ReadSheet has to find the album without its controls.
    words.EnsureInitialized();
    words.m_strWords = QStringLiteral("旅行");
    TextSearchSheet out;
    CTextSearchService::ReadSheet(sheet, words, file, date, out);
    EXPECT_FALSE(out.fileShown);
    EXPECT_EQ(out.pages.albumKind, int(NK_LOCAL_ALBUM));
    EXPECT_EQ(out.pages.albumNo, m_albumNo);
    EXPECT_TRUE(out.pages.folderText.isEmpty());
    EXPECT_TRUE(out.pages.subfolders);
    EXPECT_FALSE(out.pages.dateRange);

    // Without a current album node: the first local album.
    FolderData none;
    g_DesktopManager.SetSelection(none, nullptr);
    CTextSearchService::ReadSheet(sheet, words, file, date, out);
    EXPECT_EQ(out.pages.albumKind, int(NK_LOCAL_ALBUM));
    EXPECT_EQ(out.pages.albumNo, 1);
}

TEST(SearchDatePage, PresetsFieldsAndRange)
{
    // The last day of March makes the presets meet a shorter month.
    CDlgSearchDate::s_today = [] { return QDate(2005, 3, 31); };
    testsupport::MessageRecorder messages;
    CDlgSearchDate page;
    page.EnsureInitialized();
    EXPECT_FALSE(page.Presets()->isEnabled());
    page.RangeBox()->click();
    EXPECT_TRUE(page.Presets()->isEnabled());
    EXPECT_FALSE(page.Within()->isEnabled());
    // Joins the six fields, year, month and day of the start and then of the end. An empty start
    // therefore shows as three leading slashes.
    auto fields = [&] {
        QStringList out;
        for (int i = 0; i < 6; ++i)
            out << page.Field(i)->text();
        return out.join(u'/');
    };
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so each preset is
    // set and then announced by hand.
    page.Presets()->setCurrentIndex(3);
    emit page.Presets()->activated(3);
    // One month back from 31 March has no 31st to land on and becomes 28 February, 2005 being no
    // leap year.
    EXPECT_EQ(fields(), QStringLiteral("2005/2/28/2005/3/31"));
    EXPECT_TRUE(page.Within()->isEnabled());
    // Before turns the range open at the start: the preset's date moves to the end fields and the
    // start is emptied.
    page.Before()->click();
    EXPECT_EQ(fields(), QStringLiteral("///2005/2/28"));
    page.Presets()->setCurrentIndex(6);
    emit page.Presets()->activated(6);
    EXPECT_EQ(fields(), QStringLiteral("///2004/3/31"));
    page.Within()->click();
    page.Presets()->setCurrentIndex(1);
    emit page.Presets()->activated(1);
    // Preset 1 goes back three days, and Within fills both ends again with today as the end.
    EXPECT_EQ(fields(), QStringLiteral("2005/3/28/2005/3/31"));
    EXPECT_EQ(messages.count(), 0u);

    // A full-width digit empties its field and brings back the user's own range.
    page.show();
    // The flag is up while the test empties the field, so that the message and the preset change
    // below come from the committed digit.
    page.m_bUpdating = true;
    page.Field(2)->clear();
    page.m_bUpdating = false;
    page.Field(2)->setFocus();
    Commit(page.Field(2), QStringLiteral("２"));
    EXPECT_EQ(page.Field(2)->text(), QString());
    EXPECT_EQ(messages.lastText(), QStringLiteral("全角文字が含まれています。入力し直してください"));
    EXPECT_EQ(page.Presets()->currentIndex(), 0);
    EXPECT_FALSE(page.Within()->isEnabled());
    EXPECT_EQ(page.Field(0)->text(), QStringLiteral("2005"));

    struct Row {
        const char* fields[6];
        bool passes;
    };
    // An end left wholly empty is open. Month 13, month 0, year 0 and a start after the end are
    // refused.
    const Row rows[] = {
        {{"2005", "4", "1", "2005", "4", "31"}, true}, // a day past the month's end passes here
        {{"", "", "", "2005", "4", "30"}, true},
        {{"2005", "4", "1", "", "", ""}, true},
        {{"2005", "13", "1", "", "", ""}, false},
        {{"2005", "0", "1", "", "", ""}, false},
        {{"2005", "4", "1", "2005", "3", "31"}, false},
        {{"2005", "4", "1", "0", "4", "2"}, false},
    };
    for (const Row& r : rows) {
        for (int i = 0; i < 6; ++i)
            page.Field(i)->setText(QString::fromUtf8(r.fields[i]));
        // Cleared after the fields are filled, so that what is recorded comes from OnKillActive
        // alone.
        messages.clear();
        EXPECT_EQ(page.OnKillActive(), r.passes) << r.fields[0] << "-" << r.fields[1] << "-" << r.fields[2];
        if (!r.passes) {
            EXPECT_EQ(messages.lastText(), QStringLiteral("検索日付が不正です。\n入力し直してください"));
        }
    }
    // The hook is static and outlives the page, so the real date is put back for later tests. No
    // assertion above leaves the function early.
    CDlgSearchDate::s_today = [] { return QDate::currentDate(); };
}
