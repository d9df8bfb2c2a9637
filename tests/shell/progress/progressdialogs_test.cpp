// The seven progress dialogs over a real main window, driven through their widgets.
#include "platform/ui/messagebox.h"
#include "shell/progress/dlgcopyprogress.h"
#include "shell/progress/dlgimportprogress.h"
#include "shell/progress/dlgmultipurpose.h"
#include "shell/progress/dlgprogress.h"
#include "shell/progress/dlgprogressnocancel.h"
#include "shell/progress/dlgprogressstatus.h"
#include "shell/progress/dlgprogresstext.h"
#include "support/platformfakes.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the same checks over a table of dialogs, each reduced to a factory and an optional function
// that reads its cancel flag. The tests about ownership and keys put up a real window that is also
// registered as the application's main window, then watch its enabled state while dialogs open and
// close. Presses go in through the widgets or through queued timers and come out through
// CheckCancel, which reports them once and clears them. The tests of captions, percents and texts
// never call Create: those values can be read from a dialog that was never shown.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<CProgressDialogBase>()> make;
    // Dispatches events and returns the cancel flag; null for the dialogs without one.
    std::function<int(CProgressDialogBase*)> checkCancel;
};

// The cast holds only because checkCancel is handed a dialog from the same entry's make; a dialog
// of another entry would be undefined behaviour. The name is kept as a bare pointer, so pass a
// literal.
template <class D> Kind withCancel(const char* name)
{
    return {name, [] { return std::make_unique<D>(); },
        [](CProgressDialogBase* d) { return static_cast<D*>(d)->CheckCancel(); }};
}

// The nullptr becomes an empty std::function, which the tests probe with if (kind.checkCancel)
// before calling it. D needs no CheckCancel member here.
template <class D> Kind withoutCancel(const char* name)
{
    return {name, [] { return std::make_unique<D>(); }, nullptr};
}

const std::vector<Kind>& kinds()
{
    // Built at the first call and kept until the program ends. It holds functions and names only,
    // so no widget outlives the QApplication.
    static const std::vector<Kind> k = {
        withCancel<CDlgProgress>("CDlgProgress"),
        withCancel<CDlgProgressStatus>("CDlgProgressStatus"),
        withCancel<CDlgCopyProgress>("CDlgCopyProgress"),
        withCancel<CDlgImportProgress>("CDlgImportProgress"),
        withCancel<CDlgProgressText>("CDlgProgressText"),
        withoutCancel<CDlgMultiPurpose>("CDlgMultiPurpose"),
        withoutCancel<CDlgProgressNoCancel>("CDlgProgressNoCancel"),
    };
    return k;
}

