/*
 * Wraps one QPrinter and translates between its settings and the control's numbers: Windows paper
 * and bin codes, 0 or 1 for the orientation, twips for lengths. The destination is held twice, in
 * m_outputFile and in the printer's format and file name, and SetOutputFileName and PrinterDialog
 * bring the two together. A file asked for by ChooseDestination serves one document, so
 * EndDocumentDestination has to follow when that document ends. Page sizes are worked out from the
 * printer's layout at each call, while the margins are stored here.
 */
#include "print/control/printpagesetup.h"

#include "store/services/mainframesettings.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>

namespace {

// Gives twips, or -1 for a text that does not match. "10mm" becomes 10 * 1440 / 25.4, about 566.9,
// "0.5in" and "36pt" both become 720, and a bare "1440" stays 1440. A minus sign is accepted, so
// the result can also be negative for a readable text.
double twipsOfMarginText(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?[0-9]*\\.?[0-9]+)\\s*(mm|in|pt)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return -1;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit == QLatin1String("mm"))
        return v * kTwipsPerMm;
    if (unit == QLatin1String("in"))
        return v * 1440;
    if (unit == QLatin1String("pt"))
        return v * 20;
    return v;
}

// Windows paper bins by Qt's paper sources.
int binOfSource(int source)
{
    // Windows counts these bins from 1 and Qt its sources from 0, so source 0 is bin 1 and source
    // 10 is bin 11.
    if (source >= 0 && source <= 10)
        return source + 1;
    if (source == QPrinter::Cassette)
        return 14;
    if (source == QPrinter::FormSource)
        return 15;
    // Sources without a bin count as automatic, the same 7 that QPrinter::Auto gets above.
    return 7;
}

// The inverse of binOfSource; a code with no counterpart, such as 12, falls back to automatic
// feed.
int sourceOfBin(int bin)
{
    if (bin >= 1 && bin <= 11)
        return bin - 1;
    if (bin == 14)
        return QPrinter::Cassette;
    if (bin == 15)
        return QPrinter::FormSource;
    return QPrinter::Auto;
}

} // namespace

IPrinterDialog& IPrinterDialog::Substitute()
{
    struct None final : IPrinterDialog {
        bool Run(QWidget*, QPrinter&) override { return false; }
    };
    static None none;
    return none;
}

IPrintFileChooser& IPrintFileChooser::Substitute()
{
    struct None final : IPrintFileChooser {
        QString Run(QWidget*, const QString&) override { return QString(); }
    };
    static None none;
    return none;
}

CPrintPageSetup::CPrintPageSetup(QWidget& owner)
    : m_owner(owner)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // With full page on, Qt puts the painter's origin at the corner of the sheet, not of the
    // printable area.
    m_printer->setFullPage(true);
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull())
        m_printer->setPrinterName(def.printerName());
}

CPrintPageSetup::~CPrintPageSetup() = default;

int CPrintPageSetup::NDevices() const
{
    return int(QPrinterInfo::availablePrinterNames().size());
}

QString CPrintPageSetup::Device(int index) const
{
    // value() gives an empty string for an index out of range.
    return QPrinterInfo::availablePrinterNames().value(index);
}

QString CPrintPageSetup::Device() const
{
    return m_outputFile.isEmpty() ? m_printer->printerName() : QString();
}

void CPrintPageSetup::SetDevice(const QString& name)
{
    // A name that is not installed is ignored and the selected printer stays.
    if (QPrinterInfo::availablePrinterNames().contains(name))
        m_printer->setPrinterName(name);
}

void CPrintPageSetup::SetOutputFileName(const QString& path)
{
    m_outputFile = path;
    // The format is set apart from the name because Qt turns to PDF by itself only for names
    // ending in .pdf. An empty path leads back to the native printer.
    m_printer->setOutputFormat(path.isEmpty() ? QPrinter::NativeFormat : QPrinter::PdfFormat);
    m_printer->setOutputFileName(path);
}

QString CPrintPageSetup::OutputFileName() const
{
    return m_outputFile;
}

bool CPrintPageSetup::HasDestination() const
{
    // A printer in PDF format counts only through m_outputFile, so a file name left in the printer
    // by a cancelled dialog is no destination.
    return !m_outputFile.isEmpty()
        || (m_printer->outputFormat() == QPrinter::NativeFormat && !m_printer->printerName().isEmpty());
}

