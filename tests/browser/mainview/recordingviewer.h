/*
 * Stands in for the viewer in main view tests by turning calls into text lines and plain state
 * changes. The factory owns one log and passes it by reference to each window it creates, and a
 * window passes the same log on to its drawing bars, so lines from all three interleave in call
 * order. Some calls leave only a line, some change only a field, and some do both, so a test may
 * need to look at the log and the public fields together. The factory has to outlive its windows
 * and bars, because they write to its log.
 */
#pragma once
// A viewer window that records what the main view asks of it, with states a test
// sets (slideshow state, canvas tool, undo state, lock), and a drawing-settings
// bar that records its arrangements. Registered through the viewer seam.
#include "store/services/viewer.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class RecordingDrawBar final : public IDrawSettingBar
{
public:
    explicit RecordingDrawBar(QWidget* owner, QStringList& log)
        : m_widget(owner)
        , m_log(log)
    {
        m_widget.resize(200, 90);
    }
    QWidget* Widget() override { return &m_widget; }
    void ResetCombos() override { m_log << QStringLiteral("bar:reset"); }
    void ArrangeForTool(int tool) override { m_log << QStringLiteral("bar:arrange %1").arg(tool); }
    void LoadToolSettings(int tool) override { m_log << QStringLiteral("bar:load %1").arg(tool); }
    void StoreToolSettings(int tool) override { m_log << QStringLiteral("bar:store %1").arg(tool); }

private:
    // Held by value yet given a Qt parent, so the bar must be destroyed before its owner: a parent
    // widget deletes the children it still has.
    QWidget m_widget;
    QStringList& m_log;
};

class RecordingViewer final : public IViewerWindow
{
public:
    explicit RecordingViewer(QWidget* parent, QStringList& log)
        : m_window(parent)
        , m_log(log)
    {
    }
    QWidget* Widget() override { return &m_window; }
    void SetViewerMode(int mode) override
    {
        m_mode = mode;
        m_log << QStringLiteral("mode %1").arg(mode);
    }
    bool LoadSettings() override
    {
        m_log << QStringLiteral("settings");
        return true;
    }
    bool OpenItem(const ItemEntry& entry, const QString& folder, const QString& password, int type) override
    {
        // Only title and type reach the log; folder and password are kept in fields for a test to
        // read.
        m_log << QStringLiteral("open %1 %2").arg(entry.Item.Title).arg(type);
        m_folder = folder;
        m_password = password;
        return true;
    }
    void SaveEdits() override { m_log << QStringLiteral("save"); }
    void ExportIcon() override { m_log << QStringLiteral("export icon"); }
    void LeaveViewerMode() override
    {
        m_log << QStringLiteral("leave");
        // The password is dropped on leaving, while the folder of the last opened item stays.
        m_password.clear();
    }
    void SetPaneModeImage() override { m_paneMode = 1; }
    void SetPaneModeImageText() override { m_paneMode = 2; }
    int GetPaneMode() const override { return m_paneMode; }
    void LoadStripItems(bool searchResult, qint32 folderNo, qint32 itemNo) override
    {
        // The flag is logged as a number: true, 12, 5 gives "strip 1 12 5".
        m_log << QStringLiteral("strip %1 %2 %3").arg(int(searchResult)).arg(folderNo).arg(itemNo);
    }
    void StartSlideshow() override
    {
        m_log << QStringLiteral("slideshow start");
        m_slideState = 1;
    }
    // Sets the same state as StartSlideshow but logs nothing, so the log tells a start from a
    // resumed play.
    void PlaySlideshow() override { m_slideState = 1; }
    void PlaySlideshowReverse() override { m_slideState = 2; }
    void FastForwardSlideshow() override { m_slideState = 3; }
    void RewindSlideshow() override { m_slideState = 4; }
    void SlideshowNext() override { m_log << QStringLiteral("next"); }
    void SlideshowPrevious() override { m_log << QStringLiteral("previous"); }
    void PauseSlideshow() override { m_slideState = 5; }
    void StopSlideshow() override
    {
        m_log << QStringLiteral("stop");
        m_slideState = 0;
    }
    int GetSlideshowState() const override { return m_slideState; }
    bool InfoHasEditFocus() const override { return m_infoFocus; }
    void OnInfoEditCommand(int command) override { m_log << QStringLiteral("info %1").arg(command); }
    // The same answer for each command, whatever the focus, lock or undo fields hold.
    ViewerCommandState OnUpdateInfoEditCommand(int) const override { return {true, true, false}; }
    void OnCanvasEditCommand(int command) override { m_log << QStringLiteral("canvas %1").arg(command); }
    ViewerCommandState OnUpdateCanvasEditCommand(int) const override { return {true, true, false}; }
    void SetToolMode(int command) override
    {
        // Logged before the checks below, so a refused or unknown command still leaves its line.
        m_log << QStringLiteral("tool %1").arg(command);
        // The canvas's own numbering for the commands the tests use.
        const int tool = command == 3010 || command == 3046 ? 1
            : command == 3014 || command == 3047            ? 3
            : command >= 3067 && command <= 3070            ? command - 3061
                                                            : 0;
        if (tool && !m_locked) {
            // Must come before m_tool is overwritten. From tool 1, command 3014 leaves previous 1
            // and current 3; sending it again makes both 3.
            m_prevTool = m_tool;
            m_tool = tool;
        }
    }
    ViewerCommandState OnUpdateToolCommand(int) const override { return {true, true, false}; }
    int CanvasToolMode() const override { return m_tool; }
    int CanvasPrevToolMode() const override { return m_prevTool; }
    int CanvasUndoState() const override { return m_undoState; }
    bool IsCanvasLocked() const override { return m_locked; }
    void SetMovieSizeMode(int mode) override { m_log << QStringLiteral("movie size %1").arg(mode); }
    std::unique_ptr<IDrawSettingBar> CreateDrawSettingBar(QWidget* owner) override
    {
        m_log << QStringLiteral("bar:create");
        return std::make_unique<RecordingDrawBar>(owner, m_log);
    }

    // Stays -1 until SetViewerMode is called.
    int m_mode = -1;
    int m_paneMode = 1;
    int m_slideState = 0;
    int m_tool = 1;
    int m_prevTool = 1;
    // No method here writes the undo state, the lock or the info focus; they change only when a
    // test assigns them.
    int m_undoState = 0;
    bool m_locked = false;
    bool m_infoFocus = false;
    QString m_folder;
    QString m_password;

private:
    QWidget m_window;
    QStringList& m_log;
};

class RecordingViewerFactory final : public IViewerFactory
{
public:
    std::unique_ptr<IViewerWindow> Create(QWidget* parent, IItemBrowser&) override
    {
        auto v = std::make_unique<RecordingViewer>(parent, log);
        // Taken before ownership goes to the caller. It does not own the window, is valid only
        // while the caller keeps it, and a further Create replaces it.
        last = v.get();
        return v;
    }
    QStringList log;
    RecordingViewer* last = nullptr;
};
