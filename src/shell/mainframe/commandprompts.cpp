/*
 * Looks up a command's status-bar text in one fixed table, built on the first call and kept until
 * the program ends. Commands without a name in commandids.h stand there as bare numbers. Keys must
 * be unique: the map keeps only one of two equal ids, and the compiler does not complain.
 */
#include "shell/mainframe/commandprompts.h"

#include "shell/mainframe/commandids.h"

#include <unordered_map>

// Different ids may share a text: 33001 and Backup (33003) both give the album backup line, 33002
// and Restore (33004) the restore line.
QString CommandPrompt(int id)
{
    using namespace cmd;
    // The folder commands of the album tree's menu carry the same ids there.
    static const std::unordered_map<int, QString> prompts{
        {RegisterAlbum, QStringLiteral("アルバムを追加します。")},
        {32987, QStringLiteral("アルバムのプロパティを表示します。")},
        {32888, QStringLiteral("フォルダ内のアイテムを暗号化します。")},
        {32889, QStringLiteral("フォルダ内の暗号化されたアイテムの暗号化を解除します。")},
        {32906, QStringLiteral("現在のフォルダ下に日付で振り分けを行います。")},
        {33001, QStringLiteral("アルバムをバックアップします。")},
        {Backup, QStringLiteral("アルバムをバックアップします。")},
        {33002, QStringLiteral("バックアップの内容を復元します。")},
        {Restore, QStringLiteral("バックアップの内容を復元します。")},
        {WriteAlbumDisc, QStringLiteral("リムーバブルアルバムのCD/DVDを作成します。")},
        {TextSearch, QStringLiteral("テキストで検索します。")},
        {BlurSearch, QStringLiteral("手ぶれ・ピンぼけ画像を検索します。")},
        {BulkTitle, QStringLiteral("選択したアイテムのタイトルを一括変更します。")},
        {NaviRetouch, QStringLiteral("画像の修整をナビゲートします。")},
        {RestoreOriginals, QStringLiteral("編集した画像、動画をオリジナルに戻します。")},
        {DeleteOriginals, QStringLiteral("オリジナルファイルをアルバム単位で削除します。")},
        {SlideEnd, QStringLiteral("スライドショーを終了します。")},
        {SlideStop, QStringLiteral("スライドショーを中止します。")},
        {SlidePlay, QStringLiteral("再生します。")},
        {SlideReverse, QStringLiteral("逆再生します。")},
        {SlideFastForward, QStringLiteral("早送りします。")},
        {SlideRewind, QStringLiteral("巻き戻します。")},
        {ViewerNext, QStringLiteral("次へ進みます。")},
        {ViewerPrev, QStringLiteral("前に戻ります。")},
        {SlidePause, QStringLiteral("スライドショーを一時停止します。")},
    };
    // find leaves the table unchanged on a miss, where operator[] would need to insert. Copy
    // (32776), for example, has no entry and gives an empty text.
    const auto it = prompts.find(id);
    return it == prompts.end() ? QString() : it->second;
}
