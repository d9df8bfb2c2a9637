/*
 * Carries out a title change on one entry of the shown list and words the result codes. The rename
 * operation returns its changes and a code; the changes go to the context first, then the
 * operation's own messages are shown, and the code goes back to the caller, for which
 * GetRenameMessage gives the text.
 */
#include "browser/rename/itemrename.h"

#include "browser/context/browsercontext.h"
#include "platform/ui/messagebox.h"
#include "store/records/itemptrarray.h"

int RenameItemTitle(
    CBrowserContext& context, int index, const QString& newText, const QString& oldText, bool extShown)
{
    const ItemEntry* entry = context.Items().GetAt(index);
    if (!entry)
        return RN_FAILED;
    // Starts as a failure, so that an operation which leaves the code unset is not taken for a
    // success.
    int code = RN_FAILED;
    const ItemChanges changes
        = itemops::RenameItem(CurrentAlbumAccess(true), entry->Item, newText, oldText, extShown, &code);
    // Applied before any message opens, so the list is already up to date behind the message box.
    context.Apply(changes);
    // What the operation says itself (a row naming no file of its folder); the
    // codes are worded by the views.
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    return code;
}

QString GetRenameMessage(int code, const QString& name)
{
    switch (code) {
    case -4:
        return QStringLiteral("タイトルの変更に失敗しました。");
    case -3:
        return QStringLiteral("このデータのファイルは存在しません。\nタイトルを変更できません。");
    case -2:
        return QStringLiteral("このファイルは書き込み禁止です。");
    case 1:
    case 6:
        return QStringLiteral(
            "フォルダ内に同名のタイトル「 %1 」が存在します。\n別のタイトルを指定してください。")
            .arg(name);
    case 2:
    case 7:
        return QStringLiteral("タイトルには %1%2 を含めないでください。")
            .arg(QString(), QStringLiteral("\"\\/:<>*?|"));
    case 3:
    case 8:
        return QStringLiteral("タイトルが長すぎます。");
    case 4:
    case 10:
        return QStringLiteral("タイトルを入力して下さい。");
    case 5:
    case 11:
        return QStringLiteral("タイトルには、ファイル形式に対応した拡張子も指定してください。");
    case 9:
        return QStringLiteral("タイトルの拡張子が長すぎます。");
    case 12:
        return QStringLiteral(
            "フォルダ内に同名のファイル「 %1 」が存在します。\n別のタイトルを指定してください。")
            .arg(name);
    case 14:
        return QStringLiteral("アタッチテキストの名前の変更に失敗しました。");
    // 0, the success code, also lands here, so ask for a message only after a failure.
    default:
        return QStringLiteral("error");
    }
}
