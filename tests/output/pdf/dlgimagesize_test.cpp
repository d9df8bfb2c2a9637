// The size question of the PDF conversion: what it shows, what OK and cancel
// leave in the profile, and the stored choice used without asking.
#include "output/pdf/dlgimagesize.h"
#include "platform/settings/profile.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kBrowser = QStringLiteral("Browser");

int Value(const char* name)
{
    // The fallback of -1 marks an entry that was not written, so a test can tell it apart from a
    // stored 0.
    return GetProfileInt(kBrowser, QString::fromLatin1(name), -1);
}

class ImageSizeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProfileForTests();
        // Entries written by one test would otherwise be read as stored choices by the next.
        Profile().clear();
    }
    testsupport::MessageRecorder m_boxes;
};

TEST_F(ImageSizeDialogTest, ShowsTheStoredChoiceAndKeepsTheNewOneOnOk)
{
    (void)WriteProfileInt(kBrowser, QStringLiteral("AppRegPDFImageSize"), 1);
    CDlgImageSize dlg;
    dlg.m_strPrompt = QStringLiteral("PDFに埋め込む画像サイズを縮小しますか？");
    QStringList items;
    bool dontAskHidden = false, dontAskDisabled = false, annotation = false;
    QString prompt, title;
    int shownIndex = -1;
    // DoModal blocks until the dialog ends, so the lambda is queued beforehand and runs inside the
    // dialog's event loop. It copies what it sees into locals, which are compared after the dialog
    // has closed.
    QTimer::singleShot(0, &dlg, [&] {
        auto* list = dlg.GetDlgItem<QComboBox>(1241);
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        shownIndex = list->currentIndex();
        prompt = dlg.GetDlgItem<QLabel>(1242)->text();
        title = dlg.windowTitle();
        dontAskHidden = !dlg.GetDlgItem<QCheckBox>(1243)->isVisible();
        dontAskDisabled = !dlg.GetDlgItem<QCheckBox>(1243)->isEnabled();
        annotation = dlg.GetDlgItem<QCheckBox>(1256)->isChecked();
        list->setCurrentIndex(3);
        // The box starts checked because the profile holds no annotation entry yet, so one click
        // turns it off and OK stores 0.
        dlg.GetDlgItem<QCheckBox>(1256)->click();
        dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(items,
        (QStringList{QStringLiteral("現在のサイズのまま"), QStringLiteral("50%"), QStringLiteral("25%"),
            QStringLiteral("10%")}));
    EXPECT_EQ(shownIndex, 1);
    EXPECT_EQ(prompt, QStringLiteral("PDFに埋め込む画像サイズを縮小しますか？"));
    EXPECT_EQ(title, QStringLiteral("画像のサイズ"));
    EXPECT_TRUE(dontAskHidden);
    EXPECT_TRUE(dontAskDisabled);
    EXPECT_TRUE(annotation) << "annotations are drawn in unless the profile says otherwise";

    EXPECT_DOUBLE_EQ(dlg.m_dScale, 0.1);
    EXPECT_FALSE(dlg.m_bAnnotation);
    EXPECT_EQ(Value("AppRegPDFImageSize"), 3);
    // OK writes this entry as 1 although its check box was hidden and disabled.
    EXPECT_EQ(Value("AppRegPDFImageSizeCheck"), 1);
    EXPECT_EQ(Value("AppRegPDFImageAnn"), 0);
}

TEST_F(ImageSizeDialogTest, CancelChangesNothing)
{
    (void)WriteProfileInt(kBrowser, QStringLiteral("AppRegPDFImageSize"), 2);
    CDlgImageSize dlg;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.GetDlgItem<QComboBox>(1241)->setCurrentIndex(0);
        dlg.GetDlgItem<QCheckBox>(1256)->click();
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(Value("AppRegPDFImageSize"), 2);
    // Both entries were absent before the dialog opened, so -1 shows that cancel did not create
    // them, while the size keeps its stored 2.
    EXPECT_EQ(Value("AppRegPDFImageSizeCheck"), -1);
    EXPECT_EQ(Value("AppRegPDFImageAnn"), -1);
}

TEST_F(ImageSizeDialogTest, WithTheQuestionSwitchedOffItEndsAtOnceWithTheStoredChoice)
{
    const struct {
        int stored;
        int annotation;
        double scale;
    } cases[] = {
        {0, 1, 1.0},
        {1, 0, 0.5},
        {2, 1, 0.25},
        {3, 1, 0.1},
        {7, 1, 1.0}, // a value that names no entry: the first
        {-1, 0, 1.0},
    };
    for (const auto& c : cases) {
        (void)WriteProfileInt(kBrowser, QStringLiteral("AppRegPDFImageSizeCheck"), 0);
        (void)WriteProfileInt(kBrowser, QStringLiteral("AppRegPDFImageSize"), c.stored);
        (void)WriteProfileInt(kBrowser, QStringLiteral("AppRegPDFImageAnn"), c.annotation);
        CDlgImageSize dlg;
        bool shown = false;
        // Does not run if DoModal returns without an event loop. If the dialog did open, reject()
        // ends it, so the test fails on the result instead of hanging.
        QTimer::singleShot(0, &dlg, [&] {
            shown = dlg.isVisible();
            dlg.reject();
        });
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.stored;
        // Gives the queued lambda its turn while dlg still exists. Without this wait, shown would
        // stay false whether or not the lambda ever looked.
        QTest::qWait(5);
        EXPECT_FALSE(shown) << c.stored;
        // The scale follows the list entry: stored 2 gives 0.25, while 7 and -1 lie outside the
        // entries 0 to 3 and fall back to 1.0.
        EXPECT_DOUBLE_EQ(dlg.m_dScale, c.scale) << c.stored;
        EXPECT_EQ(dlg.m_bAnnotation, c.annotation != 0) << c.stored;
        // An out-of-range value is not corrected in the profile either: a stored 7 is still 7
        // afterwards.
        EXPECT_EQ(Value("AppRegPDFImageSize"), c.stored) << "nothing is written";
    }
}

} // namespace
