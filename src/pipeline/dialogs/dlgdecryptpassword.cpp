/*
 * Only supplies texts to the base dialog; the confirmation prompt is left empty.
 */
#include "pipeline/dialogs/dlgdecryptpassword.h"

CDlgDecryptPassword::CDlgDecryptPassword(QWidget* owner)
    : CDlgPasswordBase({QStringLiteral("暗号化の解除"), QStringLiteral("パスワードを入力してください"),
                           QString(), QStringLiteral("サブフォルダ内も解除する")},
        owner)
{
}