// The application's main window for the length of a test.
struct MainWindowFixture {
    // The order of the members matters: they are destroyed in reverse, so the seams go before the
    // fake they point to, and the fake before the window its widget field points to.
    QMainWindow window;
    testsupport::FakeMainWindow mainWindow;
    ScopedSeams seams{SeamSet().set<IMainWindow>(&mainWindow)};
    MainWindowFixture()
    {
        window.resize(640, 480);
        window.show();
        mainWindow.widget = &window;
        // ASSERT_TRUE cannot be used in a constructor, so a window that is not exposed in time
        // counts as a failure but the test still runs on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

QPushButton* cancelButton(QDialog* dialog)
{
    // The button is found by its object name, the decimal text of IDCANCEL. The result is null
    // when the dialog has no such child.
    return dialog->findChild<QPushButton*>(QString::number(IDCANCEL));
}

} // namespace

TEST(ProgressDialogs, OwnerDisabledWhileOpenAndCancelStillTakesAClick)
{
    MainWindowFixture main;
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        {
            auto dlg = kind.make();
            ASSERT_TRUE(dlg->Create(&main.window));
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_FALSE(main.window.isEnabled());
            // Not a child of the window it disabled: it and its buttons stay usable.
            EXPECT_EQ(dlg->parentWidget(), nullptr);
            EXPECT_TRUE(dlg->isEnabled());
            if (kind.checkCancel) {
                QPushButton* cancel = cancelButton(dlg.get());
                ASSERT_NE(cancel, nullptr);
                EXPECT_TRUE(cancel->isVisible());
                EXPECT_TRUE(cancel->isEnabled());
                // Must be 0 before the click, so that the 1 below can only come from the press.
                // The second read after it gives 0 because reading clears the flag.
                EXPECT_EQ(kind.checkCancel(dlg.get()), 0);
                QTest::mouseClick(cancel, Qt::LeftButton);
                EXPECT_EQ(kind.checkCancel(dlg.get()), 1);
                EXPECT_EQ(kind.checkCancel(dlg.get()), 0);
                EXPECT_TRUE(dlg->isVisible()); // only the caller closes it
            } else {
                // A dialog without a cancel flag may lack the button or merely hide it; both pass.
                QPushButton* cancel = cancelButton(dlg.get());
                EXPECT_TRUE(cancel == nullptr || !cancel->isVisible());
            }
            // Closes the window but not the object, which lives to the end of the block, so its
            // visibility can still be asked for.
            dlg->DestroyWindow();
            EXPECT_TRUE(main.window.isEnabled());
            EXPECT_FALSE(dlg->isVisible());
        }
        {
            // No window given: the main window is the owner; the destructor of a
            // dialog still open gives it back.
            auto dlg = kind.make();
            ASSERT_TRUE(dlg->Create(nullptr));
            EXPECT_FALSE(main.window.isEnabled());
        }
        // Checked outside the block because the dialog's destructor, not DestroyWindow, has to
        // enable the window here.
        EXPECT_TRUE(main.window.isEnabled());
        {
            // An owner that was disabled before stays disabled.
            main.window.setEnabled(false);
            auto dlg = kind.make();
            ASSERT_TRUE(dlg->Create(&main.window));
            dlg->DestroyWindow();
            // The dialog has to remember the state it found. If it simply enabled its owner, a
            // dialog closing inside another's lifetime would free a window the outer one still
            // holds.
            EXPECT_FALSE(main.window.isEnabled());
            // The window is shared by the whole loop, and the next kind expects to find it
            // enabled.
            main.window.setEnabled(true);
        }
    }
}

TEST(ProgressDialogs, EscapeCancelsWhereThereIsACancelAndEnterNever)
{
    MainWindowFixture main;
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        auto dlg = kind.make();
        ASSERT_TRUE(dlg->Create(&main.window));
        // Return and the keypad's Enter are different key codes in Qt, so both are sent.
        QTest::keyClick(dlg.get(), Qt::Key_Return);
        QTest::keyClick(dlg.get(), Qt::Key_Enter);
        // A hidden button is skipped along with a missing one, since it could not take the focus.
        if (QPushButton* cancel = cancelButton(dlg.get()); cancel && cancel->isVisible()) {
            // Enter with the focus on Cancel does not press it either.
            cancel->setFocus();
            QTest::keyClick(cancel, Qt::Key_Return);
        }
        EXPECT_TRUE(dlg->isVisible());
        if (kind.checkCancel) {
            // Still 0 after the Enter keys. This read comes before Escape so that a wrong press is
            // not mistaken for the one Escape makes.
            EXPECT_EQ(kind.checkCancel(dlg.get()), 0);
        }
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        EXPECT_TRUE(dlg->isVisible());
        if (kind.checkCancel) {
            // Reading here also clears the flag, so the 1 expected after close() belongs to the
            // close box alone.
            EXPECT_EQ(kind.checkCancel(dlg.get()), 1);
        }
        // The close box counts as Cancel and leaves the dialog open.
        dlg->close();
        EXPECT_TRUE(dlg->isVisible());
        if (kind.checkCancel) {
            EXPECT_EQ(kind.checkCancel(dlg.get()), 1);
        }
        // The refused close must not have released the owner either; that happens when dlg is
        // destroyed at the end of the pass.
        EXPECT_FALSE(main.window.isEnabled());
    }
    EXPECT_TRUE(main.window.isEnabled());
}