bool CPrintPageSetup::ChooseDestination(const QString& docName)
{
    if (HasDestination())
        return true;
    QString name = docName.isEmpty() ? QStringLiteral("印刷") : docName;
    // A slash would be read as a folder: a document "a/b" is suggested as "a_b.pdf".
    name.replace(u'/', u'_');
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = Seam<IPrintFileChooser>().Run(
        m_owner.window(), QDir(folder).filePath(name + QStringLiteral(".pdf")));
    if (path.isEmpty())
        return false;
    // The chooser can be replaced, so the suffix is not left to its dialog; a name that already
    // has one, whatever it is, is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    SetOutputFileName(path);
    // Marks the file for EndDocumentDestination, so that the next document asks again.
    m_fileForOneDoc = true;
    return true;
}

void CPrintPageSetup::EndDocumentDestination()
{
    if (m_fileForOneDoc) {
        m_fileForOneDoc = false;
        SetOutputFileName(QString());
    }
}

int CPrintPageSetup::PrinterDialog()
{
    // The dialog offers a PDF file beside the printers; what it leaves in the
    // printer is where the next printout goes.
    if (!m_outputFile.isEmpty())
        m_printer->setOutputFileName(m_outputFile);
    if (!Seam<IPrinterDialog>().Run(m_owner.window(), *m_printer))
        return 0;
    // A destination confirmed here lasts beyond one document, even if the file was first chosen
    // for one.
    m_fileForOneDoc = false;
    // A native printer clears the file, so Device() names the printer again. PDF format without a
    // file name leaves m_outputFile as it was.
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty())
        m_outputFile = m_printer->outputFileName();
    else if (m_printer->outputFormat() == QPrinter::NativeFormat)
        m_outputFile.clear();
    return 1;
}

int CPrintPageSetup::Orientation() const
{
    return m_printer->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
}

void CPrintPageSetup::SetDeviceLimits(bool portrait, bool landscape, bool collate)
{
    // The limits act on later setter calls; an orientation or collation already set is not
    // changed.
    m_portraitOk = portrait;
    m_landscapeOk = landscape;
    m_collateOk = collate;
}

