#pragma once
// The launcher table: the registered entries as rows 1 on, row 0 the settings
// command itself; their icons on the application bar, their entries in the
// Tools menu, and the settings dialog of the list. The frame owns it and
// answers the panes' questions about the rows from it.
#include <QString>
#include <array>

class CMainFrame;
class QMenu;

class CLauncherTable
{
public:
    explicit CLauncherTable(CMainFrame& frame);

    // Fills the table from the settings; gives every row its icon on the
    // application bar; the settings dialog of the list (true after OK).
    void LoadLaunchers();
    void LoadLauncherIcons();
    bool OnLaunchSettings();
    // The Tools menu's launcher entries, one per row after the first.
    void RebuildLauncherMenu(QMenu* tools);

    // The rows the table can hold; a row's program and launch flags (none past
    // them).
    int Capacity() const { return int(m_launcherKinds.size()); }
    QString Path(int row) const;
    int Kind(int row) const;

    std::array<QString, 14> m_launcherNames;
    std::array<QString, 14> m_launcherPaths;
    std::array<int, 14> m_launcherKinds{};
    int m_nAppCount = 0;

private:
    CMainFrame& m_frame;
};