TEST(ProgressDialogs, TwoPressesBeforeOneCheckAreReportedOnceAndPressesArriveAsEvents)
{
    MainWindowFixture main;
    CDlgProgress dlg;
    ASSERT_TRUE(dlg.Create(&main.window));
    QPushButton* cancel = cancelButton(&dlg);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The presses set a flag and are not counted: two clicks give one 1, then 0.
    EXPECT_EQ(dlg.CheckCancel(), 1);
    EXPECT_EQ(dlg.CheckCancel(), 0);
    // A press still waiting in the queue is seen by the next check.
    QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
    // The zero timer fires only when events are dispatched, so CheckCancel has to dispatch first
    // and read the flag afterwards. The other order would return 0 here.
    EXPECT_EQ(dlg.CheckCancel(), 1);
    // And by SetPos, which dispatches it too.
    QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
    // The press arrives during this call and has to stay recorded until CheckCancel asks for it.
    dlg.SetPos(10);
    EXPECT_EQ(dlg.CheckCancel(), 1);
}

TEST(ProgressDialogs, CaptionsRangesAndPercentTexts)
{
    CDlgProgress plain;
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("作業中です。"));
    // The text before the first SetPos is spaced differently from the later ones, which look like
    // "25%".
    EXPECT_EQ(plain.PercentText(), QStringLiteral(" 0 %"));
    EXPECT_EQ(CDlgProgressStatus().windowTitle(), QStringLiteral("作業中です。"));
    EXPECT_EQ(CDlgProgressText().windowTitle(), QStringLiteral("作業中です。"));
    EXPECT_EQ(CDlgProgressNoCancel(QStringLiteral("インポート中です。")).windowTitle(),
        QStringLiteral("インポート中です。"));
    EXPECT_EQ(CDlgImportProgress().windowTitle(), QStringLiteral("インポート"));
    EXPECT_EQ(CDlgMultiPurpose().windowTitle(), QStringLiteral("多用途"));

    plain.SetRange(0, 200);
    plain.SetPos(50);
    // 50 of 200 is a quarter, so the text is a share of the range and not the position itself.
    EXPECT_EQ(plain.PercentText(), QStringLiteral("25%"));
    plain.SetRange(0, 100000); // the bar's ends are 16-bit
    // The end is clamped, not cut to its low 16 bits: 100000 becomes 65535, where cutting would
    // leave 34464.
    EXPECT_EQ(plain.Part().High(), 65535);
    EXPECT_EQ(plain.Part().Bar()->maximum(), 65535);
    plain.SetRange(-5, 100);
    // A negative low end is clamped to 0 in the same way.
    EXPECT_EQ(plain.Part().Low(), 0);

    // The same percent rule for every dialog with a percent text, the import one
    // included (its range is its own, not a fixed 0..100).
    CDlgProgressStatus status;
    CDlgImportProgress import;
    CDlgProgressNoCancel noCancel;
    // The setters are wrapped in lambdas so one loop can drive four separate classes. They capture
    // by reference, so the dialogs must stay declared before the lists.
    const std::vector<std::pair<std::function<void(int, int)>, std::function<void(int)>>> setters = {
        {[&](int l, int h) { plain.SetRange(l, h); }, [&](int p) { plain.SetPos(p); }},
        {[&](int l, int h) { status.SetRange(l, h); }, [&](int p) { status.SetPos(p); }},
        {[&](int l, int h) { import.SetRange(l, h); }, [&](int p) { import.SetPos(p); }},
        {[&](int l, int h) { noCancel.SetRange(l, h); }, [&](int p) { noCancel.SetPos(p); }},
    };
    // Must keep the order of setters: entry i of both lists has to belong to the same dialog.
    const std::vector<std::function<QString()>> texts
        = {[&] { return plain.PercentText(); }, [&] { return status.PercentText(); },
            [&] { return import.PercentText(); }, [&] { return noCancel.PercentText(); }};
    for (size_t i = 0; i < setters.size(); ++i) {
        SCOPED_TRACE(i);
        setters[i].first(0, 100);
        setters[i].second(100);
        // The exact end shows 100 and is not wrapped to 0.
        EXPECT_EQ(texts[i](), QStringLiteral("100%"));
        setters[i].second(101);
        // One step past the end is 101 percent, which wraps to 1.
        EXPECT_EQ(texts[i](), QStringLiteral("1%"));
        setters[i].first(0, 400);
        setters[i].second(100);
        // 100 of 400 gives 25. This is also the text the equal ends below must leave standing.
        EXPECT_EQ(texts[i](), QStringLiteral("25%"));
        // Equal ends divide by nothing: the text stays as it was.
        setters[i].first(30, 30);
        setters[i].second(30);
        EXPECT_EQ(texts[i](), QStringLiteral("25%"));
    }
}

