/*
 * Drives the file conversion dialog through its real controls and checks which choices it offers
 * and what it leaves in its public members. A test sets the m_n members, opens the dialog with
 * RunModal, works the controls from inside the modal loop and reads the members once the dialog
 * has closed: OK writes the choices back, Cancel leaves them as given. Expected format ids are
 * looked up by description in the same lists that the dialog offers, so the tests do not depend on
 * their values.
 */
#include "pipeline/dialogs/dlgfileconvert.h"
#include "platform/imaging/formattables.h"
#include "platform/ui/messagebox.h"
#include "store/items/debugcommands.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Gives null when the item is not a combo box, so a wrong id shows up at the first use.
QComboBox* Combo(CDlgFileConvert& dlg, int id)
{
    return qobject_cast<QComboBox*>(dlg.GetDlgItem(id));
}

QStringList Texts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The zero timer fires only once DoModal runs its event loop, so the callback finds the dialog
// already filled. The callback has to close the dialog itself, or DoModal does not return.
int RunModal(CDlgFileConvert& dlg, const std::function<void()>& inside)
{
    QTimer::singleShot(0, &dlg, inside);
    return dlg.DoModal();
}

// The format id of the first common entry with this description.
int FormatNamed(const QString& name)
{
    QComboBox combo;
    FillCommonFormatCombo(&combo);
    const int at = combo.findText(name);
    // The id is kept as item data beside the text; -1 tells callers that no entry has this
    // description.
    return at >= 0 ? combo.itemData(at).toInt() : -1;
}

void SelectFormat(CDlgFileConvert& dlg, const QString& name)
{
    QComboBox* format = Combo(dlg, IDC_COMBO_CONVERT_FORMAT);
    const int at = format->findText(name);
    // A failed ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_GE(at, 0);
    format->setCurrentIndex(at);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
    // the signal is sent by hand to make the dialog react.
    emit format->activated(at);
}

} // namespace

TEST(DlgFileConvert, PresentJpegIsPreselectedWithItsDefaults)
{
    const int jpeg = FormatNamed(QStringLiteral("JPEG (4:4:4)"));
    // Stops here if the lookup gave -1, which would otherwise be handed to the dialog as a format.
    ASSERT_GT(jpeg, 0);
    CDlgFileConvert dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ファイルコンバート"));
    dlg.m_nFormat = jpeg;
    // -1 for depth and quality leaves both to the defaults of the format.
    dlg.m_nBits = -1;
    dlg.m_nQuality = -1;
    const int result = RunModal(dlg, [&] {
        EXPECT_EQ(Combo(dlg, IDC_COMBO_CONVERT_FORMAT)->currentText(), QStringLiteral("JPEG (4:4:4)"));
        QComboBox* depth = Combo(dlg, IDC_COMBO_CONVERT_DEPTH);
        EXPECT_EQ(
            Texts(depth), (QStringList{QStringLiteral("グレースケール"), QStringLiteral("24bit カラー")}));
        EXPECT_EQ(depth->currentText(), QStringLiteral("24bit カラー"));
        EXPECT_EQ(Combo(dlg, IDC_COMBO_CONVERT_COMPRESS)->currentText(), QStringLiteral("低圧縮"));
        qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click();
    });
    // OK without a change: the present format with its default depth and compression.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_nFormat, jpeg);
    EXPECT_EQ(dlg.m_nBits, 24);
    // 2 is the value behind the low compression entry seen selected above.
    EXPECT_EQ(dlg.m_nQuality, 2);
    EXPECT_EQ(
        dlg.m_nFormatSel, Combo(dlg, IDC_COMBO_CONVERT_FORMAT)->findText(QStringLiteral("JPEG (4:4:4)")));
}

