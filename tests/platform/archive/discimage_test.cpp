/*
 * Builds a staging folder, has it written as a CD/DVD image and reads the image back with xorriso,
 * so that the files are compared as a disc reader finds them. ImageTree gives the extracted tree
 * in the form of Listing, which lets one comparison cover names, folders and bytes. The dialog
 * test runs two commands in a fixed order: MakeCDDlgProc takes the user's choice, and MakeCDProc,
 * which gets no image path, acts on it. The last test works on the per-user staging folder below
 * the fake host's data folder and needs no xorriso, so it also runs where the others are skipped.
 */
#include "platform/archive/archivecommands.h"
#include "platform/archive/archivetestutil.h"
#include "platform/archive/discimage.h"
#include "platform/archive/dlgmakedisc.h"
#include "support/platformfakes.h"
#include "support/urlcatcher.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using archivetest::Listing;

namespace {

// Extracts the image with xorriso, reading its Rock Ridge names.
QMap<QString, QByteArray> ImageTree(const QString& image)
{
    const QString out = testsupport::MakeTempDir(QStringLiteral("iso-out"));
    QProcess xorriso;
    xorriso.start(QStringLiteral("xorriso"),
        {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"), image,
            QStringLiteral("-extract"), QStringLiteral("/"), out});
    // False here means a time-out or a program that never started. The check is an EXPECT because
    // the fatal ASSERT macros return without a value and cannot be used in a function that returns
    // one.
    EXPECT_TRUE(xorriso.waitForFinished(60000));
    EXPECT_EQ(xorriso.exitCode(), 0) << xorriso.readAllStandardError().toStdString();
    return Listing(out);
}

// The names the image's Joliet tree gives, for readers without Rock Ridge.
QStringList JolietNames(const QString& image)
{
    QProcess xorriso;
    // The norock setting makes xorriso pass over the Rock Ridge names, which it would otherwise
    // prefer to the Joliet ones.
    xorriso.start(QStringLiteral("xorriso"),
        {QStringLiteral("-read_fs"), QStringLiteral("norock"), QStringLiteral("-indev"), image,
            QStringLiteral("-find"), QStringLiteral("/")});
    EXPECT_TRUE(xorriso.waitForFinished(60000));
    QStringList names;
    // Found paths are printed in single quotes, and lines without a leading quote are skipped.
    // Cutting one character off each end turns '/a' into /a.
    for (const QByteArray& line : xorriso.readAllStandardOutput().split('\n'))
        if (line.startsWith('\''))
            names << QString::fromUtf8(line.mid(1, line.size() - 2));
    return names;
}

class DiscImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip inside SetUp also keeps the test body from running, so the tests below need no
        // check of their own.
        if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty())
            GTEST_SKIP() << "xorriso is not installed (scripts/install-deps installs it)";
        m_stage = testsupport::MakeTempDir(QStringLiteral("stage"));
        // Neither 9000 nor 5000 bytes fills whole 2048-byte disc sectors (9000 is four sectors and
        // 808 bytes), so padding that came back as file content would show in the comparison.
        put(QStringLiteral("QF_desktop.mdb"), QByteArray(9000, 'm'));
        put(QStringLiteral("旅行/京都/金閣寺の写真と長い名前のファイル_2005年03月07日.jpg"),
            QByteArray(5000, 'k'));
        put(QStringLiteral("旅行/メモ.txt"), "メモ");
        // The name has 74 characters. Standard Joliet names stop at 64, so its full length can
        // only be expected from the Rock Ridge tree.
        put(QStringLiteral("a very long file name that is longer than sixty-four characters in all.jpg"),
            "long");
        // Nothing lies in this folder, so it reaches the image only if folders are written for
        // their own sake.
        QDir().mkpath(m_stage + QStringLiteral("/空のフォルダ"));
    }
    // Makes the parent folders as needed. A failed ASSERT leaves only this helper, not the SetUp
    // that called it.
    void put(const QString& rel, const QByteArray& bytes)
    {
        const QString path = m_stage + u'/' + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(testsupport::WriteBytes(path, bytes));
    }
    QString m_stage;
};

