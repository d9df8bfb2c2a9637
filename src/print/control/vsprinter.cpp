#include "print/control/vsprinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The faces the settings name, by the IPA faces that stand in for them.
void InstallFontAliases()
{
    static const bool done = [] {
        const std::pair<const char*, const char*> aliases[] = {
            {"ＭＳ ゴシック", "IPAGothic"},
            {"ＭＳゴシック", "IPAGothic"},
            {"ＭＳ Ｐゴシック", "IPAPGothic"},
            {"ＭＳ 明朝", "IPAMincho"},
            {"ＭＳ明朝", "IPAMincho"},
            {"ＭＳ Ｐ明朝", "IPAPMincho"},
            {"HGPｺﾞｼｯｸE", "IPAPGothic"},
        };
        for (const auto& [from, to] : aliases)
            QFont::insertSubstitution(QString::fromUtf8(from), QString::fromUtf8(to));
        return true;
    }();
    (void)done;
}

QColor colourOf(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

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
    if (source >= 0 && source <= 10)
        return source + 1;
    if (source == QPrinter::Cassette)
        return 14;
    if (source == QPrinter::FormSource)
        return 15;
    return 7;
}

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

const std::vector<PrintOp> kNoOps;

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

QFont PrintQFont(const PrintFont& f)
{
    InstallFontAliases();
    QFont font(f.name);
    font.setPixelSize(std::max(1, int(std::lround(f.size * 20))));
    font.setWeight(QFont::Weight(std::clamp(f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikethrough);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

CVSPrinter::CVSPrinter(QWidget* parent)
    : QWidget(parent)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    m_printer->setFullPage(true);
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull())
        m_printer->setPrinterName(def.printerName());
    setMinimumSize(60, 60);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CVSPrinter::~CVSPrinter()
{
    if (m_painter)
        KillDoc();
}

// ---- printer

int CVSPrinter::NDevices() const
{
    return int(QPrinterInfo::availablePrinterNames().size());
}

QString CVSPrinter::Device(int index) const
{
    return QPrinterInfo::availablePrinterNames().value(index);
}

QString CVSPrinter::Device() const
{
    return m_outputFile.isEmpty() ? m_printer->printerName() : QString();
}

void CVSPrinter::SetDevice(const QString& name)
{
    if (QPrinterInfo::availablePrinterNames().contains(name))
        m_printer->setPrinterName(name);
}

void CVSPrinter::SetOutputFileName(const QString& path)
{
    m_outputFile = path;
    m_printer->setOutputFormat(path.isEmpty() ? QPrinter::NativeFormat : QPrinter::PdfFormat);
    m_printer->setOutputFileName(path);
}

QString CVSPrinter::OutputFileName() const
{
    return m_outputFile;
}

bool CVSPrinter::HasDestination() const
{
    return !m_outputFile.isEmpty()
        || (m_printer->outputFormat() == QPrinter::NativeFormat && !m_printer->printerName().isEmpty());
}

bool CVSPrinter::ChooseDestination()
{
    if (HasDestination())
        return true;
    QString name = m_docName.isEmpty() ? QStringLiteral("印刷") : m_docName;
    name.replace(u'/', u'_');
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path
        = Seam<IPrintFileChooser>().Run(window(), QDir(folder).filePath(name + QStringLiteral(".pdf")));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    SetOutputFileName(path);
    m_fileForOneDoc = true;
    return true;
}

int CVSPrinter::PrinterDialog()
{
    // The dialog offers a PDF file beside the printers; what it leaves in the
    // printer is where the next printout goes.
    if (!m_outputFile.isEmpty())
        m_printer->setOutputFileName(m_outputFile);
    if (!Seam<IPrinterDialog>().Run(window(), *m_printer))
        return 0;
    m_fileForOneDoc = false;
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty())
        m_outputFile = m_printer->outputFileName();
    else if (m_printer->outputFormat() == QPrinter::NativeFormat)
        m_outputFile.clear();
    return 1;
}

int CVSPrinter::Orientation() const
{
    return m_printer->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
}

void CVSPrinter::SetDeviceLimits(bool portrait, bool landscape, bool collate)
{
    m_portraitOk = portrait;
    m_landscapeOk = landscape;
    m_collateOk = collate;
}

void CVSPrinter::SetOrientation(int orientation)
{
    if (!(orientation == 1 ? m_landscapeOk : m_portraitOk))
        return;
    m_printer->setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

int CVSPrinter::PaperSize() const
{
    const QPageSize size = m_printer->pageLayout().pageSize();
    if (size.id() == QPageSize::Custom)
        return kUserPaperSize;
    const int code = size.windowsId();
    return code > 0 ? code : kUserPaperSize;
}

void CVSPrinter::SetPaperSize(int code)
{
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

bool CVSPrinter::PaperSizeAvailable(int code) const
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

double CVSPrinter::PaperWidth() const
{
    return m_userWidth;
}
double CVSPrinter::PaperHeight() const
{
    return m_userHeight;
}
void CVSPrinter::SetPaperWidth(double twips)
{
    m_userWidth = twips;
}
void CVSPrinter::SetPaperHeight(double twips)
{
    m_userHeight = twips;
}

int CVSPrinter::PaperBin() const
{
    return binOfSource(int(m_printer->paperSource()));
}

void CVSPrinter::SetPaperBin(int bin)
{
    m_printer->setPaperSource(QPrinter::PaperSource(sourceOfBin(bin)));
}

int CVSPrinter::Copies() const
{
    return m_printer->copyCount();
}

void CVSPrinter::SetCopies(int copies)
{
    m_printer->setCopyCount(std::max(1, copies));
}

bool CVSPrinter::Collate() const
{
    return m_printer->collateCopies();
}

void CVSPrinter::SetCollate(bool on)
{
    m_printer->setCollateCopies(on && m_collateOk);
}

int CVSPrinter::ColorMode() const
{
    return m_printer->colorMode() == QPrinter::GrayScale ? 1 : 2;
}

void CVSPrinter::SetColorMode(int mode)
{
    m_printer->setColorMode(mode == 1 ? QPrinter::GrayScale : QPrinter::Color);
}

int CVSPrinter::Resolution() const
{
    return m_printer->resolution();
}

void CVSPrinter::SetResolution(int dpi)
{
    if (dpi > 0)
        m_printer->setResolution(dpi);
}

// ---- page

QRectF CVSPrinter::paperRectTwips() const
{
    const QPageLayout layout = m_printer->pageLayout();
    const QRectF full = layout.fullRectPoints();
    return QRectF(0, 0, full.width() * 20, full.height() * 20);
}

QPointF CVSPrinter::printableOffset() const
{
    const QMarginsF min = m_printer->pageLayout().minimumMargins();
    const QPageLayout::Unit unit = m_printer->pageLayout().units();
    const double toTwips = unit == QPageLayout::Millimeter ? kTwipsPerMm
        : unit == QPageLayout::Inch                        ? 1440.0
                                                           : 20.0;
    return QPointF(min.left() * toTwips, min.top() * toTwips);
}

double CVSPrinter::PageWidth() const
{
    const QRectF paper = paperRectTwips();
    if (m_physicalPage)
        return paper.width();
    return paper.width() - 2 * printableOffset().x();
}

double CVSPrinter::PageHeight() const
{
    const QRectF paper = paperRectTwips();
    if (m_physicalPage)
        return paper.height();
    return paper.height() - 2 * printableOffset().y();
}

double CVSPrinter::TwipsPerPixelX() const
{
    return 1440.0 / std::max(1, m_printer->resolution());
}

double CVSPrinter::TwipsPerPixelY() const
{
    return TwipsPerPixelX();
}

void CVSPrinter::SetMarginLeft(const QString& text)
{
    if (const double v = twipsOfMarginText(text); v >= 0)
        m_margins.setLeft(v);
}
void CVSPrinter::SetMarginTop(const QString& text)
{
    if (const double v = twipsOfMarginText(text); v >= 0)
        m_margins.setTop(v);
}
void CVSPrinter::SetMarginRight(const QString& text)
{
    if (const double v = twipsOfMarginText(text); v >= 0)
        m_margins.setRight(v);
}
void CVSPrinter::SetMarginBottom(const QString& text)
{
    if (const double v = twipsOfMarginText(text); v >= 0)
        m_margins.setBottom(v);
}

// ---- document

void CVSPrinter::SetPreview(bool on)
{
    if (m_docOpen)
        return;
    m_preview = on;
}

bool CVSPrinter::StartDoc()
{
    if (m_docOpen)
        KillDoc();
    m_x = m_margins.left();
    m_y = m_margins.top();
    m_printFailed = false;
    if (m_preview) {
        m_pages.assign(1, {});
        m_docOpen = true;
        // A new document shows no marks of the old one.
        m_marks.clear();
        ++m_contentVersion;
        return true;
    }
    m_printer->setDocName(m_docName);
    if (!m_outputFile.isEmpty()) {
        // Written beside the chosen file under a name of its own, renamed into
        // place when the printout ends.
        QTemporaryFile part(m_outputFile + QStringLiteral(".XXXXXX.part"));
        part.setAutoRemove(false);
        if (!part.open())
            return false;
        m_partFile = part.fileName();
        part.close();
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(m_partFile);
    }
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        m_painter.reset();
        (void)finishFile(false);
        return false;
    }
    m_printedPages = 1;
    m_docOpen = true;
    const double scale = m_printer->resolution() / 1440.0;
    m_painter->scale(scale, scale);
    m_painter->translate(printableOffset());
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    return true;
}

void CVSPrinter::NewPage()
{
    if (!m_docOpen)
        return;
    finishPage();
    m_x = m_margins.left();
    m_y = m_margins.top();
    if (m_preview) {
        m_pages.emplace_back();
        ++m_contentVersion;
        return;
    }
    if (!m_printer->newPage())
        m_printFailed = true;
    ++m_printedPages;
}

bool CVSPrinter::EndDoc()
{
    if (!m_docOpen)
        return false;
    finishPage();
    m_docOpen = false;
    if (m_preview) {
        m_previewPage = std::clamp(m_previewPage, 1, std::max(1, int(m_pages.size())));
        ++m_contentVersion;
        update();
        return true;
    }
    const bool ended = m_painter->end();
    m_painter.reset();
    const bool printed = ended && !m_printFailed && m_printer->printerState() != QPrinter::Error;
    return finishFile(printed) && printed;
}

bool CVSPrinter::finishFile(bool keep)
{
    if (m_partFile.isEmpty())
        return true;
    const QString part = m_partFile;
    m_partFile.clear();
    m_printer->setOutputFileName(m_outputFile);
    bool kept = false;
    if (keep)
        kept
            = ::rename(QFile::encodeName(part).constData(), QFile::encodeName(m_outputFile).constData()) == 0;
    if (!kept)
        QFile::remove(part);
    if (m_fileForOneDoc) {
        m_fileForOneDoc = false;
        SetOutputFileName(QString());
    }
    return kept || !keep;
}

void CVSPrinter::KillDoc()
{
    if (!m_docOpen)
        return;
    m_docOpen = false;
    if (m_preview) {
        ++m_contentVersion;
        update();
        return;
    }
    m_printer->abort();
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    (void)finishFile(false);
}

int CVSPrinter::PageCount() const
{
    return m_preview ? int(m_pages.size()) : m_printedPages;
}

void CVSPrinter::SetPreviewPage(int page)
{
    page = std::clamp(page, 1, std::max(1, int(m_pages.size())));
    if (page == m_previewPage)
        return;
    m_previewPage = page;
    ++m_contentVersion;
    update();
    if (OnPreviewPageChange)
        OnPreviewPageChange(page);
}

const std::vector<PrintOp>& CVSPrinter::PageOps(int page) const
{
    if (page < 1 || page > int(m_pages.size()))
        return kNoOps;
    return m_pages[size_t(page - 1)];
}

void CVSPrinter::add(PrintOp op)
{
    if (!m_docOpen)
        return;
    if (m_preview) {
        m_pages.back().push_back(std::move(op));
        ++m_contentVersion;
        return;
    }
    RenderOp(*m_painter, op);
}

void CVSPrinter::finishPage()
{
    if (!m_header.isEmpty()) {
        if (OnHeaderFont)
            OnHeaderFont();
        drawHeaderFooter(m_header, m_headerFont, m_headerColor, true);
    }
    if (!m_footer.isEmpty()) {
        if (OnFooterFont)
            OnFooterFont();
        drawHeaderFooter(m_footer, m_footerFont, m_footerColor, false);
    }
}

void CVSPrinter::drawHeaderFooter(const QString& text, const PrintFont& font, quint32 colour, bool header)
{
    const QStringList parts = text.split(u'|');
    const QFontMetricsF fm(PrintQFont(font));
    const double h = fm.lineSpacing();
    // The header sits in the top margin just above the printed area, the footer
    // in the bottom margin just below it.
    const double gap = 170;
    const double top = header ? std::max(0.0, m_margins.top() - h - gap)
                              : std::min(PageHeight() - h, PageHeight() - m_margins.bottom() + gap);
    const double left = m_margins.left();
    const double width = std::max(0.0, PageWidth() - m_margins.left() - m_margins.right());
    const int aligns[3] = {TA_LEFT_TOP, TA_CENTER_TOP, TA_RIGHT_TOP};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        PrintOp op;
        op.kind = PrintOp::TextBox;
        op.rect = QRectF(left, top, width, h);
        op.text = parts[i];
        op.font = font;
        op.textColor = colour;
        op.align = aligns[i];
        LayoutText(op, QMarginsF());
        add(std::move(op));
    }
}

// ---- text

double CVSPrinter::TextWidth(const QString& text) const
{
    const QFontMetricsF fm(PrintQFont(m_font));
    double widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

double CVSPrinter::TextHeight(const QString& text) const
{
    const QFontMetricsF fm(PrintQFont(m_font));
    return fm.lineSpacing() * (text.count(u'\n') + 1);
}

void CVSPrinter::WriteText(const QString& text)
{
    PrintOp op;
    op.kind = PrintOp::Text;
    op.text = text;
    op.font = m_font;
    op.textColor = m_textColor;
    const double w = TextWidth(text), h = TextHeight(text);
    op.rect = QRectF(m_x, m_y, w, h);
    op.lines = {text};
    op.linePos = {QPointF(m_x, m_y)};
    add(std::move(op));
    m_x += w;
}

void CVSPrinter::WriteLine(const QString& text)
{
    const double h = TextHeight(text);
    WriteText(text);
    m_x = m_margins.left();
    m_y += h;
}

void CVSPrinter::LayoutText(PrintOp& op, const QMarginsF& inner)
{
    op.lines.clear();
    op.linePos.clear();
    const QFontMetricsF fm(PrintQFont(op.font));
    const QRectF box(QPointF(0, 0), op.rect.size());
    const QRectF area = box.marginsRemoved(inner);
    const double maxWidth = std::max(1.0, area.width());
    // Wrap every paragraph: at the last blank of a line when it has one, else
    // between any two characters (Japanese text has no blanks).
    for (const QString& paragraph : op.text.split(u'\n')) {
        QString line;
        int lastBlank = -1;
        for (const QChar c : paragraph) {
            line.append(c);
            if (c == u' ')
                lastBlank = int(line.size()) - 1;
            if (line.size() > 1 && fm.horizontalAdvance(line) > maxWidth) {
                if (lastBlank > 0) {
                    op.lines.push_back(line.left(lastBlank));
                    line = line.mid(lastBlank + 1);
                } else {
                    op.lines.push_back(line.left(line.size() - 1));
                    line = QString(c);
                }
                lastBlank = int(line.lastIndexOf(u' '));
            }
        }
        op.lines.push_back(line);
    }
    const double lh = fm.lineSpacing();
    const double total = lh * double(op.lines.size());
    const int a = op.align;
    double y = area.top();
    if (a == TA_LEFT_BOTTOM || a == TA_CENTER_BOTTOM || a == TA_RIGHT_BOTTOM)
        y = area.bottom() - total;
    else if (a == TA_LEFT_MIDDLE || a == TA_CENTER_MIDDLE || a == TA_RIGHT_MIDDLE)
        y = area.top() + (area.height() - total) / 2;
    for (const QString& line : op.lines) {
        const double w = fm.horizontalAdvance(line);
        double x = area.left();
        if (a == TA_CENTER_TOP || a == TA_CENTER_BOTTOM || a == TA_CENTER_MIDDLE)
            x = area.left() + (area.width() - w) / 2;
        else if (a == TA_RIGHT_TOP || a == TA_RIGHT_BOTTOM || a == TA_RIGHT_MIDDLE)
            x = area.right() - w;
        // Positions are relative to the box's corner until the box is turned.
        op.linePos.emplace_back(x, y);
        y += lh;
    }
}

void CVSPrinter::DrawTextBox(const QString& text, double left, double top, double width, double height,
    int border, int shade, int fill)
{
    (void)shade;
    if (!(width > 0 && height > 0))
        return;
    PrintOp op;
    op.kind = PrintOp::TextBox;
    op.rect = QRectF(left, top, width, height);
    op.text = text;
    op.font = m_font;
    op.textColor = m_textColor;
    op.align = m_textAlign;
    op.angle = m_textAngle;
    op.border = border != 0;
    op.fill = fill != 0 && m_fillStyle == 0;
    op.penColor = m_penColor;
    op.penStyle = m_penStyle;
    op.fillColor = m_fillColor;
    op.fillStyle = m_fillStyle;
    LayoutText(op, m_inner);
    add(std::move(op));
}

// ---- drawing

void CVSPrinter::DrawRectangle(
    double left, double top, double right, double bottom, double cornerWidth, double cornerHeight)
{
    PrintOp op;
    op.kind = PrintOp::Rectangle;
    op.rect = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    op.penColor = m_penColor;
    op.penStyle = m_penStyle;
    op.fillColor = m_fillColor;
    op.fillStyle = m_fillStyle;
    op.corner = QSizeF(cornerWidth, cornerHeight);
    add(std::move(op));
}

void CVSPrinter::DrawPicture(
    const QImage& picture, double left, double top, double width, double height, int placement, double border)
{
    if (picture.isNull() || !(width > 0 && height > 0))
        return;
    PrintOp op;
    op.kind = PrintOp::Picture;
    op.rect = QRectF(left, top, width, height);
    op.image = picture;
    op.placement = placement;
    op.borderValue = border;
    op.penColor = m_penColor;
    add(std::move(op));
}

void CVSPrinter::RenderOp(QPainter& p, const PrintOp& op)
{
    p.save();
    switch (op.kind) {
    case PrintOp::Rectangle: {
        QPen pen(colourOf(op.penColor));
        pen.setWidthF(15);
        pen.setStyle(op.penStyle == 5 ? Qt::NoPen : Qt::SolidLine);
        p.setPen(pen);
        p.setBrush(op.fillStyle == 0 ? QBrush(colourOf(op.fillColor)) : QBrush());
        if (op.corner.width() > 0 && op.corner.height() > 0)
            p.drawRoundedRect(op.rect, op.corner.width() / 2, op.corner.height() / 2);
        else
            p.drawRect(op.rect);
        break;
    }
    case PrintOp::Picture: {
        if (op.placement == PA_TILE) {
            const QSizeF tile(op.image.width() * 15.0, op.image.height() * 15.0);
            p.setClipRect(op.rect);
            for (double y = op.rect.top(); y < op.rect.bottom(); y += tile.height())
                for (double x = op.rect.left(); x < op.rect.right(); x += tile.width())
                    p.drawImage(QRectF(QPointF(x, y), tile), op.image);
        } else {
            p.drawImage(op.rect, op.image);
        }
        if (op.borderValue > 0) {
            QPen pen(colourOf(op.penColor));
            pen.setWidthF(10);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(op.rect);
        }
        break;
    }
    case PrintOp::Text:
    case PrintOp::TextBox: {
        p.translate(op.rect.topLeft());
        if (op.angle)
            p.rotate(-op.angle / 10.0);
        const QRectF box(QPointF(0, 0), op.rect.size());
        if (op.kind == PrintOp::TextBox) {
            if (op.fill)
                p.fillRect(box, colourOf(op.fillColor));
            if (op.border && op.penStyle != 5) {
                QPen pen(colourOf(op.penColor));
                pen.setWidthF(15);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(box);
            }
            p.setClipRect(box);
        }
        const QFont font = PrintQFont(op.font);
        p.setFont(font);
        p.setPen(colourOf(op.textColor));
        const QFontMetricsF fm(font);
        for (size_t i = 0; i < op.lines.size(); ++i) {
            QPointF at = op.kind == PrintOp::Text ? QPointF(0, 0) : op.linePos[i];
            p.drawText(at + QPointF(0, fm.ascent()), op.lines[i]);
        }
        break;
    }
    }
    p.restore();
}

// ---- preview

void CVSPrinter::SetZoom(int percent)
{
    percent = std::clamp(percent, 10, 800);
    m_zoomMode = 0;
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    // Marks are pixels of the old scale.
    m_marks.clear();
    clampScroll();
    update();
    if (OnZoomChange)
        OnZoomChange(percent);
}

void CVSPrinter::SetZoomMode(int mode)
{
    m_zoomMode = mode;
    m_marks.clear();
    clampScroll();
    update();
}

double CVSPrinter::previewScale() const
{
    const QRectF paper = paperRectTwips();
    if (paper.isEmpty())
        return 1.0 / 15;
    const double pad = 8;
    const double fitWidth = (width() - 2 * pad) / paper.width();
    const double fitPage = std::min(fitWidth, (height() - 2 * pad) / paper.height());
    switch (m_zoomMode) {
    case 3:
        return std::max(fitPage, 0.0001);
    case 4:
        return std::max(fitWidth, 0.0001);
    default:
        // 100 % is the page at the screen's own size (15 twips a pixel at 96 dpi).
        return m_zoom / 100.0 / 15.0;
    }
}

QPointF CVSPrinter::previewOrigin() const
{
    const QRectF paper = paperRectTwips();
    const double s = previewScale();
    const double x = std::max(8.0, (width() - paper.width() * s) / 2);
    const double y = m_zoomMode == 3 ? std::max(8.0, (height() - paper.height() * s) / 2) : 8.0;
    return QPointF(x, y) - m_scroll;
}

QPointF CVSPrinter::PixelToTwips(const QPointF& pixel) const
{
    const double s = previewScale();
    return (pixel - previewOrigin()) / s - printableOffset();
}

QPointF CVSPrinter::TwipsToPixel(const QPointF& twips) const
{
    return previewOrigin() + (twips + printableOffset()) * previewScale();
}

QImage CVSPrinter::RenderPage(int page, int widthPixels) const
{
    const QRectF paper = paperRectTwips();
    const double s = widthPixels / paper.width();
    QImage image(widthPixels, std::max(1, int(std::lround(paper.height() * s))), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.scale(s, s);
    p.translate(printableOffset());
    for (const PrintOp& op : PageOps(page))
        RenderOp(p, op);
    return image;
}

double CVSPrinter::PreviewTwipsPerPixelX() const
{
    return 1.0 / previewScale();
}

double CVSPrinter::PreviewTwipsPerPixelY() const
{
    return 1.0 / previewScale();
}

void CVSPrinter::RefreshPreview()
{
    m_marks.clear();
    update();
}

void CVSPrinter::InvertPreviewRect(const QRect& pixels)
{
    m_marks.push_back({pixels.normalized(), QSize()});
}

void CVSPrinter::DrawPreviewDragFrame(const QRect& pixels, const QSize& thickness)
{
    // A frame without thickness shows nothing.
    if (thickness.width() <= 0 && thickness.height() <= 0)
        return;
    m_marks.push_back({pixels.normalized(), thickness});
}

void CVSPrinter::EndPreviewDraw()
{
    update();
}

void CVSPrinter::paintMarks(QPainter& p) const
{
    if (m_marks.empty())
        return;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    const QPoint o = TwipsToPixel(QPointF(0, 0)).toPoint();
    for (const PreviewMark& m : m_marks) {
        const QRect r = m.rect.translated(o);
        if (m.frame.width() <= 0 && m.frame.height() <= 0) {
            p.fillRect(r, Qt::white);
            continue;
        }
        const QBrush halftone(Qt::white, Qt::Dense4Pattern);
        const int tx = std::min(std::max(0, m.frame.width()), r.width() / 2);
        const int ty = std::min(std::max(0, m.frame.height()), r.height() / 2);
        // Top and bottom bands, then the sides between them: no pixel twice.
        p.fillRect(QRect(r.left(), r.top(), r.width(), ty), halftone);
        p.fillRect(QRect(r.left(), r.bottom() - ty + 1, r.width(), ty), halftone);
        p.fillRect(QRect(r.left(), r.top() + ty, tx, r.height() - 2 * ty), halftone);
        p.fillRect(QRect(r.right() - tx + 1, r.top() + ty, tx, r.height() - 2 * ty), halftone);
    }
    p.restore();
}

QImage CVSPrinter::RenderPreview() const
{
    QImage image = renderedPage().copy();
    QPainter p(&image);
    paintMarks(p);
    return image;
}

const QImage& CVSPrinter::renderedPage() const
{
    const QRectF paper = paperRectTwips();
    const QPointF off = printableOffset();
    const QString key = QStringLiteral("%1x%2 %3/%4 %5,%6 %7x%8 %9,%10 v%11")
                            .arg(width())
                            .arg(height())
                            .arg(m_zoom)
                            .arg(m_zoomMode)
                            .arg(m_scroll.x())
                            .arg(m_scroll.y())
                            .arg(paper.width())
                            .arg(paper.height())
                            .arg(off.x())
                            .arg(off.y())
                            .arg(m_contentVersion);
    if (key == m_renderedKey && !m_rendered.isNull())
        return m_rendered;
    m_renderedKey = key;
    QImage image(size(), QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0x80, 0x80, 0x80));
    const double s = previewScale();
    const QPointF o = previewOrigin();
    const QRectF sheet(o, paper.size() * s);
    p.fillRect(sheet.translated(3, 3), QColor(0x40, 0x40, 0x40));
    p.fillRect(sheet, Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setClipRect(sheet);
    p.translate(o);
    p.scale(s, s);
    p.translate(printableOffset());
    for (const PrintOp& op : PageOps(m_previewPage))
        RenderOp(p, op);
    p.end();
    m_rendered = std::move(image);
    return m_rendered;
}

void CVSPrinter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, renderedPage());
    paintMarks(p);
}

void CVSPrinter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_zoomMode != 0)
        m_marks.clear();
    clampScroll();
    update();
}

