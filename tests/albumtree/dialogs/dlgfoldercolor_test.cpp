// The colour dialog: nine swatches under their control ids, each ending the
// dialog with its colour index; Cancel, Escape and the close box with -1.
#include "albumtree/dialogs/dlgfoldercolor.h"
#include "support/testenv.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Position in the table, control id and result go together: for i = 2 the button 1062 must be
// (153, 255, 255) and DoModal must return 2.
TEST(DlgFolderColorTest, EachSwatchGivesItsIndexAndEveryOtherEndGivesMinusOne)
{
    const QRgb swatches[9] = {qRgb(255, 255, 0), qRgb(178, 178, 178), qRgb(153, 255, 255),
        qRgb(102, 153, 153), qRgb(102, 255, 102), qRgb(234, 234, 234), qRgb(255, 102, 255),
        qRgb(255, 153, 153), qRgb(153, 153, 255)};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        CDlgFolderColor dlg;
        // Set up before DoModal, which blocks until the click below ends the dialog.
        testsupport::WhenModal("CDlgFolderColor", [&dlg, &swatches, i](QWidget*) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("色の変更"));
            auto* button = dlg.GetDlgItem<QPushButton>(1060 + i);
            ASSERT_NE(button, nullptr);
            // The swatch is one solid colour of 128 by 48.
            const QImage swatch = button->icon().pixmap(QSize(128, 48)).toImage();
            EXPECT_EQ(swatch.size(), QSize(128, 48));
            // Opposite corners are compared, so a frame or a margin around the colour would be
            // noticed.
            EXPECT_EQ(swatch.pixel(0, 0), swatches[i]);
            EXPECT_EQ(swatch.pixel(127, 47), swatches[i]);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(), i);
    }
    // Three ways out without a choice. They must give -1, since 0 is already the first colour.
    const std::function<void(CDlgFolderColor&)> others[] = {
        [](CDlgFolderColor& d) { d.GetDlgItem<QPushButton>(IDCANCEL)->click(); },
        [](CDlgFolderColor& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CDlgFolderColor& d) { d.close(); },
    };
    for (const auto& end : others) {
        // A dialog of its own for each way out, so that no result is left over from the round
        // before.
        CDlgFolderColor dlg;
        testsupport::WhenModal("CDlgFolderColor", [&dlg, &end](QWidget*) { end(dlg); });
        EXPECT_EQ(dlg.DoModal(), -1);
        EXPECT_EQ(dlg.GetDlgItem<QPushButton>(IDCANCEL)->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    }
}
