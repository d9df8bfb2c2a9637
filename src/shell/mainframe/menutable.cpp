/*
 * Builds the menu trees once, as plain nested values, and hands them out by reference. Item, Sep
 * and Popup make the nodes; the Build functions nest them into the browser's bar and the four
 * viewer bars, which share their small File and Help menus. MenuResource chooses a tree by its
 * menu id, while CommandCaption flattens the browser's tree into a map from command id to plain
 * caption. Nothing here runs a command or binds a key: the trees carry only ids and texts.
 */
#include "shell/mainframe/menutable.h"

#include "shell/mainframe/commandids.h"

#include <QRegularExpression>
#include <algorithm>
#include <unordered_map>

namespace {

// The text is UTF-8 and may hold a mnemonic after & and, after a tab, the name of a key. That name
// is mere text here: CModeAccelerators makes the shortcuts from the accelerator tables, so a key
// has to be changed there as well.
MenuItemDef Item(int id, const char* text)
{
    return MenuItemDef{id, QString::fromUtf8(text), {}};
}
// The default id of 0 is what marks a separator, so no command may use 0.
MenuItemDef Sep()
{
    return MenuItemDef{};
}
// The id -1 keeps a pop-up apart from a separator (0) and from the commands, whose ids
// CollectCaptions expects to be above 0.
MenuItemDef Popup(const char* text, std::vector<MenuItemDef> items)
{
    return MenuItemDef{-1, QString::fromUtf8(text), std::move(items)};
}

// The favourites entries count up from Favorite1, with Favorite1 + 5 as the sixth, so those six
// ids must stay consecutive.
std::vector<MenuItemDef> Build()
{
    using namespace cmd;
    return {
        Popup("ファイル(&F)",
            {Item(Import, "インポート(&I)..."), Item(Scan, "スキャン(&S)..."),
                Item(SelectScanner, "スキャナの選択(&T)..."), Sep(), Item(Backup, "バックアップ(&B)"),
                Item(Restore, "復元(&V)"), Item(WriteAlbumDisc, "リムーバブルアルバムCD/DVD作成(&C)"), Sep(),
                Item(Export, "エクスポート(&E)..."), Item(SendMail, "メール送信(&M)..."),
                Item(SendToWord, "画像をWordに転送(&W)"), Item(MakeHtml, "HTML作成(&H)..."),
                Item(MakePdf, "PDF作成(&D)..."), Sep(), Item(CardMaker, "vorozuza(&L)..."),
                Item(Wallpaper, "壁紙作成(&K)..."), Item(StandbyImage, "携帯電話待ち受け画像作成(&G)..."),
                Item(IconMaker, "アイコンメーカー(&O)..."), Sep(), Item(Print, "印刷(&P)...\tCtrl+P"), Sep(),
                Item(AppExit, "終了(&X)")}),
        Popup("編集(&E)",
            {Item(Copy, "コピー(&C)\tCtrl+C"), Item(Paste, "貼り付け(&P)\tCtrl+V"), Sep(),
                Item(Delete, "削除(&D)\tDel"), Item(Duplicate, "複製(&Y)"), Sep(),
                Item(SelectAll, "全てを選択(&A)\tCtrl+A"), Item(SelectNone, "全ての選択を解除(&U)\tCtrl+R"),
                Sep(), Item(Rename, "タイトルの変更(&T)..."), Item(BulkTitle, "タイトルの一括変更(&H)..."),
                Item(ShotDateAll, "撮影日時の一括設定(&S)"), Sep(),
                Popup("回転(&O)",
                    {Item(RotateRight, "右９０度(&R)"), Item(RotateLeft, "左９０度(&L)"),
                        Item(Rotate180, "１８０度(&C)")}),
                Item(Encrypt, "暗号化(&G)..."), Item(Decrypt, "暗号化の解除(&K)..."), Sep(),
                Item(NewFolder, "フォルダの新規作成(&N)\tCtrl+N"), Item(Properties, "プロパティ(&R)")}),
        Popup("表示(&V)",
            {Item(ViewNavigationBar, "ナビゲーションバー(&N)"), Item(ViewStatusBar, "ステータスバー(&S)"),
                Item(ViewImageToolBar, "画像ツールバー(&I)"),
                Item(ViewFavoritesToolBar, "お気に入りツールバー(&F)"),
                Item(ViewOperationToolBar, "操作ツールバー(&O)"),
                Item(ViewAppBar, "アプリケーションバー(&G)"),
                Item(ViewPreviewPane, "プレビュー画面を表示(&W)"), Sep(),
                Item(ModeSmall, "サムネイル表示 小(&1)"), Item(ModeMedium, "サムネイル表示 中(&2)"),
                Item(ModeLarge, "サムネイル表示 大(&3)"), Item(ModeExtraLarge, "サムネイル表示 特大"),
                Item(ModeList, "リスト表示(&6)"), Sep(), Item(ShowTitle, "タイトルを表示(&A)"),
                Item(ShowComment, "コメントを表示(&C)"), Item(ShowDateTime, "撮影日時を表示(&M)"),
                Item(ShowImageSize, "画像サイズを表示(&Z)"),
                Item(ShowTagIcon, "お気に入りアイコンを表示(&K)"), Sep(),
                Popup("並べ替え(&B)",
                    {Item(SortTitleUp, "タイトルの昇順(A-Z, 0-9)(&T)"),
                        Item(SortTitleDown, "タイトルの降順(Z-A, 9-0)(&G)"),
                        Item(SortDateOld, "日時の古い順(&O)"), Item(SortDateNew, "日時の新しい順(&N)"),
                        Item(SortSimilarity, "類似度の順(&I)"),
                        Item(SortBlur, "手ぶれ・ピンぼけの強い順(&C)")}),
                Sep(), Item(RegisterAlbum, "アルバム登録の追加(&D)..."),
                Item(RefreshFolder, "最新の情報に更新(&R)"),
                Item(RefreshAllThumbnails, "サムネイルの全更新(&T)"), Sep(),
                Item(SlideShow, "スライドショー(&P)..."), Item(FullScreen, "フルスクリーン(&U)")}),
        Popup("ツール(&T)",
            {Item(TextSearch, "テキスト検索(&F)...\tCtrl+F"), Item(SimilarSearch, "似たもの検索(&I)..."),
                Item(BlurSearch, "手ぶれ・ピンぼけ画像検索(&T)..."), Sep(), Item(Correction, "修整(&R)..."),
                Item(RestoreOriginals, "オリジナルに戻す(&O)..."),
                Item(DeleteOriginals, "オリジナル削除(&D)..."), Sep(), Item(Preferences, "環境設定(&S)..."),
                Item(LauncherSettings, "起動アプリケーションの設定(&A)...")}),
        Popup("お気に入り(&A)",
            {Item(RegisterFavorites, "お気に入りに登録(&F)..."), Sep(),
                Item(Favorite1, "お気に入り１(&1)\tCtrl+1"), Item(Favorite1 + 1, "お気に入り２(&2)\tCtrl+2"),
                Item(Favorite1 + 2, "お気に入り３(&3)\tCtrl+3"),
                Item(Favorite1 + 3, "お気に入り４(&4)\tCtrl+4"),
                Item(Favorite1 + 4, "お気に入り５(&5)\tCtrl+5"),
                Item(Favorite1 + 5, "お気に入り６(&6)\tCtrl+6"), Sep(), Item(TagSearchAnd, "AND検索(&A)"),
                Item(TagSearchOr, "OR検索(&O)"), Sep(), Item(ShowFavorites, "お気に入り検索実行(&G)")}),
        Popup("ヘルプ(&H)",
            {Item(HelpContents, "ヘルプ(&H)\tF1"), Item(ReadMe, "初めにお読みください(&R)"),
                Item(OnlineSupport, "オンラインサポート(&S)"), Item(HomePage, "ホームページ(&W)"), Sep(),
                Item(AutoUpdate, "自動アップデート(&U)..."), Sep(), Item(About, "バージョン情報(&A)...")}),
    };
}

// Closes each viewer bar: fourth in the viewing bar, fifth in the editing and maker bars. Code
// that finds it by position must know which bar it has.
MenuItemDef ViewerHelpMenu()
{
    return Popup("ヘルプ(&H)", {Item(cmd::ViewerHelp, "ヘルプ(&H)\tF1")});
}

// Used by the editing bar alone. Its ids are those of ViewerTextEditMenu plus redo, and it shows a
// key for undo only; the makers have a shorter Edit menu of their own.
MenuItemDef ViewerEditMenu()
{
    using namespace cmd;
    return Popup("編集(&E)",
        {Item(ViewerUndo, "元に戻す(&U)\tCtrl+Z"), Item(ViewerRedo, "やり直し(&R)"), Sep(),
            Item(ViewerCut, "切り取り(&T)"), Item(ViewerCopy, "コピー(&C)"),
            Item(ViewerPaste, "貼り付け(&P)"), Item(ViewerDelete, "削除(&D)"), Sep(),
            Item(ViewerSelectAll, "すべて選択(&A)")});
}

MenuItemDef ViewerFileMenu()
{
    return Popup("ファイル(&F)", {Item(cmd::BackToBrowser, "ブラウザに戻る(&C)\tEsc")});
}

// In view mode the Edit menu acts on the text fields beside the picture.
MenuItemDef ViewerTextEditMenu()
{
    using namespace cmd;
    return Popup("ﾃｷｽﾄ編集(&E)",
        {Item(ViewerUndo, "元に戻す(&U)\tCtrl+Z"), Sep(), Item(ViewerCut, "切り取り(&T)\tCtrl+X"),
            Item(ViewerCopy, "コピー(&C)\tCtrl+C"), Item(ViewerPaste, "貼り付け(&P)\tCtrl+V"),
            Item(ViewerDelete, "削除(&D)\tDel"), Sep(), Item(ViewerSelectAll, "全てを選択(&A)\tCtrl+A")});
}

// A pop-up inserted before Help would move it from the fourth place that the header promises.
std::vector<MenuItemDef> BuildViewing()
{
    using namespace cmd;
    return {
        ViewerFileMenu(),
        ViewerTextEditMenu(),
        Popup("表示(&V)",
            {Item(ViewViewerImageBar, "画像ツールバー(&I)"),
                Item(ViewSlideShowBar, "スライドショーツールバー(&T)"), Sep(),
                Item(ViewerPaneImage, "画像(&P)"), Item(ViewerPaneImageText, "画像・ﾃｷｽﾄ(&L)"), Sep(),
                Popup("スライドショー(&S)",
                    {Item(SlidePlay, "再生(&P)"), Item(SlideReverse, "逆再生(&R)"),
                        Item(SlideFastForward, "早送り(&F)"), Item(SlideRewind, "巻き戻し(&W)"),
                        Item(SlidePause, "一時停止(&A)"), Item(SlideStop, "中止(&S)"), Sep(),
                        Item(ViewerPrev, "前へ戻る(&B)\t←"), Item(ViewerNext, "次へ進む(&N)\t→")}),
                Item(FullScreen, "フルスクリーン(&U)")}),
        ViewerHelpMenu(),
    };
}

// The ids written as bare numbers go into the id field like the named ones. 3046 and 3047 stand in
// BuildMaker too, so a change to either must be made in both places.
std::vector<MenuItemDef> BuildEditing()
{
    using namespace cmd;
    return {
        ViewerFileMenu(),
        ViewerEditMenu(),
        Popup("表示(&V)",
            {Item(ViewViewerImageBar, "画像ツールバー(&I)"), Item(ViewImageEditBar, "画像編集ツールバー(&M)"),
                Item(ViewAnnotationBar, "アノテーションツールバー(&A)"), Sep(), Item(3046, "移動(&H)"),
                Item(3047, "ズーム(&Z)"), Item(ViewerFit, "画面に合わせる(&F)"),
                Item(3049, "幅に合わせる(&W)"), Item(3050, "高さに合わせる(&E)")}),
        Popup("ツール(&T)",
            {Item(3063, "領域コピー(&C)"), Item(3061, "トリミング(&T)"), Sep(),
                Item(3067, "フリーハンド(&F)"), Item(3068, "直線(&L)"), Item(3069, "楕円(&E)"),
                Item(3070, "四角形(&R)"), Sep(), Item(3058, "反転(&I)"), Item(3065, "赤目修整(&Y)"),
                Item(3066, "モザイク(&M)"), Sep(), Item(3076, "アノテーションの選択(&S)"),
                Item(3075, "メモ(&O)"), Item(3073, "マーカー(&K)"), Item(3074, "塗りつぶし(&P)"),
                Item(3072, "矢印(&A)"), Item(3077, "URL(&U)")}),
        ViewerHelpMenu(),
    };
}

// The two makers: the range tool and the bars; each maker's 操作ツールバー entry
// switches its own bar.
std::vector<MenuItemDef> BuildMaker(int rangeCommand, const char* rangeText, int barCommand)
{
    using namespace cmd;
    // The two bars differ only in what the parameters bring: the range command with its text in
    // the Tools menu, and the bar command in the View menu.
    return {
        ViewerFileMenu(),
        Popup("編集(&E)", {Item(ViewerUndo, "元に戻す(&U)\tCtrl+Z"), Item(ViewerRedo, "やり直し(&R)")}),
        Popup("表示(&V)",
            {Item(ViewViewerImageBar, "画像ツールバー(&I)"), Item(barCommand, "操作ツールバー(&O)"), Sep(),
                Item(3046, "移動(&H)"), Item(3047, "ズーム(&Z)"), Item(ViewerFit, "画面に合わせる(&F)")}),
        Popup("ツール(&T)", {Item(rangeCommand, rangeText)}),
        ViewerHelpMenu(),
    };
}

// Walks the tree depth first and adds one caption per command to out. "メール送信(&M)..." loses its
// mnemonic, then the three dots, and "メール送信" is stored. A pop-up's own text is not stored, only
// those of the items below it.
void CollectCaptions(const std::vector<MenuItemDef>& items, std::unordered_map<int, QString>& out)
{
    // The longer alternative comes first, so "(&F)" goes with its brackets and only an & outside
    // such brackets falls to the second. In "タイトルの昇順(A-Z, 0-9)(&T)" the first brackets stay, as no
    // & follows the opening one.
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
    for (const MenuItemDef& item : items) {
        if (!item.children.empty()) {
            CollectCaptions(item.children, out);
            continue;
        }
        // Separators have id 0, and a pop-up without children would arrive here with -1; neither
        // is a command.
        if (item.id <= 0)
            continue;
        // The key must go before the dots are looked for: "印刷(&P)...\tCtrl+P" ends in the key, and
        // the test for "..." would miss it.
        QString text = item.text.section(QLatin1Char('\t'), 0, 0);
        text.remove(mnemonic);
        if (text.endsWith(QLatin1String("...")))
            text.chop(3);
        // emplace keeps the first caption, so a command standing twice in the menu is named by its
        // first place.
        out.emplace(item.id, text);
    }
}

} // namespace

