// The page-title dialog of a stack, the batch-title dialog and the page-order
// dialog.
#include "browser/datapane/folderfixture.h"
#include "browser/dialogs/dlgpagesort.h"
#include "browser/dialogs/dlgrenameall.h"
#include "browser/dialogs/dlgtitlechange.h"
#include "shell/controls/sortlistctrl.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The callback may capture the test's locals by reference, because DoModal returns only after the
// dialog has ended, while those locals still live. What it returns is the dialog's result, IDOK or
// IDCANCEL.
template <class Dialog> int RunModal(Dialog& dlg, const std::function<void()>& inside)
{
    QTimer::singleShot(0, &dlg, inside);
    return dlg.DoModal();
}

// The tests compare two things after a dialog closes: the titles in the database, read anew by
// PageTitles, and the files in the album folder, seen by OnDisk. MakeStack prepares both sides and
// keeps the page rows in m_pages, so a test can tell a page by its number after its title has
// changed.
class TitleDialogsTest : public FolderDisplayTest
{
protected:
    bool OnDisk(const QString& name) const { return QFile::exists(m_albumDir + u'/' + name); }
    // A stack of n pages p00 ... titled "束".
    ItemData MakeStack(int n)
    {
        m_pages = AddPictureRows(n);
        std::vector<qint32> numbers;
        // The order of the numbers is the order of the pages, so m_pages[0] is page 1 of the
        // stack.
        for (const ItemData& p : m_pages)
            numbers.push_back(p.ItemNo);
        ItemData stack;
        stack.Title = QStringLiteral("束");
        stack.FolderNo = m_root.FolderNo;
        // The call also fills in the stack's item number, which the callers give to the dialog.
        EXPECT_TRUE(db().MakeStack(numbers.data(), n, stack));
        return stack;
    }
    QStringList PageTitles(qint32 stackNo)
    {
        QStringList titles;
        // Pages are counted from 1, unlike the rows of the dialog, which start at 0.
        for (int p = 1; p <= db().CountStackPages(stackNo); ++p) {
            ItemData page;
            EXPECT_TRUE(db().GetStackPage(stackNo, p, page));
            titles.append(page.Title);
        }
        return titles;
    }
    std::vector<ItemData> m_pages;
};

// Neither title can be given directly while the other page holds it, so the swap goes through a
// third name: row 0 becomes tmp, row 1 takes p00, row 0 takes p01. The files are renamed only on
// OK, when both wanted names are still in use on disk, and each must end under its exact new name.
TEST_F(TitleDialogsTest, SwappingTwoPageTitlesRenamesBothFiles)
{
    const ItemData stack = MakeStack(2);
    CDlgTitleChange dlg;
    dlg.m_nStackNo = stack.ItemNo;
    dlg.m_strDir = m_albumDir;
    const int result = RunModal(dlg, [&] {
        EXPECT_EQ(dlg.Pages()->topLevelItemCount(), 2);
        // The clash is found against the other row's p01 although the case differs, and the
        // refused edit leaves the row free for another try.
        EXPECT_FALSE(dlg.EndPageEdit(0, QStringLiteral("P01"))) << "another row's title in any case";
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("同名のタイトルが存在します。"));
        EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("タイトル変更"));
        EXPECT_TRUE(dlg.EndPageEdit(0, QStringLiteral("tmp")));
        EXPECT_TRUE(dlg.EndPageEdit(1, QStringLiteral(" p00 "))) << "trimmed";
        EXPECT_TRUE(dlg.EndPageEdit(0, QStringLiteral("p01")));
        dlg.GetDlgItem<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(PageTitles(stack.ItemNo), (QStringList{"p01", "p00"}));
    EXPECT_TRUE(OnDisk(QStringLiteral("p00.jpg")));
    EXPECT_TRUE(OnDisk(QStringLiteral("p01.jpg")));
    // A suffixed name here would mean that the rename had met the other page's file and stepped
    // aside instead of swapping.
    EXPECT_FALSE(OnDisk(QStringLiteral("p01その2.jpg")));
    // The files went with their pages: the first page's file is the one that
    // was p00.jpg.
    ItemData first;
    ASSERT_TRUE(db().GetStackPage(stack.ItemNo, 1, first));
    EXPECT_EQ(first.ItemNo, m_pages[0].ItemNo);
}