TEST_F(DiscImageTest, TheImageHoldsTheStagedTreeWithItsJapaneseNames)
{
    const QString outside = testsupport::MakeTempDir(QStringLiteral("outside"));
    ASSERT_TRUE(testsupport::WriteBytes(outside + QStringLiteral("/secret"), "s"));
    // Taken before the link is added, so the comparison below fails if the link, or anything
    // behind it, gets into the image.
    const auto staged = Listing(m_stage);
    ASSERT_TRUE(QFile::link(outside, m_stage + QStringLiteral("/link")));
    const QString image = testsupport::MakeTempDir(QStringLiteral("img")) + QStringLiteral("/アルバム.iso");
    archivetest::RecordingProgress progress(0);
    ASSERT_TRUE(WriteDiscImage(m_stage, image, &progress).ok());
    // The bar has to end at the upper bound the writer itself announced.
    EXPECT_EQ(progress.lastPos, progress.high);
    EXPECT_EQ(ImageTree(image), staged);
    const QStringList joliet = JolietNames(image);
    EXPECT_TRUE(joliet.contains(QStringLiteral("/旅行/メモ.txt"))) << joliet.join(u'\n').toStdString();
    EXPECT_TRUE(joliet.contains(QStringLiteral("/QF_desktop.mdb")));
}

TEST_F(DiscImageTest, ACancelledImageLeavesTheOlderFile)
{
    const QString image = testsupport::MakeTempDir(QStringLiteral("img")) + QStringLiteral("/a.iso");
    ASSERT_TRUE(testsupport::WriteBytes(image, "older"));
    // The first look at the cancel button says no and the second says yes, so the writer has
    // already begun when it is stopped.
    archivetest::RecordingProgress cancel(2);
    EXPECT_EQ(WriteDiscImage(m_stage, image, &cancel).result, OdbResult::Cancelled);
    EXPECT_EQ(testsupport::ReadBytes(image), QByteArray("older"));
    // No partly written file may stay beside the older image either.
    EXPECT_EQ(
        QDir(QFileInfo(image).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("a.iso")});
}

