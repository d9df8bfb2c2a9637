#pragma once
// The print dialog "印刷": four setting pages in a tab control, the sample page of
// the current settings, the printer and paper in use, and the buttons that set
// the printer up and print. Every change lasts in the settings at once; closing
// the dialog neither asks nor rolls back.
#include "browser/operations/itemchanges.h"
#include "platform/ui/dialogbase.h"
#include "print/engine/printengine.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

class CVSPrinter;
class CDlgManualLayout;
class CPrintPage;
class QLabel;
class QTabWidget;
class QPushButton;

// Control ids.
enum : int {
    IDC_PRINT_TAB = 1070,
    IDC_PRINT_SAMPLE = 1071,
    IDC_PRINT_PRINTER_NAME = 1072,
    IDC_PRINT_PAPER_NAME = 1073,
    IDC_PRINT_SETUP = 1074,
    IDC_PRINT_PREVIEW = 1075,
    IDC_PRINT_PRINT = 1076,
    IDC_PRINT_MANUAL_LAYOUT = 1150,
};

// Which printers and paper a printing control offers (0 both orientations, 1
// portrait only, 2 landscape only, 3 neither); the orientation is left as it was.
int GetOrientationSupport(CVSPrinter& control);

class CDlgPrint : public CDialogBase
{
    Q_OBJECT
public:
    CDlgPrint(MainFrameSettings& settings, std::vector<quint32>& workItems, QWidget* owner = nullptr);
    ~CDlgPrint() override;

    bool OnInitDialog() override;
    void OnTabSelChange(int index);
    void ShowPage(int index);
    void OnPrinterSetup();
    void OnPrint();
    // The pages in the preview, and the manual layout (the calendar setting for
    // the calendar pattern): the parts and settings are kept when it is
    // confirmed and put back when it is cancelled.
    void OnPreview();
    void OnManualLayout();
    // After the run: the album that was current when the dialog opened is made
    // current again when the manual layout left another one open.
    void OnDestroy();
    CDlgManualLayout& ManualLayout() { return *m_manual; }
    // Shows the name of a paper code in the printer information.
    void ShowPaperName(int code);

    // An album: the node kind of its group (274 local, 290 network, 322
    // removable; 0 none), its number and the search flag.
    struct AlbumRef {
        int kind = 0;
        int number = 0;
        bool search = false;
    };
    static bool SameAlbum(const AlbumRef& a, const AlbumRef& b);
    AlbumRef m_albumAtOpen;
    AlbumRef m_albumToRestore;
    // The album the print job's items are in; a loaded layout may change it.
    AlbumRef m_albumCurrent;
    // The manual layout opened another album.
    bool m_bAlbumSwitched = false;
    // The item rows written (comments confirmed in the manual layout), for the
    // shown list.
    ItemChanges m_itemChanges;
    std::vector<quint32>& WorkItemsAtOpen() { return m_workItemsAtOpen; }

    // What the pages call after they change a setting.
    void DrawSamplePage();
    void ApplyCopiesPerItem();
    int GetPageCount();

    CPrintEngine& Engine() { return m_engine; }
    CVSPrinter* SampleControl() const { return m_sample; }
    CPrintPage* Page(int index) const { return m_pages[size_t(index)]; }
    // Rewrites page 0 layout, 1 margins, 2 range or 3 options from the settings.
    void UpdatePage(int index);
    QTabWidget* Tabs() const { return m_tabs; }

    // The main frame's reload flag: set when the shown folder must be read again.
    bool m_bReload = false;
    // The range the print button prints ("すべて", or the pages from and to).
    bool m_bPrintAll = true;
    int m_nPrintFrom = 1;
    int m_nPrintTo = 1;
    // How often the sample page was drawn.
    int m_nSampleDraws = 0;

private:
    void ShowPrinterInfo();
    void FitMarginsToPage();

    MainFrameSettings& m_settings;
    std::vector<quint32>& m_workItems;
    std::vector<quint32> m_workItemsAtOpen;
    CPrintEngine m_engine;
    CVSPrinter* m_sample = nullptr;
    QTabWidget* m_tabs = nullptr;
    std::array<CPrintPage*, 4> m_pages{};
    QLabel* m_printerName = nullptr;
    QLabel* m_paperName = nullptr;
    std::unique_ptr<CDlgManualLayout> m_manual;
};