TEST(ProgressDialogs, TextLines)
{
    CDlgProgressText text;
    text.SetText(QStringLiteral("検索中..."));
    EXPECT_EQ(text.Text(), QStringLiteral("検索中..."));

    CDlgProgressStatus status;
    status.SetText(QStringLiteral("変換中"));
    EXPECT_EQ(status.StatusLine()->text(), QStringLiteral("変換中"));

    CDlgCopyProgress copy;
    EXPECT_EQ(copy.OperationText(), QStringLiteral("複製中です..."));
    // Question marks stand in for both numbers until SetTexts replaces the line.
    EXPECT_EQ(copy.CountText(), QStringLiteral("? ファイル中 ? ファイル目"));
    // Pairs each operation number with the caption and the line it sets. The strings are plain
    // char, so they are read back with fromUtf8.
    const struct {
        int kind;
        const char* caption;
        const char* line;
    } ops[] = {
        {1, "複製", "データの複製中..."},
        {2, "回転", "画像の回転中..."},
        {3, "コピー", "データのコピー中..."},
        {4, "移動", "データの移動中..."},
        {5, "エクスポート", "データのエクスポート中..."},
        {6, "追加", "検索履歴に追加中..."},
    };
    for (const auto& op : ops) {
        copy.SetOperation(op.kind);
        EXPECT_EQ(copy.windowTitle(), QString::fromUtf8(op.caption));
        EXPECT_EQ(copy.OperationText(), QString::fromUtf8(op.line));
    }
    copy.SetOperation(9); // unknown kinds change nothing
    copy.SetOperation(0);
    // The caption is still that of operation 6, the last one set in the loop, so neither 9 nor 0
    // touched it.
    EXPECT_EQ(copy.windowTitle(), QStringLiteral("追加"));
    copy.SetTexts(QStringLiteral("IMG_0001.JPG"), QStringLiteral("3 ファイル中 1 ファイル目"));
    EXPECT_EQ(copy.NameText(), QStringLiteral("IMG_0001.JPG"));
    EXPECT_EQ(copy.CountText(), QStringLiteral("3 ファイル中 1 ファイル目"));

    CDlgMultiPurpose multi;
    multi.SetMessage(0, QStringLiteral("データベースのバックアップ作業中です。\nしばらくお待ちください。"));
    multi.SetMessage(1, QStringLiteral("/home/user/album"));
    multi.SetMessage(2, QStringLiteral("ignored"));
    // Slot 0 is the main text and slot 1 the sub text; the write to slot 2 reached neither.
    EXPECT_EQ(
        multi.MainText(), QStringLiteral("データベースのバックアップ作業中です。\nしばらくお待ちください。"));
    EXPECT_EQ(multi.SubText(), QStringLiteral("/home/user/album"));
}