// Built at the first call and kept until the program ends, so callers may hold on to the
// reference.
const std::vector<MenuItemDef>& BrowserMenu()
{
    static const std::vector<MenuItemDef> menu = Build();
    return menu;
}

const std::vector<MenuItemDef>& MenuResource(int id)
{
    // All four viewer bars are built together at the first call, whichever id is asked for. The
    // last variable, none, stays empty, so that an unknown id still has a lasting object to refer
    // to.
    static const std::vector<MenuItemDef> viewing
        = BuildViewing(),
        editing = BuildEditing(),
        standby = BuildMaker(cmd::SelectStandbyRange, "範囲の指定(&S)", cmd::ViewStandbyBar),
        icon = BuildMaker(cmd::SelectIconRange, "範囲の指定(&S)", cmd::ViewIconMakerBar), none;
    switch (id) {
    case 128:
        return BrowserMenu();
    case 137:
        return viewing;
    case 263:
        return editing;
    case 265:
        return standby;
    case 266:
        return icon;
    default:
        return none;
    }
}

// Only the browser's menu and the entries added by hand are known here; an id that stands in a
// viewer bar alone gives the empty text.
QString CommandCaption(int id)
{
    static const std::unordered_map<int, QString> captions = [] {
        std::unordered_map<int, QString> m;
        CollectCaptions(BrowserMenu(), m);
        // These commands have no item in the browser's menu, so their captions are written out. As
        // they come after CollectCaptions, emplace would let the menu text win if one of them were
        // given an item.
        m.emplace(cmd::NaviInput, QStringLiteral("入力ナビ"));
        m.emplace(cmd::NaviRetouch, QStringLiteral("修整ナビ"));
        m.emplace(cmd::NaviOutput, QStringLiteral("出力ナビ"));
        m.emplace(cmd::NaviUse, QStringLiteral("活用ナビ"));
        m.emplace(cmd::NaviSlideShow, QStringLiteral("スライドショー"));
        m.emplace(cmd::NaviCardMaker, QStringLiteral("vorozuza"));
        return m;
    }();
    auto it = captions.find(id);
    return it == captions.end() ? QString() : it->second;
}