void CVSPrinter::clampScroll()
{
    const QSizeF page = paperRectTwips().size() * previewScale();
    const double maxX = std::max(0.0, page.width() + 16 - width());
    const double maxY = std::max(0.0, page.height() + 16 - height());
    m_scroll = QPointF(std::clamp(m_scroll.x(), 0.0, maxX), std::clamp(m_scroll.y(), 0.0, maxY));
}

void CVSPrinter::wheelEvent(QWheelEvent* e)
{
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0)
        return;
    if ((e->modifiers() & Qt::ControlModifier) && m_previewMouse != 0) {
        // Whole page and page width zoom on from the scale they show.
        const int from = m_zoomMode == 0 ? m_zoom : int(std::lround(previewScale() * 15 * 100));
        SetZoom(int(std::lround(from * std::pow(1.1, steps))));
        e->accept();
        return;
    }
    const QPointF was = m_scroll;
    if (e->modifiers() & Qt::ShiftModifier)
        m_scroll.rx() -= steps * 60;
    else
        m_scroll.ry() -= steps * 60;
    clampScroll();
    if (m_scroll != was) {
        m_marks.clear();
        update();
    }
    e->accept();
}

namespace {
int buttonCode(Qt::MouseButton b)
{
    return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0;
}
} // namespace

void CVSPrinter::mousePressEvent(QMouseEvent* e)
{
    if (OnMouseDown)
        OnMouseDown(buttonCode(e->button()), e->modifiers(), PixelToTwips(e->position()));
}

void CVSPrinter::mouseMoveEvent(QMouseEvent* e)
{
    // A move reports every button held, as flags.
    const int held = (e->buttons() & Qt::LeftButton ? 1 : 0) | (e->buttons() & Qt::RightButton ? 2 : 0)
        | (e->buttons() & Qt::MiddleButton ? 4 : 0);
    if (OnMouseMove)
        OnMouseMove(held, e->modifiers(), PixelToTwips(e->position()));
}

void CVSPrinter::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnMouseUp)
        OnMouseUp(buttonCode(e->button()), e->modifiers(), PixelToTwips(e->position()));
}

void CVSPrinter::mouseDoubleClickEvent(QMouseEvent*)
{
    if (OnDblClick)
        OnDblClick();
}