void CPrintPageSetup::SetOrientation(int orientation)
{
    // Any value but 1 counts as portrait. A refused orientation is dropped silently, and reading
    // Orientation() back shows it.
    if (!(orientation == 1 ? m_landscapeOk : m_portraitOk))
        return;
    m_printer->setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

int CPrintPageSetup::PaperSize() const
{
    const QPageSize size = m_printer->pageLayout().pageSize();
    if (size.id() == QPageSize::Custom)
        return kUserPaperSize;
    // Sizes without a Windows code give 0 here and are reported as a user size.
    const int code = size.windowsId();
    return code > 0 ? code : kUserPaperSize;
}

void CPrintPageSetup::SetPaperSize(int code)
{
    // Width and height have to be set before this code is chosen; with either at 0 the paper stays
    // as it is. Twips become points at 20 to one, so 12000 twips wide is 600 points.
    if (code == kUserPaperSize) {
        if (m_userWidth > 0 && m_userHeight > 0)
            m_printer->setPageSize(QPageSize(QSizeF(m_userWidth / 20, m_userHeight / 20), QPageSize::Point,
                QString(), QPageSize::ExactMatch));
        return;
    }
    const QPageSize::PageSizeId id = QPageSize::id(code);
    if (id != QPageSize::Custom)
        m_printer->setPageSize(QPageSize(id));
}

// Answers true when there is nothing to check against: a user size, a PDF file, no printer name,
// an unknown printer, or a printer that lists no sizes. A code unknown to Qt is refused before
// that.
bool CPrintPageSetup::PaperSizeAvailable(int code) const
{
    if (code == kUserPaperSize)
        return true;
    const QPageSize::PageSizeId id = QPageSize::id(code);
    if (id == QPageSize::Custom)
        return false;
    if (!m_outputFile.isEmpty() || m_printer->printerName().isEmpty())
        return true;
    const QPrinterInfo info = QPrinterInfo::printerInfo(m_printer->printerName());
    if (info.isNull())
        return true;
    const auto sizes = info.supportedPageSizes();
    return sizes.isEmpty()
        || std::any_of(sizes.begin(), sizes.end(), [id](const QPageSize& s) { return s.id() == id; });
}

int CPrintPageSetup::PaperBin() const
{
    return binOfSource(int(m_printer->paperSource()));
}

void CPrintPageSetup::SetPaperBin(int bin)
{
    m_printer->setPaperSource(QPrinter::PaperSource(sourceOfBin(bin)));
}

int CPrintPageSetup::Copies() const
{
    return m_printer->copyCount();
}

void CPrintPageSetup::SetCopies(int copies)
{
    // Zero and negative counts become one copy.
    m_printer->setCopyCount(std::max(1, copies));
}

bool CPrintPageSetup::Collate() const
{
    return m_printer->collateCopies();
}

void CPrintPageSetup::SetCollate(bool on)
{
    m_printer->setCollateCopies(on && m_collateOk);
}

int CPrintPageSetup::ColorMode() const
{
    return m_printer->colorMode() == QPrinter::GrayScale ? 1 : 2;
}

void CPrintPageSetup::SetColorMode(int mode)
{
    m_printer->setColorMode(mode == 1 ? QPrinter::GrayScale : QPrinter::Color);
}

int CPrintPageSetup::Resolution() const
{
    return m_printer->resolution();
}

void CPrintPageSetup::SetResolution(int dpi)
{
    if (dpi > 0)
        m_printer->setResolution(dpi);
}

// ---- page

QRectF CPrintPageSetup::PaperRect() const
{
    const QPageLayout layout = m_printer->pageLayout();
    const QRectF full = layout.fullRectPoints();
    // A point is 20 twips, so a sheet of 595 x 842 points is 11900 x 16840. The layout's rectangle
    // already follows the orientation.
    return QRectF(0, 0, full.width() * 20, full.height() * 20);
}

QPointF CPrintPageSetup::PrintableOffset() const
{
    const QMarginsF min = m_printer->pageLayout().minimumMargins();
    const QPageLayout::Unit unit = m_printer->pageLayout().units();
    // The minimum margins come in the layout's current unit, so the factor depends on it; units
    // other than millimetre and inch are taken as points.
    const double toTwips = unit == QPageLayout::Millimeter ? kTwipsPerMm
        : unit == QPageLayout::Inch                        ? 1440.0
                                                           : 20.0;
    return QPointF(min.left() * toTwips, min.top() * toTwips);
}

double CPrintPageSetup::PageWidth() const
{
    const QRectF paper = PaperRect();
    if (m_physicalPage)
        return paper.width();
    // The far edge is taken to have the same unprintable strip as the near one: 11900 wide with an
    // offset of 240 leaves 11420.
    return paper.width() - 2 * PrintableOffset().x();
}

double CPrintPageSetup::PageHeight() const
{
    const QRectF paper = PaperRect();
    if (m_physicalPage)
        return paper.height();
    return paper.height() - 2 * PrintableOffset().y();
}

double CPrintPageSetup::TwipsPerPixelX() const
{
    // At 600 dpi a device pixel is 2.4 twips. The lower bound of 1 prevents a division by zero.
    return 1440.0 / std::max(1, m_printer->resolution());
}

double CPrintPageSetup::TwipsPerPixelY() const
{
    return TwipsPerPixelX();
}

void CPrintPageSetup::SetMarginLeft(const QString& text)
{
    // Unreadable and negative texts both come out below zero and keep the old margin; 0 is a valid
    // margin. The other three setters work the same way.
    if (const double v = twipsOfMarginText(text); v >= 0)
        m_margins.setLeft(v);
}
void CPrintPageSetup::SetMarginTop(const QString& text)
{
    if (const double v = twipsOfMarginText(text); v >= 0)
        m_margins.setTop(v);
}
void CPrintPageSetup::SetMarginRight(const QString& text)
{
    if (const double v = twipsOfMarginText(text); v >= 0)
        m_margins.setRight(v);
}
void CPrintPageSetup::SetMarginBottom(const QString& text)
{
    if (const double v = twipsOfMarginText(text); v >= 0)
        m_margins.setBottom(v);
}

void ApplyPrintMargins(CPrintPageSetup& setup, const MainFrameSettings& settings)
{
    // The numbers pass through the text setters so that their unit conversion and their test for
    // negative values apply here too.
    setup.SetMarginTop(QStringLiteral("%1mm").arg(settings.PrintMarginTop));
    setup.SetMarginLeft(QStringLiteral("%1mm").arg(settings.PrintMarginLeft));
    setup.SetMarginBottom(QStringLiteral("%1mm").arg(settings.PrintMarginBottom));
    setup.SetMarginRight(QStringLiteral("%1mm").arg(settings.PrintMarginRight));
}
