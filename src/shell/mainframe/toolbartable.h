#pragma once
// The twelve bars of the main frame as data: ids, titles, buttons, picture sizes,
// where they may dock, where they start and whether they show at start.
#include <QSize>
#include <QString>
#include <vector>

enum class BarDock { Any, TopOrBottom, None };
enum class BarPlace { Top, Left, Right, Floating };

struct ToolBarDef {
    int id = 0;
    QString title;
    std::vector<int> buttons; // command ids; 0 = separator
    QSize imageSize;
    int imageCount = 0;
    int colorDepth = 24;
    BarDock dock = BarDock::Any;
    BarPlace place = BarPlace::Top;
    bool shownAtStart = false;
};

inline constexpr int kNavigationBarId = 0xE800;
inline constexpr int kStatusBarId = 0xE801;
inline constexpr int kAppBarId = 0xE820;
inline constexpr int kStandbyBarId = 0xE822;
inline constexpr int kViewerImageBarId = 0xE823;
inline constexpr int kImageEditBarId = 0xE824;
inline constexpr int kSlideShowBarId = 0xE825;
inline constexpr int kFullScreenBarId = 0xE826;
inline constexpr int kPreviewImageBarId = 0xE827;
inline constexpr int kFavoritesBarId = 0xE828;
inline constexpr int kOperationBarId = 0xE829;
inline constexpr int kAnnotationBarId = 0xE82A;
inline constexpr int kIconMakerBarId = 0xE82B;

// The eleven skinned bars in the order of creation (the application bar is built
// apart, its buttons being the launcher entries).
const std::vector<ToolBarDef>& SkinToolBars();
const ToolBarDef* FindToolBar(int id);

// Status-bar panes after the message pane: indicator id and width in pixels.
struct StatusPaneDef {
    int id;
    int width;
};
const std::vector<StatusPaneDef>& StatusPanes();
