#pragma once
// The main view's left pane: the tabs "フォルダ" and "カレンダー" over the album
// tree, or over the calendar with a read-only line showing the album's folder.
// While the calendar is shown the current album is switched to its calendar-day
// kind, so the pane keeps the album and folder shown before and shows them again
// when the tree comes back.
#include "browser/mainview/folderpane.h"
#include "store/records/records.h"

#include <QWidget>

class CCalendarCtrl;
class CDesktopTreeCtrl;
class IBrowserFrame;
class CMainView;
class QLineEdit;
class QTabBar;

class CFolderTabCtrl : public QWidget, public IFolderPane
{
    Q_OBJECT
public:
    CFolderTabCtrl(CMainView& view, IBrowserFrame& frame, QWidget* parent);
    ~CFolderTabCtrl() override;

    // IFolderPane
    QWidget* Widget() override { return this; }
    IDesktopTree* Tree() override;
    void ShowFolderTree() override;
    void ShowTab(bool calendar) override;
    void LeaveCalendar() override;
    void UpdateDayStates(bool force, bool clearShades) override;
    void UpdateDayShade(const COleDateTime& day) override;

    // "アルバム登録の追加": a folder chosen and registered as an album, whose node
    // is then selected and whose folders and files are brought into its database.
    void RegisterAlbum();
    // What follows a registration (kind 274 or 322; number 0 when none was
    // added): the tree shown instead of the calendar, the new album's node added
    // and selected, the registrations saved, the album's folders and files taken
    // in, and the current folder shown again.
    void FinishAlbumRegistration(int kind, int number);

    CDesktopTreeCtrl* TreeCtrl() const { return m_tree; }
    // The calendar, made when first wanted: most sessions never show it.
    CCalendarCtrl* Calendar();
    QLineEdit* PathEdit() const { return m_pathEdit; }
    QTabBar* Tabs() const { return m_tabs; }
    // Set while the calendar is shown after a switch that was allowed.
    bool CalendarFlag() const { return m_bCalendar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Album registration, backup, restore, the new folder and the CD/DVD of an
    // album, as rows of the command registry.
    void RegisterCommands();
    // Whether the selected node takes a new folder.
    static bool NewFolderAllowed();
    void onTabChanged(int index);
    void showCalendar();
    void restoreSavedAlbum();
    void layoutChildren();

    CMainView& m_view;
    IBrowserFrame& m_frame;
    QTabBar* m_tabs;
    CDesktopTreeCtrl* m_tree;
    CCalendarCtrl* m_calendar = nullptr;
    int m_savedKind = 0;
    int m_savedNumber = 0;
    bool m_savedSearch = false;
    FolderData m_savedSelection;
    QLineEdit* m_pathEdit;
    bool m_bCalendar = false;
};

// Makes the pane for the main view.
class CFolderTabFactory : public IFolderPaneFactory
{
public:
    std::unique_ptr<IFolderPane> Create(CMainView& view, IBrowserFrame& frame) override;
};
