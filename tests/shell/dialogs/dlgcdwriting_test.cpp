/*
 * Runs the CD writing dialog modally and checks the drag it offers, the hiding of its parent
 * window and the start of the writing program. DoModal blocks, so each test first hands WhenModal
 * a callback that acts on the open dialog and ends it with Cancel. Paths and program are set on
 * the dialog before DoModal. What the callback saw is kept in locals or in the dialog's list of
 * caught drags and checked after the dialog has closed.
 */
#include "shell/dialogs/dlgcdwriting.h"
#include "support/testenv.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The dialog with its drag caught instead of run: Qt's drag waits in a loop of
// its own for a drop that no test makes.
class CaughtDragDialog : public CDlgCDWriting
{
public:
    using CDlgCDWriting::CDlgCDWriting;
    // One entry for each drag started, holding its URLs, so the size also tells how often a drag
    // began.
    QList<QList<QUrl>> drags;

protected:
    // DragData() is null for an empty path list, so this relies on the dialog starting no drag
    // then.
    void StartDrag() override { drags << DragData()->urls(); }
};

TEST(DlgCDWriting, TheIconDragsTheFilesAsCopiesAndTheMainWindowComesBack)
{
    QWidget mainWindow;
    mainWindow.show();
    const QString dir = testsupport::MakeTempDir(QStringLiteral("cdwriting"));
    const QStringList paths{dir + QStringLiteral("/index.html"), dir + QStringLiteral("/写真")};
    CaughtDragDialog dlg(&mainWindow);
    dlg.m_paths = paths;
    bool parentHidden = false;
    // The subclass declares no Q_OBJECT, so Qt still reports the class name it inherits from its
    // base.
    testsupport::WhenModal("CDlgCDWriting", [&](QWidget* w) {
        auto* d = static_cast<CaughtDragDialog*>(w);
        // Noted while the dialog runs, because the main window is visible again once DoModal
        // returns.
        parentHidden = !mainWindow.isVisible();
        EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("CDライティング"));
        auto* icon = d->GetDlgItem(CDlgCDWriting::IDC_ICON);
        ASSERT_TRUE(icon);
        // The right button must not start a drag. Only the left press after it may, which gives
        // the single drag counted below.
        QTest::mousePress(icon, Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_TRUE(d->drags.isEmpty());
        QTest::mousePress(icon, Qt::LeftButton, {}, QPoint(5, 5));
        d->GetDlgItem<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(parentHidden);
    EXPECT_TRUE(mainWindow.isVisible());
    ASSERT_EQ(dlg.drags.size(), 1);
    EXPECT_EQ(dlg.drags[0], (QList<QUrl>{QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])}));
    // The drag data can still be asked for after the dialog has closed.
    ASSERT_TRUE(dlg.DragData());
    EXPECT_TRUE(dlg.DragData()->hasFormat(QStringLiteral("text/uri-list")));
}

TEST(DlgCDWriting, AnEmptyListOffersNothingToDrag)
{
    CaughtDragDialog dlg;
    testsupport::WhenModal("CDlgCDWriting", [](QWidget* w) {
        auto* d = static_cast<CaughtDragDialog*>(w);
        auto* icon = d->GetDlgItem(CDlgCDWriting::IDC_ICON);
        // With no paths the icon is disabled, so the press below has to go without effect.
        EXPECT_FALSE(icon->isEnabled());
        QTest::mousePress(icon, Qt::LeftButton, {}, QPoint(5, 5));
        d->GetDlgItem<QPushButton>(IDCANCEL)->click();
    });
    dlg.DoModal();
    EXPECT_TRUE(dlg.drags.isEmpty());
    EXPECT_EQ(dlg.DragData(), nullptr);
}

TEST(DlgCDWriting, TheWritingProgramStartsWithoutArgumentsOrShell)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("writer"));
    // A program whose name a shell would split: started directly, it runs whole.
    const QString program = dir + QStringLiteral("/書き込み ソフト; touch hacked");
    const QString marker = dir + QStringLiteral("/started");
    // The script writes the number of its arguments to the marker file, so "0" there proves both
    // that it ran and that it was given none.
    ASSERT_TRUE(testsupport::WriteBytes(
        program, QByteArray("#!/bin/sh\necho \"$#\" > '") + QFile::encodeName(marker) + "'\n"));
    // Without the execute permission the script could not be started directly.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CaughtDragDialog dlg;
    dlg.m_paths = {dir};
    dlg.m_strWritingProgram = program;
    // The callback presses nothing but Cancel, so the program starts without a button of its own.
    testsupport::WhenModal("CDlgCDWriting",
        [](QWidget* w) { static_cast<CaughtDragDialog*>(w)->GetDlgItem<QPushButton>(IDCANCEL)->click(); });
    dlg.DoModal();
    // The program runs as a separate process and may write the marker after DoModal has returned,
    // hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::ReadBytes(marker) == "0\n"; }, 60000));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("hacked")));
}

} // namespace
