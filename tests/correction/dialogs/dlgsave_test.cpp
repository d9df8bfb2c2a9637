// The save-as and save-confirmation dialogs driven through their widgets.
#include "correction/dialogs/dlgsaveas.h"
#include "correction/dialogs/dlgsaveconfirm.h"
#include "support/currentalbumtest.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Drives two modal dialogs, the save-as dialog and the save confirmation that can lead into it, by
// pressing their real buttons. Pictures are put into the album folder both as PNG files and as
// database rows, since the save-as dialog deals with names on disk as well as with items. Because
// DoModal blocks, each script is registered with WhenModal first and runs while the dialog is
// open. The outcome is then read from the return value, from m_request and m_changes, and from the
// message boxes a MessageRecorder caught.
class SaveDialogsTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, because m_folder is built from its m_albumDir. The trailing
        // slash lets tests append a bare file name.
        CurrentAlbumTest::SetUp();
        m_folder = m_albumDir + u'/';
    }

    ItemData AddPicture(const QString& title)
    {
        // The file is written before the row is added, so the item never stands for a missing
        // picture. The item is returned after AddItem because the tests go on to use its ItemNo.
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        EXPECT_TRUE(img.save(m_folder + title + QStringLiteral(".png"), "PNG"));
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("png");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        EXPECT_TRUE(db().AddItem(item));
        return item;
    }

    // Runs the save-as dialog for the item, typing name (empty: the proposal)
    // and pressing OK; what the edit showed first comes back in *proposed.
    int RunSaveAs(CDlgSaveAs& dlg, const QString& name, QString* proposed = nullptr)
    {
        // Registered before DoModal, which does not return until the dialog closes. The captures
        // by reference stay valid, as the dialog runs and ends inside this function.
        testsupport::WhenModal("CDlgSaveAs", [&](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("4000"));
            ASSERT_NE(edit, nullptr);
            if (proposed)
                *proposed = edit->text();
            if (!name.isEmpty())
                edit->setText(name);
            // Buttons are found by object name, which is the control's number in decimal.
            QTest::mouseClick(w->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
            // A refusal leaves the dialog open: cancel it then.
            QTimer::singleShot(0, w, [w] {
                // An accepted dialog is already hidden and keeps its own result; one still visible
                // was refused, so RunSaveAs returns IDCANCEL. With w as the timer's context, Qt
                // drops the call if the dialog is destroyed first.
                if (w->isVisible())
                    static_cast<CDlgSaveAs*>(w)->EndDialog(IDCANCEL);
            });
        });
        return dlg.DoModal();
    }

    QString m_folder;
};

TEST_F(SaveDialogsTest, SaveAsProposesTheThirdCopyAndRegistersIt)
{
    const ItemData item = AddPicture(QStringLiteral("T"));
    // These two names exist only as files of one byte, without a database row, so the proposal has
    // to take the folder into account: the plain copy and number 2 are taken, which leaves number
    // 3.
    ASSERT_TRUE(testsupport::WriteBytes(m_folder + QStringLiteral("Tのコピー.png"), "x"));
    ASSERT_TRUE(testsupport::WriteBytes(m_folder + QStringLiteral("Tのコピーその2.png"), "x"));
    CDlgSaveAs dlg;
    dlg.m_nItemNo = item.ItemNo;
    QString proposed;
    testsupport::MessageRecorder boxes;
    ASSERT_EQ(RunSaveAs(dlg, QString(), &proposed), IDOK);
    EXPECT_EQ(proposed, QStringLiteral("Tのコピーその3"));
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(dlg.m_request.m_bSaveAsNew, 1);
    EXPECT_EQ(dlg.m_request.m_nSaveAsReplacedItemNo, 0);
    ItemData copy;
    // Only the number is set; GetItem fills in the rest, which shows that the new row really is in
    // the database.
    copy.ItemNo = dlg.m_request.m_nSaveAsNewItemNo;
    ASSERT_TRUE(db().GetItem(copy));
    EXPECT_EQ(copy.Title, QStringLiteral("Tのコピーその3"));
    EXPECT_EQ(copy.Ext, QStringLiteral("png"));
    ASSERT_EQ(dlg.m_changes.inserted.size(), 1u);
    EXPECT_EQ(dlg.m_changes.inserted.front().ItemNo, copy.ItemNo);
}