TEST_F(DiscImageTest, TheChoiceDialogThenTheImageCommandWriteTheChosenFile)
{
    testsupport::Installed<IArchiveHost, archivetest::FakeArchiveHost> host;
    testsupport::MessageRecorder boxes;
    const QString image = host.documents + QStringLiteral("アルバム.iso");
    // Set up before the command is called, because the modal dialog holds MakeCDDlgProc until it
    // is closed.
    testsupport::WhenModal("CDlgMakeDisc", [](QWidget* w) {
        auto* dlg = static_cast<CDlgMakeDisc*>(w);
        EXPECT_TRUE(dlg->GetDlgItem<QRadioButton>(CDlgMakeDisc::IDC_IMAGE)->isChecked());
        auto* ok = dlg->GetDlgItem<QPushButton>(IDOK);
        auto* path = dlg->GetDlgItem<QLineEdit>(CDlgMakeDisc::IDC_IMAGE_PATH);
        // OK follows the choice: an image needs a path, while leaving the files in their folder
        // needs none and makes the path field inactive.
        path->clear();
        EXPECT_FALSE(ok->isEnabled());
        dlg->GetDlgItem<QRadioButton>(CDlgMakeDisc::IDC_FOLDER)->click();
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_FALSE(path->isEnabled());
        dlg->GetDlgItem<QRadioButton>(CDlgMakeDisc::IDC_IMAGE)->click();
        // Clearing the field did not clear m_strImagePath, so it still holds the path the dialog
        // offered and can be typed back in.
        path->setText(QStringLiteral("%1").arg(static_cast<CDlgMakeDisc*>(w)->m_strImagePath));
        ok->click();
    });
    // A result of 1 means the dialog ended with OK, and -1 below that it was cancelled.
    ASSERT_EQ(MakeCDDlgProc(nullptr), 1);
    // The dialog offered the documents folder's image.
    ASSERT_EQ(MakeCDProc(nullptr, m_stage, 1), 0);
    // The path was passed to neither command, so finding the image here shows that the second one
    // used what the dialog had settled.
    EXPECT_EQ(ImageTree(image), Listing(m_stage));
    EXPECT_EQ(host.captions, QStringList{QStringLiteral("リムーバブルアルバムCD/DVD作成")});
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("CD/DVDのイメージファイルを作成しました。\n") + image);

    // An existing image is written over only after a yes.
    boxes.clear();
    // The queued No must only stop the OK: the dialog stays open for another path, and it takes
    // the Cancel to end it.
    boxes.queueAnswer(IDNO);
    testsupport::WhenModal("CDlgMakeDisc", [](QWidget* w) {
        auto* dlg = static_cast<CDlgMakeDisc*>(w);
        dlg->GetDlgItem<QPushButton>(IDOK)->click();
        EXPECT_TRUE(dlg->isVisible());
        dlg->GetDlgItem<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_EQ(MakeCDDlgProc(nullptr), -1);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.lastText(), image + QStringLiteral(" は既に存在します。\n上書きしますか？"));

    // Leaving the files opens the staging folder for the user's own program.
    testsupport::UrlCatcher urls;
    testsupport::WhenModal("CDlgMakeDisc", [](QWidget* w) {
        auto* dlg = static_cast<CDlgMakeDisc*>(w);
        dlg->GetDlgItem<QRadioButton>(CDlgMakeDisc::IDC_FOLDER)->click();
        dlg->GetDlgItem<QPushButton>(IDOK)->click();
    });
    // The result is 1 for this choice as well, so the caller goes on to MakeCDProc in both cases,
    // and that call tells the two apart.
    ASSERT_EQ(MakeCDDlgProc(nullptr), 1);
    EXPECT_EQ(MakeCDProc(nullptr, m_stage, 1), 0);
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl::fromLocalFile(m_stage)});
}

TEST(BurnStage, TheStagingFolderIsPerUserAndItsDeletionStaysInsideIt)
{
    testsupport::Installed<IArchiveHost, archivetest::FakeArchiveHost> host;
    // Asked before the staging path has ever been requested, when a missing folder has to count as
    // empty.
    EXPECT_EQ(IsEmptyBurnData(), 1);
    QString stage;
    ASSERT_TRUE(GetTempBurnStagePath(&stage));
    EXPECT_EQ(stage, host.dataFolder + QStringLiteral("burnstage"));
    EXPECT_NE(stage, host.dataFolder + QStringLiteral("cdburn"));
    EXPECT_EQ(IsEmptyBurnData(), 1);

    const QString outside = testsupport::MakeTempDir(QStringLiteral("outside"));
    ASSERT_TRUE(testsupport::WriteBytes(outside + QStringLiteral("/keep.jpg"), "keep"));
    QDir().mkpath(stage + QStringLiteral("/旅行"));
    ASSERT_TRUE(testsupport::WriteBytes(stage + QStringLiteral("/旅行/a.jpg"), "a"));
    // The link sits one level down, so the deletion has to recognise links at every depth and
    // remove the link itself, not what it leads to.
    ASSERT_TRUE(QFile::link(outside, stage + QStringLiteral("/旅行/link")));
    EXPECT_EQ(IsEmptyBurnData(), 0);
    EXPECT_EQ(DeleteCDBurnData(), 1);
    EXPECT_EQ(IsEmptyBurnData(), 1);
    // The contents go but the folder stays, ready for the next files.
    EXPECT_TRUE(QFileInfo(stage).isDir());
    EXPECT_EQ(testsupport::ReadBytes(outside + QStringLiteral("/keep.jpg")), QByteArray("keep"));
}

} // namespace
