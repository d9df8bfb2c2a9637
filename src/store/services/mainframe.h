#pragma once
// What the album store and the item pipeline need of the application's main
// frame and main view. The shell registers its frame at start-up; until then (and
// in tests) a plain substitute with the default settings serves.
#include "store/services/progress.h"

#include <QString>
#include <array>

// The frame's run-time copies of the preferences that the lower layers read.
struct MainFrameSettings {
    int KankyoImportDate = 0;
    std::array<QString, 4> KankyoImportDateFormat{
        QString(), QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    int KankyoShowFolderMax2000 = 2000;
    int KankyoShowAutoReg = 1;
    std::array<int, 4> KankyoImageAutoCmp{2, 1, 1, 1};
    int KankyoImageJpegComp = 2;
    int KankyoScanSpin = 0;
    int KankyoScanSpinR = 0;
    int KankyoImportCamwardenMode = 1;
    // Item titles are shown with "." and the extension while non-zero.
    int KankyoShowExtMode = 0;
    // Display positions of the EXIF text fields, -1 = hidden.
    std::array<int, 35> KankyoExifPositions{0, 1, 2, -1, 3, 4, -1, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    int m_bMediaPromptCancelled = 0;
    int m_bCalendarView = 0;
    int m_nSearchFolderExtFlag = 0;
    QString m_strCardDrive;

    // The per-folder item limit as it counts: a stored value below 10 or above
    // 2000 counts as 2000.
    int FolderItemLimit() const
    {
        return KankyoShowFolderMax2000 < 10 || KankyoShowFolderMax2000 > 2000 ? 2000
                                                                              : KankyoShowFolderMax2000;
    }
};

struct FolderData;

// The album tree as the lower layers use it.
class IDesktopTree
{
public:
    virtual ~IDesktopTree() = default;
    // Removes nodes of vanished folders and rereads expanded album folders.
    virtual void SyncFolderNodes() = 0;
    // Creates a folder inside the target node's folder; 1 on success (name written
    // back), 0 on failure.
    virtual int CreateSubfolder(QString& name, bool numbering) = 0;
    // 1 when nothing could be selected.
    virtual int SelectFolderByPath(const QString& path) = 0;
};

// The main view: the data pane's redisplay and the album tree.
class IMainView
{
public:
    virtual ~IMainView() = default;
    // Makes the node the selection and reloads its items into the item list.
    virtual void RedisplayItems(const FolderData& node) = 0;
    virtual IDesktopTree* Tree() = 0;
};

class IMainFrame
{
public:
    virtual ~IMainFrame() = default;
    virtual MainFrameSettings& Settings() = 0;
    virtual IMainView* GetMainView() = 0;
    // Disables and enables the main window around modal work.
    virtual void BeginModalState() = 0;
    virtual void EndModalState() = 0;
    // Whether the video layer for MOV, 3GP, 3G2 and MP4 is ready.
    virtual bool IsQuickTimeReady() const = 0;
    // Asks for the removable medium with this serial text and label; IDOK when the
    // user inserted it, IDCANCEL when the user gives up.
    virtual int PromptMediaSwap(const QString& serialText, const QString& volumeLabel) = 0;
};

// The registered frame, or the substitute.
IMainFrame& MainFrame();
// Registers the shell's frame (not owned); null restores the substitute.
void SetMainFrame(IMainFrame* frame);
