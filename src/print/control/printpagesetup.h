#pragma once
// The page setup of a printing control: where a printout goes (a printer or a
// PDF file), the paper, its orientation and source, copies and colour, and the
// page's geometry in twips: the printable page, the margins and the device
// resolution. It holds the printer the document is drawn into.
#include "platform/seams/seams.h"

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>

class QPrinter;
class QWidget;
struct MainFrameSettings;

// The printer dialog the control shows: true when confirmed, with the printer's
// settings changed in place.
class IPrinterDialog
{
public:
    static constexpr const char* kSeamName = "IPrinterDialog";
    // No dialog: cancelled.
    static IPrinterDialog& Substitute();
    virtual ~IPrinterDialog() = default;
    virtual bool Run(QWidget* parent, QPrinter& printer) = 0;
};

// Where a printout goes when no printer takes it: the PDF file the user names.
class IPrintFileChooser
{
public:
    static constexpr const char* kSeamName = "IPrintFileChooser";
    // No dialog: cancelled.
    static IPrintFileChooser& Substitute();
    virtual ~IPrintFileChooser() = default;
    // The file chosen, starting from the suggested path; empty when cancelled.
    virtual QString Run(QWidget* parent, const QString& suggested) = 0;
};

// The Windows paper codes map onto page sizes by QPageSize's Windows ids; this
// code means a size of the user's own.
inline constexpr int kUserPaperSize = 256;
// Twips per millimetre as the control converts its margins.
inline constexpr double kTwipsPerMm = 1440.0 / 25.4;

class CPrintPageSetup
{
public:
    // Dialogs it shows are parented to the owner's window.
    explicit CPrintPageSetup(QWidget& owner);
    ~CPrintPageSetup();
    CPrintPageSetup(const CPrintPageSetup&) = delete;
    CPrintPageSetup& operator=(const CPrintPageSetup&) = delete;

    // ---- printer
    int NDevices() const;
    QString Device(int index) const;
    // The selected printer's name; empty when the system has none or the
    // printout goes to a file.
    QString Device() const;
    void SetDevice(const QString& name);
    // Writes the printout as PDF into the file instead: the file the user chose
    // in the printer dialog or when there is no printer, or the tests' device.
    void SetOutputFileName(const QString& path);
    QString OutputFileName() const;
    // True when a printout has somewhere to go: a printer or a file.
    bool HasDestination() const;
    // With no destination, asks the user for a PDF file to print into (named
    // after the document), for the next document only; false when cancelled.
    bool ChooseDestination(const QString& docName);
    // Called when a document ends: a file chosen for that document alone is
    // forgotten.
    void EndDocumentDestination();
    // Non-zero when the user confirmed the printer dialog.
    int PrinterDialog();
    int Orientation() const;
    void SetOrientation(int orientation);
    int PaperSize() const;
    void SetPaperSize(int code);
    bool PaperSizeAvailable(int code) const;
    // The user size in twips (taken when the paper code is kUserPaperSize).
    double PaperWidth() const { return m_userWidth; }
    double PaperHeight() const { return m_userHeight; }
    void SetPaperWidth(double twips) { m_userWidth = twips; }
    void SetPaperHeight(double twips) { m_userHeight = twips; }
    int PaperBin() const;
    void SetPaperBin(int bin);
    int Copies() const;
    void SetCopies(int copies);
    bool Collate() const;
    void SetCollate(bool on);
    // 1 monochrome, 2 colour.
    int ColorMode() const;
    void SetColorMode(int mode);
    // What the device takes. Every printer Qt drives takes both orientations and
    // collation; a stand-in device may refuse them, as some printers do.
    void SetDeviceLimits(bool portrait, bool landscape, bool collate);
    // Device resolution of the printout in dots per inch.
    int Resolution() const;
    void SetResolution(int dpi);
    QPrinter& Printer() { return *m_printer; }

    // ---- page
    // The printable page, or the whole sheet with the physical-page switch on.
    double PageWidth() const;
    double PageHeight() const;
    bool PhysicalPage() const { return m_physicalPage; }
    void SetPhysicalPage(bool on) { m_physicalPage = on; }
    double TwipsPerPixelX() const;
    double TwipsPerPixelY() const;
    // Margins as texts such as "10mm" (a bare number counts as twips).
    void SetMarginLeft(const QString& text);
    void SetMarginTop(const QString& text);
    void SetMarginRight(const QString& text);
    void SetMarginBottom(const QString& text);
    double MarginLeft() const { return m_margins.left(); }
    double MarginTop() const { return m_margins.top(); }
    double MarginRight() const { return m_margins.right(); }
    double MarginBottom() const { return m_margins.bottom(); }
    // The whole sheet in twips, from 0,0.
    QRectF PaperRect() const;
    // Where the printable area starts on the sheet, in twips.
    QPointF PrintableOffset() const;

private:
    QWidget& m_owner;
    std::unique_ptr<QPrinter> m_printer;
    QString m_outputFile;
    // The output file was chosen for one document.
    bool m_fileForOneDoc = false;
    bool m_physicalPage = false;
    QMarginsF m_margins{1440, 1440, 1440, 1440};
    double m_userWidth = 0, m_userHeight = 0;
    bool m_portraitOk = true, m_landscapeOk = true, m_collateOk = true;
};

// Sets the page's four margins to those of the print settings (millimetres);
// a negative one leaves its margin as it was.
void ApplyPrintMargins(CPrintPageSetup& setup, const MainFrameSettings& settings);