TEST(ProgressDialogs, ImportCountLines)
{
    // The total comes first in the line: index 2 of 5 reads 5 and then 2. The 0 of 0 row shows
    // that the line is left out for a single file, not for every total below two.
    const struct {
        int index, total;
        const char* prefix;
    } counts[] = {
        {1, 1, ""}, // a single file shows no count line
        {2, 3, "3ファイル中の2ファイル目\n"},
        {2, 5, "5ファイル中の2ファイル目\n"},
        {0, 0, "0ファイル中の0ファイル目\n"},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.prefix);
        const QString prefix = QString::fromUtf8(c.prefix);
        // A new dialog for each row, so no text or count is carried over from the row before.
        CDlgImportProgress imp;
        imp.SetFileCount(c.index, c.total);
        EXPECT_EQ(imp.m_nFileIndex, c.index);
        EXPECT_EQ(imp.m_nFileTotal, c.total);
        imp.SetFileName(QStringLiteral("IMG_0001.JPG"));
        EXPECT_EQ(imp.Text(), prefix + QStringLiteral("IMG_0001.JPG をインポート中です。"));
        imp.SetImportingText(QStringLiteral("(1ページ)"));
        // The importing text goes between the name and the usual ending; the file name is
        // remembered from SetFileName.
        EXPECT_EQ(imp.Text(), prefix + QStringLiteral("IMG_0001.JPG(1ページ) をインポート中です。"));
        imp.SetFileStatusText(QStringLiteral(" の変換中です。"));
        // The status text replaces the usual ending, and the "(1ページ)" set before is gone too. The
        // count line stays in front.
        EXPECT_EQ(imp.Text(), prefix + QStringLiteral("IMG_0001.JPG の変換中です。"));
    }
    // The public fields may be set directly before the text setters.
    CDlgImportProgress imp;
    // SetFileName reads these fields when it builds the text, so they have to be set before it is
    // called.
    imp.m_nFileIndex = 2;
    imp.m_nFileTotal = 3;
    imp.SetFileName(QStringLiteral("a.jpg"));
    EXPECT_TRUE(imp.Text().startsWith(QStringLiteral("3ファイル中の2ファイル目\n")));
    imp.SetPos(40);
    // No SetRange was called: a new dialog starts with a range in which position 40 means 40
    // percent.
    EXPECT_EQ(imp.PercentText(), QStringLiteral("40%"));
}

// A dialog asked to wait shows nothing and leaves its owner alone until its
// delay has run out, while the reports of progress still serve the window's
// own events; once the delay is over the next report shows it as Create does.
TEST(ProgressDialogs, ADelayedDialogAppearsOnlyForWorkLongerThanItsDelay)
{
    MainWindowFixture main;
    struct Case {
        const char* name;
        int delayMs;
        bool shown;
    };
    // 60000 ms cannot run out within the loop of reports, and 0 ms has run out by the first one,
    // so neither case needs to sleep.
    for (const Case& c : {Case{"short work", 60000, false}, Case{"long work", 0, true}}) {
        SCOPED_TRACE(c.name);
        CDlgProgressText dlg;
        dlg.CreateAfter(&main.window, c.delayMs);
        // Holds for a delay of 0 as well: CreateAfter itself does not show the dialog, only a
        // later report does.
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_TRUE(main.window.isEnabled());
        bool served = false;
        // Fires only if something dispatches events, and nothing in this loop does so but the
        // dialog's own calls.
        QTimer::singleShot(0, &main.window, [&served] { served = true; });
        dlg.SetRange(0, 10);
        for (int pos = 1; pos <= 10; ++pos)
            dlg.SetPos(pos);
        EXPECT_TRUE(served) << "the window's own events wait for nothing";
        EXPECT_EQ(dlg.isVisible(), c.shown);
        EXPECT_EQ(dlg.IsWaitingToShow(), !c.shown);
        EXPECT_EQ(main.window.isEnabled(), !c.shown);
        // The bar follows the reports even while the dialog is hidden, so a dialog that appears
        // late shows the true position.
        EXPECT_EQ(dlg.Part().Bar()->value(), 10);
        // Also ends a wait that never led to a window. In the short case the owner was not
        // disabled, and it has to stay enabled.
        dlg.DestroyWindow();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_FALSE(dlg.IsWaitingToShow());
        EXPECT_TRUE(main.window.isEnabled());
    }
}
