// The mail picture size dialog: the profile's choices shown, the size edit's
// repair, OK's range check and what OK and cancel leave in the profile.
#include "output/mail/dlgmailimagesize.h"
#include "platform/settings/profile.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the mail picture size dialog through its real widgets and compares what it shows with
// what the profile holds afterwards. A test fills the profile if it needs other than the defaults,
// opens the dialog through the fixture, clicks and types, then ends it with OnOK or OnCancel and
// reads the keys back. The last test goes through CMailImageSizeDialog instead, where a queued
// accept or reject closes the dialog. The order matters: profile values must be written before the
// dialog opens.
const QString kBrowser = QStringLiteral("Browser");

class MailImageSizeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProfileForTests();
        Profile().clear();
    }
    // The prompt is set before OnInitDialog so that the label can show it. A failed ASSERT here
    // returns from Open only, so the calling test would still run on.
    void Open(CDlgMailImageSize& dlg)
    {
        dlg.m_strPrompt = QStringLiteral("長辺\nサイズ");
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    static QLineEdit* Size(CDlgMailImageSize& d) { return d.GetDlgItem<QLineEdit>(1342); }
    static QCheckBox* Keep(CDlgMailImageSize& d) { return d.GetDlgItem<QCheckBox>(1343); }
    static QCheckBox* Ann(CDlgMailImageSize& d) { return d.GetDlgItem<QCheckBox>(1256); }
    // The default of -1 lies outside the stored values, 0 or 1 for the checks and 1 to 4800 for
    // the size, so it means the key was never written.
    static int Value(const char* name, int def = -1)
    {
        return GetProfileInt(kBrowser, QString::fromLatin1(name), def);
    }
    // Selecting everything first makes the keys replace the old text. The edit must be enabled,
    // since a disabled widget ignores key events.
    void Type(CDlgMailImageSize& d, const char* text)
    {
        Size(d)->selectAll();
        QTest::keyClicks(Size(d), QString::fromLatin1(text));
    }
    testsupport::MessageRecorder m_boxes;
};

TEST_F(MailImageSizeTest, ShowsTheKeptChoicesAndStoresThemOnOk)
{
    CDlgMailImageSize dlg;
    Open(dlg);
    EXPECT_EQ(dlg.GetDlgItem<QLabel>(1242)->text(), QStringLiteral("長辺\nサイズ"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("メール送信の画像サイズ"));
    EXPECT_TRUE(Keep(dlg)->isChecked()) << "the defaults: keep, 640, annotations";
    EXPECT_TRUE(Ann(dlg)->isChecked());
    EXPECT_EQ(Size(dlg)->text(), QStringLiteral("640"));
    EXPECT_FALSE(Size(dlg)->isEnabled());

    Keep(dlg)->click();
    EXPECT_TRUE(Size(dlg)->isEnabled());
    Type(dlg, "1024");
    Ann(dlg)->click();
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_EQ(Value("AppRegMLImageKeepOrgSize"), 0);
    EXPECT_EQ(Value("AppRegMLImageSizePix"), 1024);
    EXPECT_EQ(Value("AppRegMLImageAnn"), 0);

    CDlgMailImageSize again;
    Open(again);
    EXPECT_FALSE(Keep(again)->isChecked());
    EXPECT_FALSE(Ann(again)->isChecked());
    EXPECT_EQ(Size(again)->text(), QStringLiteral("1024"));
    EXPECT_TRUE(Size(again)->isEnabled());
}

TEST_F(MailImageSizeTest, TheSizeIsRepairedAndCheckedEvenWhileKept)
{
    (void)WriteProfileInt(kBrowser, QStringLiteral("AppRegMLImageKeepOrgSize"), 0);
    CDlgMailImageSize dlg;
    Open(dlg);
    // 5, 50 and 500 are within the limit; the last 0 makes 5000, which is cut to 4800.
    Type(dlg, "5000");
    EXPECT_EQ(Size(dlg)->text(), QStringLiteral("4800"));
    EXPECT_EQ(dlg.m_nSizePix, 4800);
    // The text falls back to 12, not 4800, because each accepted key renews the last good value.
    Type(dlg, "12a");
    EXPECT_EQ(Size(dlg)->text(), QStringLiteral("12")) << "a letter puts the last good value back";

    // 0 passes the edit but not OK, and a kept size does not excuse it.
    Type(dlg, "0");
    EXPECT_EQ(dlg.m_nSizePix, 0);
    Keep(dlg)->click();
    EXPECT_FALSE(Size(dlg)->isEnabled());
    dlg.OnOK();
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("指定サイズは 1～4800 の値を設定してください。"));
    EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
    EXPECT_EQ(Value("AppRegMLImageSizePix"), -1);

    // The disabled edit's value is still the one stored.
    Size(dlg)->setEnabled(true);
    // Enabled just for the typing, then disabled again so that OK meets a greyed edit holding 300.
    Type(dlg, "300");
    Size(dlg)->setEnabled(false);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Value("AppRegMLImageSizePix"), 300);
    EXPECT_EQ(Value("AppRegMLImageKeepOrgSize"), 1);
}

TEST_F(MailImageSizeTest, CancelLeavesTheProfileAsItWas)
{
    CDlgMailImageSize dlg;
    Open(dlg);
    // Keep is on by default, so this click turns it off and enables the edit for the typing below.
    Keep(dlg)->click();
    Ann(dlg)->click();
    Type(dlg, "800");
    dlg.OnCancel();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    for (const char* name : {"AppRegMLImageKeepOrgSize", "AppRegMLImageSizePix", "AppRegMLImageAnn"})
        EXPECT_EQ(Value(name), -1) << name;
}

TEST_F(MailImageSizeTest, TheServiceAnswersWithTheChoice)
{
    (void)WriteProfileInt(kBrowser, QStringLiteral("AppRegMLImageKeepOrgSize"), 0);
    (void)WriteProfileInt(kBrowser, QStringLiteral("AppRegMLImageSizePix"), 800);
    CMailImageSizeDialog service;
    EXPECT_TRUE(service.IsAvailable());
    // Registered before Run, which gives its answer once the dialog has closed. The annotations
    // key is left unwritten, so true below is the default.
    testsupport::WhenModal("CDlgMailImageSize",
        [](QWidget* w) { QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection); });
    MailImageSize size;
    ASSERT_TRUE(service.Run(nullptr, QStringLiteral("p"), size));
    EXPECT_EQ(size.longSide, 800);
    EXPECT_FALSE(size.keepSize);
    EXPECT_TRUE(size.annotations);
    testsupport::WhenModal("CDlgMailImageSize",
        [](QWidget* w) { QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection); });
    EXPECT_FALSE(service.Run(nullptr, QStringLiteral("p"), size));
}

} // namespace
