// The criteria sheets of the similar-image and the shake and defocus searches
// driven offscreen through their own modal loops: the pages and buttons, the
// weighting read from the option page (standard when it was never opened), and
// an invalid date keeping the sheet open.
#include "platform/ui/messagebox.h"
#include "search/blur/blursearchservice.h"
#include "search/sheet/dlgsearchdate.h"
#include "search/similar/dlgsimrelsearchoption.h"
#include "search/similar/dlgsimrelsearchpropertysheet.h"
#include "search/similar/similarsearchservice.h"
#include "support/currentalbumtest.h"
#include "support/testenv.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Each test registers a callback with WhenModal before it calls RunSheet, because RunSheet does
// not return until the sheet's modal loop ends. The callback works the sheet as a user would and
// stores what it sees in locals, which the test compares after RunSheet has returned. Both
// searches open the same sheet class, so one Sheet() cast serves them.
class SimilarSheetTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the selection below would run on an album that was not made.
        if (HasFatalFailure())
            return;
        // The root folder is selected with no item, which makes the generated album the current
        // one; the first test expects its number back in albumNo.
        g_DesktopManager.SetSelection(m_root, nullptr);
    }
    static CDlgSimrelSearchPropertySheet* Sheet(QWidget* w)
    {
        return qobject_cast<CDlgSimrelSearchPropertySheet*>(w);
    }
    testsupport::MessageRecorder m_boxes;
};

TEST_F(SimilarSheetTest, PagesButtonsAndTheWeightingChosen)
{
    struct Row {
        const char* name;
        int radio; // the option page's radio clicked; 0 leaves the page unopened
        int method;
    };
    // The radios do not map in order: 1224 gives method 2, 1225 gives 3 and 1226 gives 0, the same
    // value as a page that was not opened.
    const Row rows[] = {{"never opened", 0, 0}, {"pattern first", 1224, 2}, {"colour proportion", 1225, 3},
        {"standard again", 1226, 0}};
    for (const Row& r : rows) {
        QStringList pages;
        bool hiddenButtons = false;
        testsupport::WhenModal("CDlgSimrelSearchPropertySheet", [&](QWidget* w) {
            CDlgSimrelSearchPropertySheet* sheet = Sheet(w);
            ASSERT_NE(sheet, nullptr);
            for (int i = 0; i < sheet->Tabs()->count(); ++i)
                pages << sheet->Tabs()->tabText(i);
            hiddenButtons = !sheet->SearchAgainButton()->isVisible() && !sheet->GetDlgItem(IDOK)->isVisible()
                && sheet->SearchButton()->isVisible() && sheet->SearchButton()->text() == u"OK"
                && sheet->SearchButton()->isDefault();
            // For the row with radio 0 the option page is not activated, so its result comes from
            // the sheet's default.
            if (r.radio) {
                ASSERT_TRUE(sheet->SetActivePage(2));
                sheet->GetPage(2)->GetDlgItem<QRadioButton>(r.radio)->click();
            }
            sheet->SearchButton()->click();
        });
        CSimilarSearchService service;
        SimilarSearchSheet out;
        // No row expects -5, so a RunSheet that left method untouched would fail the row where the
        // page stays unopened.
        out.method = -5;
        ASSERT_TRUE(service.RunSheet(nullptr, out)) << r.name;
        EXPECT_EQ(pages,
            (QStringList{QStringLiteral("ファイル"), QStringLiteral("日付"), QStringLiteral("オプション")}));
        EXPECT_TRUE(hiddenButtons) << r.name << ": 101 \"OK\" alone";
        EXPECT_EQ(out.method, r.method) << r.name;
        EXPECT_EQ(out.scope, 1);
        EXPECT_EQ(out.albumKind, int(NK_LOCAL_ALBUM)) << "the current album";
        EXPECT_EQ(out.albumNo, m_albumNo);
        EXPECT_EQ(m_boxes.count(), 0u);
    }
}

TEST_F(SimilarSheetTest, AnInvalidDateKeepsEitherSheetOpen)
{
    for (const char* which : {"similar", "blur"}) {
        bool stayed = false;
        QString caption;
        int pageCount = 0;
        testsupport::WhenModal("CDlgSimrelSearchPropertySheet", [&](QWidget* w) {
            CDlgSimrelSearchPropertySheet* sheet = Sheet(w);
            ASSERT_NE(sheet, nullptr);
            caption = sheet->windowTitle();
            pageCount = sheet->GetPageCount();
            ASSERT_TRUE(sheet->SetActivePage(1));
            auto* date = qobject_cast<CDlgSearchDate*>(sheet->GetPage(1));
            ASSERT_NE(date, nullptr);
            date->RangeBox()->click();
            // The first three fields are the start and the last three the end. Month 13 spoils the
            // start, while 2005/12/31 is a valid end.
            const char* fields[] = {"2005", "13", "1", "2005", "12", "31"};
            for (int i = 0; i < 6; ++i)
                date->Field(i)->setText(QString::fromLatin1(fields[i]));
            sheet->SearchButton()->click();
            // Read before reject() below, since that call hides the sheet.
            stayed = sheet->isVisible() && sheet->result() == 0;
            // The refused date leaves the modal loop running, so the callback has to end it, or
            // RunSheet would not return; this is also why ok is false.
            sheet->reject();
        });
        SimilarSearchSheet out;
        bool ok;
        if (which[0] == 's') {
            CSimilarSearchService service;
            ok = service.RunSheet(nullptr, out);
        } else {
            CBlurSearchService service;
            ok = service.RunSheet(nullptr, out);
        }
        EXPECT_FALSE(ok) << which;
        EXPECT_TRUE(stayed) << which;
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("検索日付が不正です。\n入力し直してください")) << which;
        EXPECT_EQ(caption,
            which[0] == 's' ? QStringLiteral("似たもの検索") : QStringLiteral("手ぶれ・ピンぼけ画像検索"));
        EXPECT_EQ(pageCount, which[0] == 's' ? 3 : 2) << which;
    }
}

} // namespace