TEST_F(SaveDialogsTest, SaveAsRefusalsAndTheOverwriteQuestions)
{
    const ItemData item = AddPicture(QStringLiteral("pic"));
    const ItemData other = AddPicture(QStringLiteral("other"));
    // A folder that carries the item's extension, so that typing "dir" collides with a folder and
    // not with a file.
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("dir.png")));
    struct Case {
        QString name;
        int answer; // to a question; 0 none asked
        int result;
        QString message;
    };
    const std::vector<Case> cases{
        {QStringLiteral("a:b"), 0, IDCANCEL,
            QStringLiteral("\"\\/:<>*?|の文字はファイル名には使用できません。")},
        {QStringLiteral("dir"), 0, IDCANCEL,
            QStringLiteral("”dir”はフォルダですでに存在します。別な名前を付けてください。")},
        {QStringLiteral("pic"), IDNO, IDCANCEL, QStringLiteral("”pic”はすでに存在します。上書きしますか？")},
        {QStringLiteral("pic"), IDYES, IDOK, QStringLiteral("”pic”はすでに存在します。上書きしますか？")},
        {QStringLiteral("other"), IDYES, IDOK, QStringLiteral("”other”はすでに存在します。上書きしますか？")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + std::to_string(c.answer));
        testsupport::MessageRecorder boxes;
        // The answer must be queued before the dialog runs. With 0 the single message is a refusal
        // and no answer is needed.
        if (c.answer)
            boxes.queueAnswer(c.answer);
        CDlgSaveAs dlg;
        dlg.m_nItemNo = item.ItemNo;
        EXPECT_EQ(RunSaveAs(dlg, c.name), c.result);
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.lastText(), c.message);
        EXPECT_EQ(boxes.lastCaption(), QStringLiteral("名前を付けて保存"));
        // The result is tested too, because the case answered with IDNO has the same name but ends
        // without a request to check.
        if (c.name == QStringLiteral("pic") && c.result == IDOK) {
            // The item's own name: a plain overwrite, no new row.
            EXPECT_EQ(dlg.m_request.m_bSaveAsNew, 0);
            EXPECT_TRUE(dlg.m_changes.IsEmpty());
        }
        if (c.name == QStringLiteral("other")) {
            EXPECT_EQ(dlg.m_request.m_bSaveAsNew, 1);
            EXPECT_EQ(dlg.m_request.m_nSaveAsReplacedItemNo, other.ItemNo);
        }
    }
}

TEST_F(SaveDialogsTest, SaveAsOfAnItemThatIsGoneEndsWithThree)
{
    CDlgSaveAs dlg;
    // No script is registered here, so DoModal has to return by itself; a dialog that opened would
    // wait for input.
    dlg.m_nItemNo = 4711;
    EXPECT_EQ(dlg.DoModal(), CDlgSaveAs::IDFAILED);
    // No opened item either.
    CDlgSaveAs none;
    EXPECT_EQ(none.DoModal(), CDlgSaveAs::IDFAILED);
}

TEST_F(SaveDialogsTest, ConfirmationButtonsAndTheSaveAsCourse)
{
    // Its save-as button is greyed in the calendar view.
    {
        // This setting lives in the main frame and outlasts the dialog. It is put back at the end
        // of the block, or the next block would find the button greyed.
        MainFrame().Settings().m_bCalendarView = 1;
        CDlgSaveConfirm dlg;
        // Starts as true so that the check below fails if the script never runs.
        bool enabled = true;
        testsupport::WhenModal("CDlgSaveConfirm", [&](QWidget* w) {
            enabled = w->findChild<QPushButton*>(QStringLiteral("1313"))->isEnabled();
            static_cast<CDlgSaveConfirm*>(w)->EndDialog(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_FALSE(enabled);
        MainFrame().Settings().m_bCalendarView = 0;
    }
    // "上書き保存" and "いいえ".
    for (const int id : {int(IDOK), int(IDCANCEL)}) {
        // The same number names the button to click and the result expected from DoModal.
        CDlgSaveConfirm dlg;
        testsupport::WhenModal("CDlgSaveConfirm", [id](QWidget* w) {
            EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("1313"))->isEnabled());
            QTest::mouseClick(w->findChild<QPushButton*>(QString::number(id)), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(), id);
    }
    // "名前を付けて保存" without an opened item: the save-as dialog fails.
    {
        testsupport::MessageRecorder boxes;
        CDlgSaveConfirm dlg;
        testsupport::WhenModal("CDlgSaveConfirm", [](QWidget* w) {
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("1313")), Qt::LeftButton);
        });
        // The save-as dialog has no item and ends with IDFAILED, as in the test above; the
        // confirmation turns that into a message and IDCANCEL.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(boxes.lastText(), QStringLiteral("不正な処理が行われました。保存処理が行えませんでした。"));
    }
}

} // namespace
