/*
 * Runs modal dialogs for real and checks how they end, what they return and how they treat their
 * owner. A test dialog is started with DoModal while a queued callback acts as the user inside its
 * event loop, pressing keys, clicking or ending it directly. What can only be seen during the run
 * is stored in local variables by that callback and checked once DoModal has returned. Further
 * tests cover lookup of controls by id, placement on the screen, the warning helper and the wait
 * cursor.
 */
#include "platform/ui/dialogbase.h"
#include "platform/ui/waitcursor.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;

namespace {

constexpr int IDC_EDIT_NAME = 1001;
constexpr int IDC_BUTTON_MORE = 1002;

// A dialog with an edit inside a group box, a button of its own and OK/cancel.
// OK is refused while the edit is empty, as a dialog that checks its fields does.
class TestDialog : public CDialogBase
{
public:
    explicit TestDialog(QWidget* owner = nullptr)
        : CDialogBase(owner)
    {
        // The edit is a grandchild of the dialog, so finding it by id needs a search below the
        // direct children.
        auto* group = new QGroupBox(this);
        auto* edit = new QLineEdit(group);
        SetDlgCtrlID(edit, IDC_EDIT_NAME);
        (new QVBoxLayout(group))->addWidget(edit);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(group);
        layout->addWidget(MakeButton(QStringLiteral("詳細"), IDC_BUTTON_MORE));
        layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
    }

    // Loads the member into the edit, then plays one of the failures a test asked for. A nonzero
    // endInInit ends the dialog from within its own set-up, and failInit makes set-up report
    // failure; both can be set together.
    bool OnInitDialog() override
    {
        ++inits;
        GetDlgItem<QLineEdit>(IDC_EDIT_NAME)->setText(m_strName);
        if (endInInit)
            EndDialog(endInInit);
        return !failInit;
    }
    // Returning without calling the base class is what refuses OK and keeps the dialog open. The
    // counter goes up before the check, so refused attempts count too.
    void OnOK() override
    {
        ++oks;
        if (GetDlgItem<QLineEdit>(IDC_EDIT_NAME)->text().isEmpty())
            return;
        m_strName = GetDlgItem<QLineEdit>(IDC_EDIT_NAME)->text();
        CDialogBase::OnOK();
    }

    // Goes into the edit at set-up and comes back only through an accepted OK, so after a cancel
    // it still holds its old value.
    QString m_strName;
    int inits = 0;
    int oks = 0;
    bool failInit = false;
    int endInInit = 0;

