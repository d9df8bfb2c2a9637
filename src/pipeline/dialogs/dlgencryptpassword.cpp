/*
 * Adds a confirmation field to the shared password dialog and accepts the input only when both
 * texts match.
 */
#include "pipeline/dialogs/dlgencryptpassword.h"

#include <QLineEdit>

CDlgEncryptPassword::CDlgEncryptPassword(QWidget* owner)
    : CDlgPasswordBase(
        {QStringLiteral("暗号化"), QStringLiteral("パスワードを入力してください　（最大24桁）"),
            QStringLiteral("確認のためパスワードを再入力してください"),
            QStringLiteral("サブフォルダ内も暗号化する")},
        owner)
{
}

void CDlgEncryptPassword::DoDataExchange(bool saveAndValidate)
{
    CDlgPasswordBase::DoDataExchange(saveAndValidate);
    if (saveAndValidate)
        m_strPasswordConfirm = m_editConfirm->text();
    else
        m_editConfirm->setText(m_strPasswordConfirm);
}

int CDlgEncryptPassword::ValidatePassword()
{
    // A non-zero result of the base check is passed on at once, so the texts are compared only
    // after the base accepts the password.
    if (const int field = CDlgPasswordBase::ValidatePassword())
        return field;
    if (m_editConfirm->text() != m_editPassword->text()) {
        ShowMessage(QStringLiteral("パスワードが一致しません。\nもう一度パスワードを入力してください。"),
            windowTitle(), MB_OK);
        return 2;
    }
    return 0;
}
