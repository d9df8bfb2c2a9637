#pragma once
// Loading and saving the main frame's settings block (section "Browser" of the
// profile). The frame loads the five groups once when it is created, in the order
// of LoadFrameSettings, and writes everything once when it closes.
#include "store/services/mainframesettings.h"

#include <QDate>

class CDesktopManager;
class QWidget;

// ---- the five groups, load order ----
void LoadKankyoSettings(MainFrameSettings& s);
void LoadSearchFolderExtFlag(MainFrameSettings& s);
// Reads the search-folder flag first; the last search album goes to the desktop
// manager, which keeps it.
void LoadMiscSettings(MainFrameSettings& s);
// today gives the defaults of the print dialog's start year and month.
void LoadPrintSettings(MainFrameSettings& s, const QDate& today = QDate::currentDate());
void LoadDrawToolSettings(MainFrameSettings& s);
void LoadExportSettings(MainFrameSettings& s);
// The placement of the last close (for the frame's first geometry) and the
// current album of the last close (for the start-up selection).
void LoadWindowPlacement(MainFrameSettings& s);
void LoadCurrentAlbum(MainFrameSettings& s);
// The five groups in their order, then the placement and the current album.
void LoadFrameSettings(MainFrameSettings& s, const QDate& today = QDate::currentDate());

// ---- saves; each writes the profile file once (once in all inside a
// ProfileWriteBatch) ----
void SaveKankyoSettings(const MainFrameSettings& s);
void SaveSearchFolderExtFlag(const MainFrameSettings& s);
void SaveMiscSettings(const MainFrameSettings& s);
void SavePrintSettings(const MainFrameSettings& s);
void SaveDrawToolSettings(const MainFrameSettings& s);
void SaveExportSettings(const MainFrameSettings& s);
void SaveSearchCriteria(const MainFrameSettings& s);
void SaveWindowPlacement(const MainFrameSettings& s);
void SaveCurrentAlbum(const MainFrameSettings& s);
// The close's share of the settings: window placement, search criteria, the five
// groups and the current album, in this order, with one write of the file. The
// caller takes the placement and the current album into the block first.
bool SaveFrameSettings(const MainFrameSettings& s);

// The window's normal-position rectangle and whether it is maximized.
void CaptureWindowPlacement(const QWidget& frame, MainFrameSettings& s);
// The current album node of the desktop manager as CurrentDesktopType, Path and
// ID: type "0" and an empty path for roots, search results, no node and albums
// no longer registered; an empty path when the folder cannot be resolved.
void CaptureCurrentAlbum(CDesktopManager& desktops, MainFrameSettings& s);