    using CDialogBase::IsEnded;
};

// Buttons carry their id, written as a decimal number, as their object name.
QPushButton* Button(const QWidget* dialog, int id)
{
    return dialog->findChild<QPushButton*>(QString::number(id));
}

// Runs the dialog; inside() acts once its loop runs and is expected to end it.
// A dialog still open a second later is cancelled, so a failing test ends.
int RunModal(TestDialog& dlg, const std::function<void()>& inside)
{
    // A zero timer fires only once an event loop runs, which is inside DoModal. With the dialog as
    // context, a timer still pending when the dialog is destroyed is dropped, so the callback
    // can't touch a dead dialog.
    QTimer::singleShot(0, &dlg, inside);
    QTimer::singleShot(1000, &dlg, [&dlg] {
        // A dialog that has already ended is left alone. The code -1 is none that a test expects,
        // so a forced end shows up as a failure.
        if (dlg.isVisible())
            dlg.EndDialog(-1);
    });
    return dlg.DoModal();
}

// A visible window to own the dialogs. Waiting for its exposure makes sure that its native window
// exists, which the transient parent is compared with. The check is an EXPECT because a fatal
// assertion can't be used in a constructor.
struct Owner {
    Owner()
    {
        window.resize(400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
};

} // namespace

// Every ending is tried with the owner enabled and with it disabled beforehand, since the run must
// restore the former state and not simply enable the owner.
TEST(DialogBase, EveryWayToEndGivesItsCodeAndGivesTheOwnerBack)
{
    struct Case {
        const char* name;
        std::function<void(TestDialog&)> end;
        int expected;
        // What m_strName must hold afterwards: the typed text if OnOK stored it, empty if the
        // dialog was left another way.
        QString name_out;
    };
    const QString typed = QStringLiteral("Tokyo");
    auto type = [&](TestDialog& d) { d.GetDlgItem<QLineEdit>(IDC_EDIT_NAME)->setText(typed); };
    // The cancelling cases type a text first, to show that it is thrown away. Qt's own accept
    // types nothing and still gives IDOK: it goes past OnOK, whose check would have refused the
    // empty edit.
    const Case cases[] = {
        {"OK button",
            [&](TestDialog& d) {
                type(d);
                QTest::mouseClick(Button(&d, IDOK), Qt::LeftButton);
            },
            IDOK, typed},
        {"Enter in the edit presses the default button",
            [&](TestDialog& d) {
                type(d);
                QTest::keyClick(d.GetDlgItem(IDC_EDIT_NAME), Qt::Key_Return);
            },
            IDOK, typed},
        {"cancel button",
            [&](TestDialog& d) {
                type(d);
                QTest::mouseClick(Button(&d, IDCANCEL), Qt::LeftButton);
            },
            IDCANCEL, QString()},
        {"Escape",
            [&](TestDialog& d) {
                type(d);
                QTest::keyClick(d.GetDlgItem(IDC_EDIT_NAME), Qt::Key_Escape);
            },
            IDCANCEL, QString()},
        {"close box", [&](TestDialog& d) { d.close(); }, IDCANCEL, QString()},
        {"EndDialog with a code of its own", [&](TestDialog& d) { d.EndDialog(7); }, 7, QString()},
        {"Qt's own accept", [&](TestDialog& d) { static_cast<QDialog&>(d).done(QDialog::Accepted); }, IDOK,
            QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool ownerEnabled : {true, false}) {
            SCOPED_TRACE(ownerEnabled ? "owner enabled" : "owner disabled before");
            Owner owner;
            owner.window.setEnabled(ownerEnabled);
            TestDialog dlg(&owner.window);
            // These start with the opposite of what is expected, so the checks fail if the
            // callback never runs.
            bool ownerEnabledInside = true;
            bool dialogEnabledInside = false;
            const QWindow* transientParent = nullptr;
            const int result = RunModal(dlg, [&] {
                ownerEnabledInside = owner.window.isEnabled();
                dialogEnabledInside = dlg.isEnabled() && Button(&dlg, IDCANCEL)->isEnabled();
                transientParent = dlg.windowHandle() ? dlg.windowHandle()->transientParent() : nullptr;
                // Comes last, because the state above has to be read while the dialog is still
                // running.
                c.end(dlg);
            });
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(dlg.m_strName, c.name_out);
            EXPECT_FALSE(ownerEnabledInside);
            EXPECT_TRUE(dialogEnabledInside);
            // The window system learns of the owner through the transient parent, since there is
            // no widget parent to tell it.
            EXPECT_EQ(transientParent, owner.window.windowHandle());
            // Never the owner's child: a disabled owner would disable the dialog too.
            EXPECT_EQ(dlg.parentWidget(), nullptr);
            EXPECT_EQ(owner.window.isEnabled(), ownerEnabled);
            EXPECT_FALSE(dlg.isVisible());
            // Set-up must run once per DoModal, however the dialog ends.
            EXPECT_EQ(dlg.inits, 1);
        }
    }
}

TEST(DialogBase, RefusedOkKeepsTheDialogOpenAndTheOwnerDisabled)
{
    Owner owner;
    TestDialog dlg(&owner.window);
    bool openAfterRefusal = false;
    bool ownerDisabledAfterRefusal = false;
    const int result = RunModal(dlg, [&] {
        QTest::keyClick(dlg.GetDlgItem(IDC_EDIT_NAME), Qt::Key_Enter); // empty: refused
        // Read straight after the refused key, before the text is typed that makes the second OK
        // succeed.
        openAfterRefusal = dlg.isVisible() && !dlg.IsEnded();
        ownerDisabledAfterRefusal = !owner.window.isEnabled();
        QTest::keyClicks(dlg.GetDlgItem(IDC_EDIT_NAME), "Osaka");
        QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDOK);
    // One call from the refused Enter and one from the accepted click.
    EXPECT_EQ(dlg.oks, 2);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_TRUE(ownerDisabledAfterRefusal);
    EXPECT_EQ(dlg.m_strName, QStringLiteral("Osaka"));
    EXPECT_TRUE(owner.window.isEnabled());
}

TEST(DialogBase, CancelIsUsableWhileTheOwnerIsDisabled)
{
    // A dialog made as the owner's child is disabled with it; ours is not, and
    // a real click on its cancel button ends the run.
    Owner owner;
    QPushButton ownerButton(QStringLiteral("owner"), &owner.window);
    QSignalSpy ownerClicks(&ownerButton, &QPushButton::clicked);
    TestDialog dlg(&owner.window);
    bool cancelEnabled = false;
    const int result = RunModal(dlg, [&] {
        // Goes to a button of the disabled owner and must have no effect; the spy is read after
        // the run.
        QTest::mouseClick(&ownerButton, Qt::LeftButton);
        cancelEnabled = Button(&dlg, IDCANCEL)->isEnabled();
        QTest::mouseClick(Button(&dlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_EQ(ownerClicks.count(), 0); // the owner took no input meanwhile
    // The same click counts once the run is over, which proves that the spy works and the owner
    // takes input again.
    QTest::mouseClick(&ownerButton, Qt::LeftButton);
    EXPECT_EQ(ownerClicks.count(), 1);
}

TEST(DialogBase, WithoutOwnerTheActiveModalDialogIsTheOwner)
{
    Owner owner;
    TestDialog outer(&owner.window);
    // Made without an owner on purpose: it has to find the running outer dialog by itself.
    TestDialog inner;
    bool outerDisabledInside = false;
    int innerResult = 0;
    const int outerResult = RunModal(outer, [&] {
        // This run is nested in the outer one's event loop, so innerResult is set before the outer
        // callback goes on.
        innerResult = RunModal(inner, [&] {
            outerDisabledInside = !outer.isEnabled();
            inner.EndDialog(IDOK);
        });
        // Ending the inner dialog gives back only its own owner, the outer dialog. The first
        // window stays disabled until the outer run ends too.
        EXPECT_TRUE(outer.isEnabled());
        EXPECT_FALSE(owner.window.isEnabled());
        outer.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(innerResult, IDOK);
    EXPECT_EQ(outerResult, IDCANCEL);
    EXPECT_TRUE(outerDisabledInside);
    EXPECT_TRUE(owner.window.isEnabled());
}

TEST(DialogBase, InitDialogThatFailsOrEndsNeverShows)
{
    struct Case {
        bool fail;
        int endCode;
        int expected;
    };
    // A failed set-up without a code counts as cancel. A code given to EndDialog wins, whether
    // set-up then reports failure or not.
    for (const Case& c : {Case{true, 0, IDCANCEL}, Case{true, 3, 3}, Case{false, 3, 3}}) {
        SCOPED_TRACE(c.endCode);
        Owner owner;
        TestDialog dlg(&owner.window);
        dlg.failInit = c.fail;
        dlg.endInInit = c.endCode;
        bool shown = false;
        // The callback can only run if an event loop was started; it would then end the dialog
        // with -1 and fail the test instead of hanging it.
        const int result = RunModal(dlg, [&] {
            shown = true;
            dlg.EndDialog(-1);
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_FALSE(shown);
        EXPECT_TRUE(owner.window.isEnabled());
    }
}

TEST(DialogBase, ControlsAreFoundByTheirId)
{
    TestDialog dlg;
    dlg.m_strName = QStringLiteral("Nagoya");
    // Called directly, without DoModal, just to move the member's text into the edit.
    dlg.OnInitDialog();
    auto* edit = dlg.GetDlgItem<QLineEdit>(IDC_EDIT_NAME);
    ASSERT_NE(edit, nullptr); // inside a group box, below the dialog
    EXPECT_EQ(edit->text(), QStringLiteral("Nagoya"));
    EXPECT_EQ(dlg.GetDlgItem(IDC_EDIT_NAME), edit);
    // The lookup also checks the type: the id exists, but its control is no push button, so the
    // result is null as for an unknown id.
    EXPECT_EQ(dlg.GetDlgItem<QPushButton>(IDC_EDIT_NAME), nullptr); // not a button
    EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);
    ASSERT_NE(dlg.GetDlgItem<QPushButton>(IDC_BUTTON_MORE), nullptr);
    EXPECT_EQ(dlg.GetDlgItem<QPushButton>(IDC_BUTTON_MORE)->text(), QStringLiteral("詳細"));
    // Exactly one default button: OK.
    EXPECT_TRUE(dlg.GetDlgItem<QPushButton>(IDOK)->isDefault());
    // A second default button would make it unclear which one Enter presses.
    EXPECT_FALSE(dlg.GetDlgItem<QPushButton>(IDCANCEL)->isDefault());
    EXPECT_FALSE(dlg.GetDlgItem<QPushButton>(IDC_BUTTON_MORE)->isDefault());
    // A button of its own ends nothing.
    dlg.show();
    dlg.GetDlgItem<QPushButton>(IDC_BUTTON_MORE)->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsEnded());
}

TEST(DialogBase, FileDialogGetsTheSameRun)
{
    Owner owner;
    // The template puts the same modal run on top of a stock Qt dialog, here the file dialog.
    CDialogT<QFileDialog> dlg(&owner.window);
    // A native dialog would run outside Qt's widgets, and the Escape key sent below would not
    // reach it.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setDirectory(testsupport::MakeTempDir());
    bool ownerDisabled = false;
    QTimer::singleShot(0, &dlg, [&] {
        ownerDisabled = !owner.window.isEnabled();
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(owner.window.isEnabled());
}

TEST(DialogBase, CenteredOverTheWindowNeverPastTheTopLeft)
{
    QWidget big;
    big.setGeometry(100, 80, 600, 400);
    TestDialog dlg;
    dlg.resize(200, 100);
    ASSERT_TRUE(dlg.CenterOver(&big));
    // Centring goes by the frame, which includes any title bar and borders. Without them the
    // result is 100 + (600 - 200) / 2 = 300 across and 80 + (400 - 100) / 2 = 230 down.
    const QRect frame = big.frameGeometry();
    EXPECT_EQ(
        dlg.pos(), QPoint(frame.x() + (frame.width() - 200) / 2, frame.y() + (frame.height() - 100) / 2));
    QWidget small;
    // Centred on this window the dialog would start at (50 - 200) / 2 = -75 and (40 - 100) / 2 =
    // -30; both are raised to 0.
    small.setGeometry(0, 0, 50, 40);
    ASSERT_TRUE(dlg.CenterOver(&small));
    EXPECT_EQ(dlg.pos(), QPoint(0, 0));
}

// A dialog laid out taller or wider than the screen's free area, or placed past
// its bottom, is fitted inside it when it shows: every button stays reachable.
TEST(DialogBase, AShownDialogFitsTheScreensFreeArea)
{
    // The free area leaves out panels and docks, so it can be smaller than the screen and need not
    // start at 0, 0. The cases are therefore built from its edges.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect asked;
    };
    const Case cases[] = {
        {QRect(area.left(), area.top() + 36, 400, area.height())}, // as tall as the screen, below its top
        {QRect(area.left() + 10, area.top() + 10, area.width() + 300, 200)}, // wider than the screen
        {QRect(area.right() - 100, area.bottom() - 50, 300, 200)}, // past the bottom right corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.asked.x() << "," << c.asked.y() << " " << c.asked.width() << "x" << c.asked.height());
        TestDialog dlg;
        const QList<QPushButton*> buttons = dlg.findChildren<QPushButton*>();
        ASSERT_FALSE(buttons.isEmpty());
        QPushButton* ok = buttons.last();
        dlg.setGeometry(c.asked);
        dlg.show();
        // Lets the pending show, move and resize events take effect before anything is measured.
        QApplication::processEvents();
        // The frame is checked, not just the contents, so a title bar pushed off the screen fails
        // as well.
        EXPECT_TRUE(area.contains(dlg.frameGeometry()))
            << dlg.frameGeometry().x() << "," << dlg.frameGeometry().y() << " " << dlg.frameGeometry().width()
            << "x" << dlg.frameGeometry().height();
        EXPECT_TRUE(area.contains(ok->mapToGlobal(ok->rect().center())));
        dlg.hide();
    }
    // One that fits stays where it was put.
    TestDialog dlg;
    // The size hint is a size the layout accepts, so a change of geometry could only come from the
    // fitting.
    const QRect fits(QPoint(area.left() + 20, area.top() + 30), dlg.sizeHint());
    dlg.setGeometry(fits);
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.geometry(), fits);
}

TEST(UiHelpers, WarnAndWaitCursor)
{
    // Collects the warnings instead of letting a message box wait for a click.
    MessageRecorder recorder;
    Warn(QStringLiteral("注意"), QStringLiteral("スキャン"));
    Warn(QStringLiteral("既定"));
    ASSERT_EQ(recorder.count(), 2u);
    EXPECT_EQ(recorder.messages()[0].caption, QStringLiteral("スキャン"));
    EXPECT_EQ(recorder.messages()[0].text, QStringLiteral("注意"));
    EXPECT_EQ(recorder.messages()[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    // Without a caption of its own, a warning carries the application's title.
    EXPECT_EQ(recorder.messages()[1].caption, AppTitle());

    // No override cursor may be left from before, or the checks below would see that one.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        WaitCursor outer;
        {
            WaitCursor inner;
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The end of the inner cursor must not take away the outer one; only the last to go
        // restores the normal cursor.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