TEST(DlgFileConvert, UncommonFormatSelectsTiffAndTiffHasNoCompression)
{
    CDlgFileConvert dlg;
    dlg.m_nFormat = 2; // GIF is not among the five common formats
    dlg.m_nBits = -1;
    dlg.m_nQuality = -1;
    const int result = RunModal(dlg, [&] {
        QComboBox* format = Combo(dlg, IDC_COMBO_CONVERT_FORMAT);
        EXPECT_EQ(format->currentIndex(), 0);
        EXPECT_EQ(format->currentText(), QStringLiteral("TIFF"));
        // Switching to another format and back refills the choices.
        SelectFormat(dlg, QStringLiteral("JPEG (4:4:4)"));
        // Shows that the compression box is switched on again for JPEG, so the disabled state
        // checked below comes from the change back to TIFF.
        EXPECT_TRUE(Combo(dlg, IDC_COMBO_CONVERT_COMPRESS)->isEnabled());
        SelectFormat(dlg, QStringLiteral("TIFF"));
        QComboBox* depth = Combo(dlg, IDC_COMBO_CONVERT_DEPTH);
        EXPECT_EQ(Texts(depth),
            (QStringList{QStringLiteral("白黒"), QStringLiteral("16色"), QStringLiteral("24bit カラー")}));
        EXPECT_EQ(depth->currentText(), QStringLiteral("24bit カラー"));
        QComboBox* compress = Combo(dlg, IDC_COMBO_CONVERT_COMPRESS);
        EXPECT_FALSE(compress->isEnabled());
        EXPECT_TRUE(compress->currentText().isEmpty());
        dlg.accept();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_nFormat, FormatNamed(QStringLiteral("TIFF")));
    EXPECT_EQ(dlg.m_nBits, 24);
    // With no compression to choose, the quality is reported as -1 even after OK.
    EXPECT_EQ(dlg.m_nQuality, -1);
}

TEST(DlgFileConvert, GivenDepthAndQualityArePreselectedAndCancelKeepsResults)
{
    const int jpeg = FormatNamed(QStringLiteral("JPEG (4:4:4)"));
    CDlgFileConvert dlg;
    dlg.m_nFormat = jpeg;
    // 0 selects the grayscale depth and 255 the high compression entry, as the callback confirms.
    dlg.m_nBits = 0;
    dlg.m_nQuality = 255;
    const int result = RunModal(dlg, [&] {
        EXPECT_EQ(Combo(dlg, IDC_COMBO_CONVERT_DEPTH)->currentText(), QStringLiteral("グレースケール"));
        EXPECT_EQ(Combo(dlg, IDC_COMBO_CONVERT_COMPRESS)->currentText(), QStringLiteral("高圧縮"));
        // The choice is changed before cancelling, so results written in spite of Cancel would
        // differ from the given values.
        SelectFormat(dlg, QStringLiteral("TIFF"));
        qobject_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->click();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.m_nFormat, jpeg);
    EXPECT_EQ(dlg.m_nBits, 0);
    EXPECT_EQ(dlg.m_nQuality, 255);
    // Still -1, because the selected index is stored only on OK.
    EXPECT_EQ(dlg.m_nFormatSel, -1);
}

TEST(DlgFileConvert, SupportClickOffersEverySaveFormat)
{
    CDlgFileConvert dlg;
    dlg.m_nFormat = 0;
    // Called directly instead of through DoModal: no event loop is needed, since sendEvent below
    // delivers each event before it returns.
    dlg.OnInitDialog();
    QComboBox* format = Combo(dlg, IDC_COMBO_CONVERT_FORMAT);
    EXPECT_EQ(format->count(), 5);

    // A plain right click changes nothing.
    const QPointF at(5, 5);
    QMouseEvent plain(
        QEvent::MouseButtonPress, at, dlg.mapToGlobal(at), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &plain);
    EXPECT_EQ(format->count(), 5);

    // Both buttons with Shift and Ctrl.
    QMouseEvent support(QEvent::MouseButtonDblClick, at, dlg.mapToGlobal(at), Qt::RightButton,
        Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    QCoreApplication::sendEvent(&dlg, &support);
    QComboBox all;
    FillAllFormatCombo(&all);
    // Compared with a list filled here by the same function rather than a fixed number, so the
    // test holds when formats are added.
    EXPECT_EQ(format->count(), all.count());
    // Refilling selects the first entry, and its id must come from the long list.
    EXPECT_EQ(format->currentIndex(), 0);
    EXPECT_EQ(format->currentData().toInt(), all.itemData(0).toInt());
}
