/*
 * Supplies the fixed tables that describe the main frame's bars and status panes, so that a bar
 * can be made or looked up from data alone. Build fills the list of bars once, on the first call
 * of SkinToolBars, and FindToolBar searches that same list. The tables last until the program ends
 * and are handed out as const.
 */
#include "shell/mainframe/toolbartable.h"

#include "shell/mainframe/commandids.h"

namespace {

std::vector<ToolBarDef> Build()
{
    using namespace cmd;
    // Values follow the field order of ToolBarDef. The picture count comes before the colour
    // depth, and as both are int, a swap would compile unnoticed.
    auto def = [](int id, const char* title, std::vector<int> buttons, QSize size, int count, int depth,
                   BarDock dock, BarPlace place, bool shown) {
        return ToolBarDef{
            id, QString::fromUtf8(title), std::move(buttons), size, count, depth, dock, place, shown};
    };
    // A separator takes no picture: the favourites bar has 13 entries, 3 of them 0, and 10
    // pictures. Favorite1 + 1 to Favorite1 + 4 need those command ids to be consecutive.
    return {
        def(kNavigationBarId, "ナビゲーションバー",
            {NaviInput, NaviRetouch, NaviOutput, NaviUse, NaviSlideShow}, QSize(97, 38), 5, 24, BarDock::Any,
            BarPlace::Top, true),
        def(kPreviewImageBarId, "画像ツールバー",
            {PreviewDrag, PreviewZoom, PreviewFit, PreviewFitWidth, PreviewFitHeight}, QSize(34, 34), 5, 24,
            BarDock::Any, BarPlace::Right, true),
        def(kFavoritesBarId, "お気に入りツールバー",
            {RegisterFavorites, 0, ShowFavorites, 0, Favorite1, Favorite1 + 1, Favorite1 + 2, Favorite1 + 3,
                Favorite1 + 4, Favorite6, 0, TagSearchAnd, TagSearchOr},
            QSize(34, 34), 10, 24, BarDock::Any, BarPlace::Right, true),
        def(kOperationBarId, "操作ツールバー",
            {TextSearch, SimilarSearch, BlurSearch, 0, RotateLeft, RotateRight, 0, SelectAll, SelectNone, 0,
                ViewPreviewPane},
            QSize(34, 38), 8, 24, BarDock::Any, BarPlace::Top, true),
        def(kStandbyBarId, "携帯電話待ち受け画像作成ツールバー", {BackToBrowser, 0, 3064, 0, ViewerUndo},
            QSize(34, 34), 3, 8, BarDock::TopOrBottom, BarPlace::Top, false),
        def(kIconMakerBarId, "アイコンメーカーツールバー", {BackToBrowser, 0, 3071, 0, ViewerUndo},
            QSize(34, 34), 3, 8, BarDock::TopOrBottom, BarPlace::Top, false),
        def(kViewerImageBarId, "画像ツールバー", {3010, 3014, 3011, 3012, 3013}, QSize(34, 34), 5, 24,
            BarDock::Any, BarPlace::Left, false),
        def(kImageEditBarId, "画像編集ツールバー",
            {BackToBrowser, 0, 3063, 3061, 3067, 3068, 3069, 3070, 3058, 3065, 3066, 0, ViewerUndo},
            QSize(34, 34), 11, 8, BarDock::Any, BarPlace::Top, false),
        def(kAnnotationBarId, "アノテーションツールバー", {3076, 3075, 3073, 3074, 3072, 3077}, QSize(34, 34),
            6, 8, BarDock::Any, BarPlace::Right, false),
        def(kSlideShowBarId, "スライドショーツールバー",
            {32874, 32872, 32878, 32879, 32873, 32875, 0, ViewerPrev, ViewerNext, 0, FullScreenRestore},
            QSize(34, 34), 10, 8, BarDock::TopOrBottom, BarPlace::Top, false),
        def(kFullScreenBarId, "スライドショーツールバー",
            {32874, 32872, 32878, 32989, 32873, 32875, 0, ViewerPrev, ViewerNext, 0, FullScreenRestore},
            QSize(16, 16), 9, 24, BarDock::None, BarPlace::Floating, false),
    };
}

} // namespace

const std::vector<ToolBarDef>& SkinToolBars()
{
    static const std::vector<ToolBarDef> bars = Build();
    return bars;
}

// Compares ids in list order and gives null for one outside the list, such as kStatusBarId or
// kAppBarId. The pointer stays valid because the list is not altered after it is built.
const ToolBarDef* FindToolBar(int id)
{
    for (const ToolBarDef& bar : SkinToolBars()) {
        if (bar.id == id)
            return &bar;
    }
    return nullptr;
}

// Panes are in list order, not id order: 2104 comes third, before 2101.
const std::vector<StatusPaneDef>& StatusPanes()
{
    static const std::vector<StatusPaneDef> panes{
        {2100, 85}, {2105, 85}, {2104, 40}, {2101, 140}, {2102, 65}, {2103, 95}};
    return panes;
}
