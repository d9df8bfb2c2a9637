/*
 * Registers the three navigator commands. Each opens its navigator over the frame's window, but
 * the output navigator opens only when a picture or video is selected and otherwise shows a
 * message.
 */
#include "output/navigators/navigatorcommands.h"

#include "browser/context/itembrowser.h"
#include "output/navigators/dlgnaviinput.h"
#include "output/navigators/navioutput.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"

#include <QObject>

namespace {

// Kind masks of the data pane's selection count: unencrypted pictures and
// videos.
constexpr unsigned kPictureSelected = 0x81;
constexpr unsigned kVideoSelected = 0x101;

} // namespace

// The registered lambdas hold plain pointers to frame and browser, so both must outlive the
// registration. The browser's object must also be a QObject, since otherwise the dynamic_cast
// below passes null as the owner.
void RegisterNavigatorCommands(IBrowserFrame& frame, IItemBrowser& browser)
{
    IBrowserFrame* f = &frame;
    IItemBrowser* v = &browser;
    // The rows go with the browser (the main view).
    Commands().Register(dynamic_cast<QObject*>(&browser),
        {
            {.id = cmd::NaviInput,
                .run =
                    [f, v] {
                        CDlgNaviInput navi(*f, *v, f->Window());
                        (void)navi.Run();
                    }},
            {.id = cmd::NaviOutput,
                .run =
                    [f, v] {
                        // One selected item of either kind is enough; the videos are counted only
                        // when no picture is selected.
                        if (v->SelectedCountOfKind(kPictureSelected) > 0
                            || v->SelectedCountOfKind(kVideoSelected) > 0) {
                            CDlgNaviOutput navi(*f, *v, f->Window());
                            (void)navi.Run();
                            return;
                        }
                        ShowMessage(
                            QStringLiteral("出力可能なサムネイルが選択されていません。出力するアイテムのサ"
                                           "ムネイルを選択してください。"),
                            QStringLiteral("出力ナビ"));
                    }},
            {.id = cmd::NaviUse,
                .run =
                    [f, v] {
                        // Opens without a look at the selection, unlike the output navigator.
                        CDlgNaviUse navi(*f, *v, f->Window());
                        (void)navi.Run();
                    }},
        });
}
