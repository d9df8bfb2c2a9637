// The start-up album and the save at shut-down: once the frame is made, the
// album tree is filled, the album shown last (or, at the first start, the
// pictures album) is selected, and the requests queued so far are served.
#include "platform/settings/profile.h"
#include "shell/app/desktopentry.h"
#include "shell/mainframe/mainframe.h"
#include "shell/requests/requestbusy.h"
#include "shell/settings/framesettings.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kBrowser = QStringLiteral("Browser");
const QString kToolBarState = QStringLiteral("Browser\\ToolBarState");

} // namespace

int CMainFrame::SelectStartupDesktop()
{
    g_bRequestBusy = 1;
    g_DesktopManager.SelectRoot(0);
    IMainView* view = GetMainView();
    IDesktopTree* tree = view ? view->Tree() : nullptr;
    if (tree)
        tree->BuildAlbumTree(true, true);

    const int firstRun = GetProfileInt(kBrowser, QStringLiteral("FirstRun"), 1);
    (void)WriteProfileInt(kBrowser, QStringLiteral("FirstRun"), 0);

    if (m_settings.KankyoShowExpand != 0 && tree) {
        int kind = m_settings.CurrentDesktopType.toInt();
        QString path = m_settings.CurrentDesktopPath;
        const quint32 serial = m_settings.CurrentDesktopID.toUInt();
        if (firstRun == 1) {
            const QString pictures = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                + QStringLiteral("/oqf_pictures");
            if (QFileInfo(pictures).isDir()) {
                kind = NK_LOCAL_ALBUM;
                path = pictures;
            } else {
                path.clear();
            }
        }
        m_bStartupSelection = true;
        switch (kind) {
        case NK_LOCAL_ALBUM:
            tree->SelectFolderByPath(path);
            break;
        case NK_NETWORK_ALBUM:
            tree->SelectPath(path);
            break;
        case NK_REMOVABLE_ALBUM:
            tree->SelectRemovableFolder(serial, path);
            break;
        default:
            break;
        }
        m_bStartupSelection = false;
    }
    ProcessExternalRequests();
    m_bStartupDone = true;
    // The window's icon and the bars hidden at the start are made once the
    // first pictures are on the screen: the picture file, Qt's picture plug-ins
    // and the bars would come before them.
    auto afterPictures = [this] {
        setWindowIcon(ApplicationIcon());
        MakeHiddenBars();
    };
    if (m_view)
        m_view->CallAfterPictures(afterPictures);
    else
        afterPictures();
    return 0;
}

void CMainFrame::SaveFrameState()
{
    ProfileWriteBatch batch;
    // Every bar's place is kept, the ones not made yet included.
    MakeHiddenBars();
    (void)WriteProfileString(
        kToolBarState, QStringLiteral("State"), QString::fromLatin1(saveState().toBase64()));
    CaptureWindowPlacement(*this, m_settings);
    // The registrations are written back only once the start-up has read them:
    // a frame closed before that would write an empty list over them.
    if (m_bStartupDone) {
        if (IMainView* view = GetMainView())
            if (IDesktopTree* tree = view->Tree())
                tree->SaveDesktopEntries();
    }
    (void)SaveFrameSettings(m_settings);
}
