/*
 * Drives the two password dialogs through their controls and checks the texts, the upper-casing,
 * the length and confirmation checks, and what reaches the public members. Some tests run the
 * dialog modally and act on it from a queued callback; others call OnInitDialog and show
 * themselves, then click OK directly, which lets them look at a dialog that refused and stayed
 * open. Message boxes are captured by a recorder created for the test or the case, so its count
 * covers just that stretch. The members are read after OK, because a refused entry must leave them
 * empty.
 */
#include "pipeline/dialogs/dlgdecryptpassword.h"
#include "pipeline/dialogs/dlgencryptpassword.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;

namespace {

const QString kEmpty = QStringLiteral("パスワードが未入力です。");
const QString kTooLong = QStringLiteral("パスワードが長すぎます。\nパスワードの長さは最大で24桁までです。");
const QString kMismatch
    = QStringLiteral("パスワードが一致しません。\nもう一度パスワードを入力してください。");

// The cast gives null both for an id the dialog does not have and for a control of another class,
// so a test can assert on the pointer before using it.
template <class Dialog> QLineEdit* Edit(Dialog& dlg, int id)
{
    return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
}

template <class Dialog> QPushButton* Button(Dialog& dlg, int id)
{
    return qobject_cast<QPushButton*>(dlg.GetDlgItem(id));
}

template <class Dialog> QCheckBox* Check(Dialog& dlg)
{
    return qobject_cast<QCheckBox*>(dlg.GetDlgItem(IDC_CHECK_SUBFOLDER));
}

// Types text the way an input method hands it over.
void Commit(QLineEdit* edit, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    // sendEvent delivers synchronously, so the edit already holds the text when this returns.
    QApplication::sendEvent(edit, &event);
}

// Runs the dialog modally; inside() acts on it once its loop runs and must end it.
template <class Dialog> int RunModal(Dialog& dlg, const std::function<void()>& inside)
{
    // The callback is queued first and runs once DoModal has started its loop. If it did not end
    // the dialog, DoModal would not return.
    QTimer::singleShot(0, &dlg, inside);
    return dlg.DoModal();
}

} // namespace

TEST(DlgDecryptPassword, ControlsAndTexts)
{
    CDlgDecryptPassword dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("暗号化の解除"));
    EXPECT_EQ(int(CDlgDecryptPassword::IDD), 190);
    QLineEdit* edit = Edit(dlg, IDC_EDIT_PASSWORD);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->maxLength(), 24);
    EXPECT_EQ(Check(dlg)->text(), QStringLiteral("サブフォルダ内も解除する"));
    EXPECT_EQ(Button(dlg, IDOK)->text(), QStringLiteral("OK"));
    EXPECT_TRUE(Button(dlg, IDOK)->isDefault());
    EXPECT_EQ(Button(dlg, IDCANCEL)->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    // The decrypt dialog asks once, so it has no confirmation edit.
    EXPECT_EQ(dlg.GetDlgItem(IDC_EDIT_PASSWORD_CONFIRM), nullptr);
    EXPECT_TRUE(dlg.m_strPassword.isEmpty());
    EXPECT_EQ(dlg.m_bSubFolder, 0);
}

TEST(DlgEncryptPassword, ControlsAndTexts)
{
    CDlgEncryptPassword dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("暗号化"));
    EXPECT_EQ(int(CDlgEncryptPassword::IDD), 191);
    for (const int id : {int(IDC_EDIT_PASSWORD), int(IDC_EDIT_PASSWORD_CONFIRM)}) {
        ASSERT_NE(Edit(dlg, id), nullptr);
        EXPECT_EQ(Edit(dlg, id)->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Edit(dlg, id)->maxLength(), 24);
    }
    EXPECT_EQ(Check(dlg)->text(), QStringLiteral("サブフォルダ内も暗号化する"));
    EXPECT_EQ(Button(dlg, IDCANCEL)->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    QStringList labels;
    for (const QLabel* label : dlg.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("パスワードを入力してください　（最大24桁）")));
    EXPECT_TRUE(labels.contains(QStringLiteral("確認のためパスワードを再入力してください")));
}

