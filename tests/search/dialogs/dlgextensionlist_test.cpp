// "拡張子の指定": the list text split into patterns, the kinds offered by mode,
// adding and removing, OK and Cancel, and the preferences page's button that
// reaches the dialog through its seam.
#include "search/dialogs/dlgextensionlist.h"
#include "shell/preferences/dlgkankyothumb.h"
#include "support/testenv.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Drives the extension list dialog by its controls: a test sets m_nMode and m_strExtensions, calls
// OnInitDialog, which fills both lists from them, clicks the buttons, and after OnOK reads the
// result back from m_strExtensions. The last test comes in from the preferences page instead,
// where the dialog runs modally and a hook set beforehand operates it. This helper copies the row
// texts in list order, so that one comparison checks content, order and count.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

// However an item is written, it gets exactly one "*." in front: doc, .rtf and *.pdf all end up
// alike. An empty item between two commas still makes a row, "*.", while an empty text makes none.
// Quotes keep a comma inside one pattern, and an unclosed quote runs to the end.
TEST(DlgExtensionList, OpensTheListAsPatterns)
{
    struct Row {
        const char* text;
        QStringList patterns;
    };
    const Row rows[] = {
        {"doc, .rtf,*.pdf", {QStringLiteral("*.doc"), QStringLiteral("*.rtf"), QStringLiteral("*.pdf")}},
        {"doc,,pdf", {QStringLiteral("*.doc"), QStringLiteral("*."), QStringLiteral("*.pdf")}},
        {"", {}},
        {"  \"*.a,b\" , c", {QStringLiteral("*.a,b"), QStringLiteral("*.c")}},
        {"\"open", {QStringLiteral("*.open")}},
    };
    for (const Row& r : rows) {
        CDlgExtensionList dlg;
        dlg.m_nMode = 3;
        dlg.m_strExtensions = QString::fromUtf8(r.text);
        dlg.OnInitDialog();
        EXPECT_EQ(texts(dlg.Chosen()), r.patterns) << r.text;
        // Holds for the rows with patterns too: loading a list does not enable removal.
        EXPECT_FALSE(dlg.RemoveButton()->isEnabled());
    }
}

TEST(DlgExtensionList, KindsOfEachMode)
{
    // Indexed by mode. Modes 0 and 4 lie outside the three that have kinds, and with nothing
    // offered adding must be disabled.
    const int counts[] = {0, 9, 4, 3, 0};
    for (int mode = 0; mode <= 4; ++mode) {
        CDlgExtensionList dlg;
        dlg.m_nMode = mode;
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.Offered()->count(), counts[mode]) << mode;
        EXPECT_EQ(dlg.AddButton()->isEnabled(), counts[mode] > 0);
    }
    CDlgExtensionList dlg;
    dlg.m_nMode = 3;
    dlg.OnInitDialog();
    EXPECT_EQ(texts(dlg.Offered()),
        (QStringList{QStringLiteral("Word (*.doc, *.rtf)"), QStringLiteral("Excel (*.xls, *.xlb)"),
            QStringLiteral("PDF (*.pdf)")}));
    EXPECT_EQ(dlg.Offered()->currentRow(), 0);
}

TEST(DlgExtensionList, AddingRemovingAndOk)
{
    CDlgExtensionList dlg;
    dlg.m_nMode = 3;
    dlg.m_strExtensions = QStringLiteral("*.DOC");
    dlg.OnInitDialog();
    dlg.AddButton()->click(); // Word: *.doc is there in another case
    // A kind adds only the patterns still lacking, so *.rtf is appended and *.DOC keeps its
    // spelling.
    EXPECT_EQ(texts(dlg.Chosen()), (QStringList{QStringLiteral("*.DOC"), QStringLiteral("*.rtf")}));
    EXPECT_EQ(texts(dlg.Offered()),
        (QStringList{QStringLiteral("Excel (*.xls, *.xlb)"), QStringLiteral("PDF (*.pdf)")}));
    EXPECT_TRUE(dlg.RemoveButton()->isEnabled());
    dlg.Offered()->setCurrentRow(1);
    dlg.AddButton()->click(); // PDF, the last row: the one before is selected
    EXPECT_EQ(dlg.Offered()->currentRow(), 0);
    // Adds Excel, which the fallback selected; that is why *.xls and *.xlb follow *.pdf in the
    // final text.
    dlg.AddButton()->click();
    EXPECT_EQ(dlg.Offered()->count(), 0);
    EXPECT_FALSE(dlg.AddButton()->isEnabled());

    dlg.Chosen()->setCurrentRow(0);
    dlg.RemoveButton()->click();
    EXPECT_EQ(dlg.Chosen()->currentRow(), 0);
    EXPECT_EQ(dlg.Offered()->count(), 0) << "a removed pattern does not come back";
    dlg.OnOK();
    EXPECT_EQ(dlg.m_strExtensions, QStringLiteral("*.rtf, *.pdf, *.xls, *.xlb"));
    while (dlg.Chosen()->count() > 0) {
        dlg.Chosen()->setCurrentRow(0);
        dlg.RemoveButton()->click();
    }
    EXPECT_FALSE(dlg.RemoveButton()->isEnabled());
    dlg.OnOK();
    EXPECT_EQ(dlg.m_strExtensions, QString());
}

TEST(DlgExtensionList, PreferencesButtonEditsThroughTheSeam)
{
    {
        CDlgKankyoThumb page;
        EXPECT_FALSE(page.GetDlgItem<QPushButton>(1031)->isEnabled());
    }
    // Declared before the seams that hold its address, so that it is destroyed after them.
    CExtensionListService service;
    ScopedSeams seams(SeamSet().set<IExtensionListDialog>(&service));
    CDlgKankyoThumb page;
    page.m_strExtensions = QStringLiteral("*.doc|");
    page.EnsureInitialized();
    auto* button = page.GetDlgItem<QPushButton>(1031);
    ASSERT_TRUE(button->isEnabled());
    auto* edit = page.findChild<QLineEdit*>(QStringLiteral("1030"));
    ASSERT_TRUE(edit);

    // Cancel keeps the text.
    testsupport::WhenModal("CDlgExtensionList", [](QWidget* w) {
        // A pattern is added first, so that a Cancel that stored its changes would show in the
        // edit.
        static_cast<CDlgExtensionList*>(w)->AddButton()->click();
        static_cast<CDlgExtensionList*>(w)->OnCancel();
    });
    button->click();
    EXPECT_EQ(edit->text(), QStringLiteral("*.doc"));

    testsupport::WhenModal("CDlgExtensionList", [](QWidget* w) {
        auto* dlg = static_cast<CDlgExtensionList*>(w);
        EXPECT_EQ(dlg->m_nMode, 3);
        // Row 2 is PDF: Word is still offered although *.doc is already in the list.
        dlg->Offered()->setCurrentRow(2);
        dlg->AddButton()->click();
        dlg->OnOK();
    });
    button->click();
    EXPECT_EQ(edit->text(), QStringLiteral("*.doc, *.pdf"));
}