// A refused title gives its own message and leaves the row as it was. Changing only the case of a
// title is allowed, since a row does not clash with itself, and it must reach both the database
// and the file.
TEST_F(TitleDialogsTest, RefusalsOfAPageTitleAndACaseOnlyChange)
{
    const ItemData stack = MakeStack(2);
    CDlgTitleChange dlg;
    dlg.m_nStackNo = stack.ItemNo;
    dlg.m_strDir = m_albumDir;
    RunModal(dlg, [&] {
        struct Case {
            QString text;
            QString message;
        };
        const Case cases[]{
            {QStringLiteral("  "), QStringLiteral("頁名を入力してください。")},
            {QStringLiteral("a:b"), QStringLiteral("\"\\/:<>*?|の文字はタイトルには使用できません。")},
            {QString(251 - m_albumDir.toUtf8().size(), u'x'), QStringLiteral("頁名が長すぎます。")},
        };
        for (const Case& c : cases) {
            // Clearing the record makes sure that the message compared is the one of this case.
            m_boxes.clear();
            EXPECT_FALSE(dlg.EndPageEdit(0, c.text));
            EXPECT_EQ(m_boxes.lastText(), c.message);
            EXPECT_EQ(dlg.RowText(0), QStringLiteral("p00"));
        }
        EXPECT_TRUE(dlg.EndPageEdit(0, QStringLiteral("P00")));
        dlg.GetDlgItem<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(PageTitles(stack.ItemNo).front(), QStringLiteral("P00"));
    EXPECT_TRUE(OnDisk(QStringLiteral("P00.jpg")));
    // This check needs a file system that tells upper from lower case; on another one the old name
    // would still be found.
    EXPECT_FALSE(OnDisk(QStringLiteral("p00.jpg")));
}

// The batch button names every writable page after the base title and its position, and the
// document after the base title alone. Since another stack in the folder is already called Doc,
// the document gets a suffix, while the page names keep the plain base.
TEST_F(TitleDialogsTest, BulkNamesThePagesAndTheDocument)
{
    const ItemData stack = MakeStack(4);
    // Another stack already bears the base title.
    const QString other = Import(Picture(QStringLiteral("o1.jpg"))).Title;
    ItemData taken;
    taken.Title = QStringLiteral("Doc");
    taken.FolderNo = m_root.FolderNo;
    const ItemData o1 = Import(Picture(QStringLiteral("o2.jpg")));
    bool found = false;
    int o0 = 0;
    // Of the first import only the title was kept, so its number is looked up by folder, title and
    // extension. The second import gives its number directly.
    ASSERT_TRUE(db().FindItemByName(m_root.FolderNo, other, QStringLiteral("jpg"), found, o0));
    const qint32 otherPages[]{o0, o1.ItemNo};
    ASSERT_TRUE(db().MakeStack(otherPages, 2, taken));
    // One page cannot be written.
    ASSERT_TRUE(
        QFile::setPermissions(m_albumDir + QStringLiteral("/p02.jpg"), QFile::ReadOwner | QFile::ReadUser));

    CDlgTitleChange dlg;
    dlg.m_nStackNo = stack.ItemNo;
    dlg.m_strDir = m_albumDir;
    RunModal(dlg, [&] {
        // The handler has to be set before the click: the button opens the second dialog modally,
        // and click returns only after that one has closed. The cast relies on the class name
        // given here.
        testsupport::WhenModal("CDlgRenameAll", [](QWidget* w) {
            auto* rename = static_cast<CDlgRenameAll*>(w);
            rename->GetDlgItem<QLineEdit>(CDlgRenameAll::IDC_BASE_TITLE)->setText(QStringLiteral("Doc"));
            rename->GetDlgItem<QPushButton>(IDOK)->click();
        });
        dlg.GetDlgItem<QPushButton>(CDlgTitleChange::IDC_BULK)->click();
        EXPECT_EQ(
            dlg.GetDlgItem<QLineEdit>(CDlgTitleChange::IDC_DOC_TITLE)->text(), QStringLiteral("Docその2"));
        EXPECT_EQ(dlg.RowText(0), QStringLiteral("Docの1頁目"));
        EXPECT_EQ(dlg.RowText(1), QStringLiteral("Docの2頁目"));
        // The skipped page still uses up its number, so the row after it is the fourth page and
        // not the third.
        EXPECT_EQ(dlg.RowText(2), QStringLiteral("p02")) << "read-only: left as it is";
        EXPECT_EQ(dlg.RowText(3), QStringLiteral("Docの4頁目"));
        // All recorded messages are searched and not only the last, so a second copy of the notice
        // would be found wherever it came.
        const int said = int(
            std::count_if(m_boxes.messages().begin(), m_boxes.messages().end(), [](const MessageRequest& r) {
                return r.text == QStringLiteral("書き込み禁止により、\n変更できない頁がありました。");
            }));
        EXPECT_EQ(said, 1) << "said once";
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("タイトル変更"));
        dlg.GetDlgItem<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(PageTitles(stack.ItemNo), (QStringList{"Docの1頁目", "Docの2頁目", "p02", "Docの4頁目"}));
    EXPECT_TRUE(OnDisk(QStringLiteral("Docの4頁目.jpg")));
    ItemData renamed;
    // GetItem finds the row by the number set here and fills in the rest, so the title compared is
    // the stored one.
    renamed.ItemNo = stack.ItemNo;
    ASSERT_TRUE(db().GetItem(renamed));
    EXPECT_EQ(renamed.Title, QStringLiteral("Docその2"));
}

// The dialog accepts both titles, as the missing file matters only on OK. There a failed rename
// keeps that page's old title, so that the row does not name a file that was never made, and the
// next page is still handled.
TEST_F(TitleDialogsTest, AMovedFileComesBeforeTheRow)
{
    const ItemData stack = MakeStack(2);
    // The file of the first page is gone: its new title is not written.
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/p00.jpg")));
    CDlgTitleChange dlg;
    dlg.m_nStackNo = stack.ItemNo;
    dlg.m_strDir = m_albumDir;
    RunModal(dlg, [&] {
        EXPECT_TRUE(dlg.EndPageEdit(0, QStringLiteral("new")));
        EXPECT_TRUE(dlg.EndPageEdit(1, QStringLiteral("newer")));
        dlg.GetDlgItem<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(PageTitles(stack.ItemNo), (QStringList{"p00", "newer"}));
    EXPECT_TRUE(OnDisk(QStringLiteral("newer.jpg")));
}

// The choice at index n pads the number to n + 1 digits: index 3 turns 12 into 0012, index 0
// leaves it as 12. The second half checks what OK refuses and what it keeps in the settings.
TEST_F(TitleDialogsTest, TheSampleOfTheBatchTitleDialog)
{
    struct Case {
        int digits;
        const char* start;
        const char* sample;
    };
    // A start number beyond 9999 is put back to the largest allowed.
    const Case cases[]{
        {3, "1", "Name0001"}, {3, "12", "Name0012"}, {0, "12", "Name12"}, {3, "12345", "Name9999"}};
    for (const Case& c : cases) {
        CDlgRenameAll dlg;
        RunModal(dlg, [&] {
            dlg.GetDlgItem<QLineEdit>(CDlgRenameAll::IDC_BASE_TITLE)->setText(QStringLiteral("Name"));
            dlg.GetDlgItem<QComboBox>(CDlgRenameAll::IDC_DIGITS)->setCurrentIndex(c.digits);
            dlg.GetDlgItem<QLineEdit>(CDlgRenameAll::IDC_START_NUMBER)->setText(QString::fromUtf8(c.start));
            EXPECT_EQ(dlg.SampleText(), QString::fromUtf8(c.sample)) << c.start;
            dlg.EndDialog(IDCANCEL);
        });
    }
    // The limit of 9999 belongs to the dialog's start number, not to this function: the padding is
    // a minimum width, and a longer number is written in full.
    EXPECT_EQ(CDlgRenameAll::NumberedTitle(QStringLiteral("Name"), 3, 12345), QStringLiteral("Name12345"));

    // OK stores the values; a forbidden character or a long base keeps it open.
    CDlgRenameAll dlg;
    // Ten bytes are too few for the six kana tried below, which take at least two bytes each, but
    // enough for the two kanji that follow.
    dlg.m_nMaxTitleBytes = 10;
    const int result = RunModal(dlg, [&] {
        auto* base = dlg.GetDlgItem<QLineEdit>(CDlgRenameAll::IDC_BASE_TITLE);
        base->setText(QStringLiteral("a/b"));
        dlg.GetDlgItem<QPushButton>(IDOK)->click();
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("\"\\/:<>*?|はタイトルには使用できません。"));
        EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("一括変更"));
        base->setText(QStringLiteral("あいうえおか"));
        dlg.GetDlgItem<QPushButton>(IDOK)->click();
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("ベースとなるタイトルが長すぎます。"));
        // The leading blanks are removed before the title is stored, as the setting checked below
        // shows.
        base->setText(QStringLiteral("  写真"));
        dlg.GetDlgItem<QComboBox>(CDlgRenameAll::IDC_DIGITS)->setCurrentIndex(1);
        dlg.GetDlgItem<QLineEdit>(CDlgRenameAll::IDC_START_NUMBER)->setText(QStringLiteral("7"));
        dlg.GetDlgItem<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_frame->Settings().RenameAllStr, QStringLiteral("写真"));
    // The setting holds the index of the choice, not the number of digits.
    EXPECT_EQ(m_frame->Settings().RenameAllPlace, 1);
    EXPECT_EQ(m_frame->Settings().RenameAllStartNum, 7);
}

// The result lists the original page indices in their new order from top to bottom, so the caller
// can apply it to its own list. The pages and the setting are given before the dialog opens,
// because its rows are built from them.
TEST_F(TitleDialogsTest, ThePageOrderDialogGivesTheRowsFromTopToBottom)
{
    CDlgPageSort dlg;
    for (int i = 0; i < 3; ++i) {
        ItemData page;
        page.Title = QStringLiteral("page%1").arg(i);
        page.Ext = QStringLiteral("jpg");
        page.ItemType = IT_PICTURE;
        dlg.m_pages.push_back(page);
    }
    // With this value the rows show the extension after the title, as in page0.jpg.
    m_frame->Settings().KankyoShowExtMode = 1;
    const int result = RunModal(dlg, [&] {
        CSortListCtrl* list = dlg.List();
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("タイトル"));
        EXPECT_EQ(list->RowText(0), QStringLiteral("page0.jpg"));
        // Reversed by dragging: the last row to the top, then the middle one
        // above the old first.
        list->SelectRows({2});
        // The first move turns 0, 1, 2 into 2, 0, 1. Page 1 is now in the last row, so row 2 is
        // selected again and put before row 1, which gives 2, 1, 0.
        list->MoveSelectedRows(0);
        list->SelectRows({2});
        list->MoveSelectedRows(1);
        dlg.GetDlgItem<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_result, (std::vector<int>{2, 1, 0}));
}

} // namespace