TEST(DlgDecryptPassword, OkValidatesAndReturnsTheUpperCasedPassword)
{
    MessageRecorder recorder;
    CDlgDecryptPassword dlg;
    QString focusAfterEmpty;
    const int answer = RunModal(dlg, [&] {
        QLineEdit* edit = Edit(dlg, IDC_EDIT_PASSWORD);
        Button(dlg, IDOK)->click(); // empty: refused, the dialog stays
        // The focus is noted while the dialog is still open, right after the refusal. Controls
        // carry their numeric id as object name, hence the comparison with "1067" below.
        focusAfterEmpty = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
        QTest::keyClicks(edit, "abc1x");
        // The text is already upper-cased in the edit while typing, not just when OK copies it to
        // the member.
        EXPECT_EQ(edit->text(), QStringLiteral("ABC1X"));
        QTest::keyClick(edit, Qt::Key_Return); // the default button
    });
    EXPECT_EQ(answer, IDOK);
    // One message in all: the empty entry caused it, and the second confirmation passed without
    // another.
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, kEmpty);
    EXPECT_EQ(recorder.messages()[0].caption, QStringLiteral("暗号化の解除"));
    EXPECT_EQ(recorder.messages()[0].type, unsigned(MB_OK));
    EXPECT_EQ(focusAfterEmpty, QStringLiteral("1067"));
    EXPECT_EQ(dlg.m_strPassword, QStringLiteral("ABC1X"));
    EXPECT_EQ(dlg.m_bSubFolder, 0);
}

TEST(DlgDecryptPassword, LengthIsCountedInCodePageBytes)
{
    struct Case {
        QString text;
        QString message; // empty: accepted
    };
    // The limit of 24 counts bytes in a Japanese code page, where a kanji takes two and a
    // half-width kana one. Six times 漢字 is 12 characters and 24 bytes, so it fits; one more letter
    // makes 25 bytes. Counted in UTF-8 the same 12 kanji would be 36 bytes and the 24 kana 72, and
    // both would wrongly be refused.
    const Case cases[] = {
        {QStringLiteral("漢字漢字漢字漢字漢字漢字"), QString()}, // 12 characters, 24 bytes
        {QStringLiteral("漢字漢字漢字漢字漢字漢字A"), kTooLong}, // 25 bytes
        {QStringLiteral("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈ"), QString()}, // half-width kana: one byte each
        {QStringLiteral("123456789012345678901234"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        MessageRecorder recorder;
        CDlgDecryptPassword dlg;
        // Without DoModal the initialisation has to be called by hand. Showing the dialog makes
        // its visibility after the click tell whether OK was refused.
        dlg.OnInitDialog();
        dlg.show();
        Edit(dlg, IDC_EDIT_PASSWORD)->setText(c.text);
        Button(dlg, IDOK)->click();
        if (c.message.isEmpty()) {
            EXPECT_EQ(recorder.count(), 0u);
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.m_strPassword, c.text);
        } else {
            EXPECT_EQ(recorder.lastText(), c.message);
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_TRUE(dlg.m_strPassword.isEmpty());
            // The refused text stays selected, so that typing replaces it.
            EXPECT_TRUE(Edit(dlg, IDC_EDIT_PASSWORD)->hasSelectedText());
        }
    }
    // The edit itself takes no more than 24 characters.
    CDlgDecryptPassword dlg;
    // Of the 26 letters typed, Y and Z are dropped at the edit's own limit. That limit counts
    // characters, which is why the 13 characters of the 25-byte case above get past it and are
    // caught by OK.
    QTest::keyClicks(Edit(dlg, IDC_EDIT_PASSWORD), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(Edit(dlg, IDC_EDIT_PASSWORD)->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"));
}

TEST(DlgPassword, InputMethodTextIsUpperCasedToo)
{
    CDlgEncryptPassword dlg;
    QLineEdit* edit = Edit(dlg, IDC_EDIT_PASSWORD);
    // Full-width letters have upper-case forms too and are converted; the kanji pass unchanged.
    Commit(edit, QStringLiteral("ａｂｃ漢字x"));
    // Text inserted by code, without a key or input method event, takes the same conversion.
    edit->insert(QStringLiteral("yz"));
    EXPECT_EQ(edit->text(), QStringLiteral("ＡＢＣ漢字XYZ"));
}

TEST(DlgPassword, SubfolderOptionOnlyWhenTheCallerAsksForIt)
{
    for (const int show : {0, 1}) {
        SCOPED_TRACE(show);
        CDlgDecryptPassword decrypt;
        CDlgEncryptPassword encrypt;
        decrypt.m_bShowSubFolder = show;
        encrypt.m_bShowSubFolder = show;
        const int a = RunModal(decrypt, [&] {
            // Checked inside the loop because a child of a dialog that is not shown counts as
            // invisible whatever its own state.
            EXPECT_EQ(Check(decrypt)->isVisible(), show != 0);
            EXPECT_EQ(Check(decrypt)->isEnabled(), show != 0);
            if (show)
                QTest::mouseClick(Check(decrypt), Qt::LeftButton);
            Edit(decrypt, IDC_EDIT_PASSWORD)->setText(QStringLiteral("PW"));
            Button(decrypt, IDOK)->click();
        });
        const int b = RunModal(encrypt, [&] {
            EXPECT_EQ(Check(encrypt)->isVisible(), show != 0);
            EXPECT_EQ(Check(encrypt)->isEnabled(), show != 0);
            if (show)
                Check(encrypt)->click();
            QTest::keyClicks(Edit(encrypt, IDC_EDIT_PASSWORD), "pw");
            // "pw" and "pW" differ as typed but both become "PW", so the confirmation matches.
            QTest::keyClicks(Edit(encrypt, IDC_EDIT_PASSWORD_CONFIRM), "pW");
            Button(encrypt, IDOK)->click();
        });
        EXPECT_EQ(a, IDOK);
        EXPECT_EQ(b, IDOK);
        // The option can be ticked only when it is shown, so the member ends equal to the flag: 0
        // stays 0, and 1 with a click gives 1.
        EXPECT_EQ(decrypt.m_bSubFolder, show);
        EXPECT_EQ(encrypt.m_bSubFolder, show);
        EXPECT_EQ(encrypt.m_strPassword, QStringLiteral("PW"));
        EXPECT_EQ(encrypt.m_strPasswordConfirm, QStringLiteral("PW"));
    }
}

TEST(DlgEncryptPassword, ValidationMessagesAndTheEditToCorrect)
{
    struct Case {
        QString password;
        QString confirm;
        QString message; // empty: accepted
        QString focus;
    };
    // 13 kanji make 26 bytes, yet only 13 characters, so the edit accepts them and the check
    // behind OK has to refuse.
    const QString longText = QStringLiteral("漢字漢字漢字漢字漢字漢字漢");
    // The rows fix the order of the checks. An empty password is reported before a mismatch even
    // when the confirmation is filled, and the length is reported for two equal texts. An empty
    // confirmation has no message of its own and counts as a mismatch. 漢字 and 漢宇 differ in one
    // look-alike character.
    const Case cases[] = {
        {QString(), QString(), kEmpty, QStringLiteral("1067")},
        {QString(), QStringLiteral("ABC"), kEmpty, QStringLiteral("1067")},
        {longText, longText, kTooLong, QStringLiteral("1067")},
        {QStringLiteral("ABC"), QString(), kMismatch, QStringLiteral("1068")},
        {QStringLiteral("ABC"), QStringLiteral("ABD"), kMismatch, QStringLiteral("1068")},
        {QStringLiteral("漢字"), QStringLiteral("漢宇"), kMismatch, QStringLiteral("1068")},
        {QStringLiteral("ABC"), QStringLiteral("ABC"), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.password + u'/' + c.confirm).toStdString());
        MessageRecorder recorder;
        CDlgEncryptPassword dlg;
        dlg.OnInitDialog();
        dlg.show();
        Edit(dlg, IDC_EDIT_PASSWORD)->setText(c.password);
        Edit(dlg, IDC_EDIT_PASSWORD_CONFIRM)->setText(c.confirm);
        Button(dlg, IDOK)->click();
        if (c.message.isEmpty()) {
            EXPECT_EQ(recorder.count(), 0u);
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(dlg.m_strPassword, c.password);
            continue;
        }
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.lastText(), c.message);
        EXPECT_EQ(recorder.lastCaption(), QStringLiteral("暗号化"));
        EXPECT_EQ(recorder.messages()[0].type, unsigned(MB_OK));
        EXPECT_TRUE(dlg.isVisible());
        ASSERT_NE(dlg.focusWidget(), nullptr);
        EXPECT_EQ(dlg.focusWidget()->objectName(), c.focus);
        // The expected object name is the control's id in decimal, so it also leads back to the
        // edit.
        QLineEdit* edit = Edit(dlg, c.focus.toInt());
        // Qt reports a selection start of -1 when nothing is selected, as with an empty edit.
        // "ABD" in the confirmation gives start 0 and length 3.
        EXPECT_EQ(edit->selectionStart(), edit->text().isEmpty() ? -1 : 0);
        EXPECT_EQ(edit->selectionLength(), edit->text().size());
        // Nothing reached the members: the caller sees no half-checked password.
        EXPECT_TRUE(dlg.m_strPassword.isEmpty());
    }
}

TEST(DlgPassword, CancelEndsWithoutValidation)
{
    MessageRecorder recorder;
    CDlgEncryptPassword encrypt;
    const int a = RunModal(encrypt, [&] {
        // A password without its confirmation would be refused by OK; Cancel must neither complain
        // nor copy it to the member.
        Edit(encrypt, IDC_EDIT_PASSWORD)->setText(QStringLiteral("ABC"));
        Button(encrypt, IDCANCEL)->click();
    });
    CDlgDecryptPassword decrypt;
    const int b = RunModal(decrypt, [&] { QTest::keyClick(&decrypt, Qt::Key_Escape); });
    EXPECT_EQ(a, IDCANCEL);
    EXPECT_EQ(b, IDCANCEL);
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_TRUE(encrypt.m_strPassword.isEmpty());
}
