// Drawing the parts of a page into a printing control for the screen, the sample
// page, the header and footer, and the sample and missing pictures.
#include "platform/imaging/annotationdraw.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "print/control/vsprinter.h"
#include "print/engine/printengine.h"
#include "print/engine/printkind.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/annotationline.h"
#include "store/records/records.h"
#include "store/records/siderows.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The page area the screen bitmaps are sized for: about that of an A4 sheet.
constexpr double kReferencePageArea = 200513880.0;
// The upper bound of the size-fitting loops, in points.
constexpr int kMaxFitSize = 2000;

// Renders the picture over the whole of a new bitmap, so any change of proportion comes from the
// size the caller passes. The white fill is needed because a new QImage holds undefined pixels.
QImage PaintedPicture(CLead& image, QSize size)
{
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    QPainter p(&bitmap);
    image.PaintTo(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return bitmap;
}

} // namespace

// Draws a landscape scene entirely in fractions of the picture size, so one set of shapes serves
// both orientations. Later shapes cover earlier ones: the hills go over the sky, the ground over
// the hills, and the annotations over all of it.
QImage SamplePicture(bool portrait, bool annotated)
{
    const QSize size = portrait ? QSize(128, 171) : QSize(171, 128);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x4a, 0x90, 0xd9));
    sky.setColorAt(1, QColor(0xcf, 0xe8, 0xf7));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd7, 0x4a));
    p.drawEllipse(
        QPointF(size.width() * 0.75, size.height() * 0.22), size.width() * 0.09, size.width() * 0.09);
    p.setBrush(QColor(0x6b, 0x8e, 0x5a));
    QPolygonF hills;
    hills << QPointF(0, size.height() * 0.7) << QPointF(size.width() * 0.3, size.height() * 0.45)
          << QPointF(size.width() * 0.55, size.height() * 0.62)
          << QPointF(size.width() * 0.8, size.height() * 0.4) << QPointF(size.width(), size.height() * 0.58)
          << QPointF(size.width(), size.height()) << QPointF(0, size.height());
    p.drawPolygon(hills);
    p.setBrush(QColor(0x3f, 0x6b, 0x3a));
    p.drawRect(QRectF(0, size.height() * 0.85, size.width(), size.height() * 0.15));
    if (annotated) {
        // What annotations drawn into a picture look like: a marker and a memo.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xe0, 0x20, 0x20), 3));
        p.drawEllipse(
            QRectF(size.width() * 0.1, size.height() * 0.1, size.width() * 0.35, size.height() * 0.3));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xff, 0x99));
        const QRectF memo(
            size.width() * 0.45, size.height() * 0.55, size.width() * 0.45, size.height() * 0.25);
        p.drawRect(memo);
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
        // Puts two lines at one third and two thirds of the memo's height.
        for (int i = 1; i <= 2; ++i)
            p.drawLine(QPointF(memo.left() + 4, memo.top() + memo.height() * i / 3),
                QPointF(memo.right() - 4, memo.top() + memo.height() * i / 3));
    }
    return image;
}

// Replaces the image with a 100 by 100 bitmap holding a framed cross. LoadPartForScreen uses it so
// that a missing item still has a picture with a size, without which DrawPicturePart would draw
// nothing.
void DrawMissingPictureMark(CLead& image)
{
    const quint32 back = image.BackColor();
    image.SetBackColor(0xFFFFFF);
    // The bitmap and the strokes below are given in pixels. The caller's unit is put back at the
    // end, as are the back colour and the persistent flag; the pen and fill settings are not.
    const short unit = image.SizeUnit();
    image.SetSizeUnit(IMG_UNIT_PIXELS);
    (void)image.CreateBitmap(100, 100, 24);
    image.SetBackColor(back);
    const bool persistent = image.Drawing().DrawPersistent();
    image.Drawing().SetDrawPersistent(true);
    image.Drawing().SetPenColor(255);
    image.Drawing().SetPenWidth(5);
    image.Drawing().SetPenStyle(IMG_PEN_SOLID);
    image.Drawing().SetFillColor(0xFFFFFF);
    image.Drawing().SetFillStyle(IMG_FILL_SOLID);
    (void)image.Drawing().DrawRectangle(0, 0, 100, 100);
    (void)image.Drawing().DrawLine(0, 0, 100, 100);
    (void)image.Drawing().DrawLine(100, 0, 0, 100);
    image.Drawing().SetDrawPersistent(persistent);
    image.SetSizeUnit(unit);
}

void CPrintEngine::SetFontOn(CVSPrinter& control, const QString& name, int size, int weight, int italic,
    int underline, int strike, int charset) const
{
    PrintFont f;
    f.name = name;
    f.size = size;
    f.weight = weight;
    f.italic = italic != 0;
    f.underline = underline != 0;
    f.strikethrough = strike != 0;
    f.charset = charset;
    control.SetFont(f);
}

// Draws the item's stored annotations into the image. The scale is the image's size relative to
// its file, so it must belong to the very picture passed in: 0.25 for a screen copy reduced to a
// quarter. Lines that do not parse are skipped.
void CPrintEngine::DrawItemAnnotations(int position, CLead& image, double scale)
{
    if (position < 0 || position >= int(m_workItems.size()))
        return;
    ItemAnnotations annotations;
    annotations.ItemNo = qint32(m_workItems[size_t(position)]);
    if (!g_DesktopManager.m_db.GetAnnotations(annotations))
        return;
    for (const QString& line : annotations.Lines) {
        AnnotationData data;
        if (ParseAnnotationText(line, data))
            DrawAnnotations(&image, data, float(scale));
    }
}

// Loads the screen copy of one picture, at most 400 pixels on either side. It fails only when an
// existing item has no resolvable path; deleted items and unreadable files get the mark and count
// as loaded. The position must be a valid index, as it is not checked here.
bool CPrintEngine::LoadPartForScreen(int position)
{
    PicturePart& part = m_pictures[size_t(position)];
    if (!part.image)
        part.image = std::make_unique<CLeadEx>();
    CLeadEx& image = *part.image;
    if (ItemExists(position)) {
        bool resolved = false;
        const QString path = ItemFilePath(position, &resolved);
        if (!resolved)
            return false;
        image.SetLoadSizeHint(400, 400);
        // A file that no longer decodes shows the missing-picture mark, as a
        // deleted item does.
        if (image.LoadImageGuarded(path, 0, 1, 1, 1) != 0 || !(image.PictureWidth() > 0))
            DrawMissingPictureMark(image);
    } else {
        DrawMissingPictureMark(image);
    }
    const double w = image.PictureWidth(), h = image.PictureHeight();
    const double r = std::min(400.0 / w, 400.0 / h);
    // Pictures are reduced but never enlarged. One loaded at 1600 by 1200 gives r = 0.25, becomes
    // 400 by 300 and has a previewScale of 25.
    if (r < 1) {
        (void)image.ResizePicture(
            float(std::max(1.0, w * r)), float(std::max(1.0, h * r)), IMG_RESIZE_RESAMPLE);
        part.previewScale = int(r * 100);
    } else {
        part.previewScale = 100;
    }
    part.loaded = true;
    return true;
}

// Supplies a picture with more pixels than the screen copy when the view needs them. Null means
// that the screen copy is to be used, and scale is then left as it was. The result belongs to the
// part and is replaced when a larger one is needed, so the pointer must not be kept.
CLeadEx* CPrintEngine::PictureForSize(int position, int longerSide, double* scale)
{
    PicturePart& part = m_pictures[size_t(position)];
    const CLeadEx& held = *part.image;
    // At 100 the screen copy was not reduced, so loading the file again would bring no more
    // detail.
    if (part.previewScale >= 100 || std::max(held.PictureWidth(), held.PictureHeight()) >= float(longerSide))
        return nullptr;
    // A sharp picture that is large enough is reused, even when a smaller size is asked for after
    // zooming out.
    if (part.sharp
        && std::max(part.sharp->PictureWidth(), part.sharp->PictureHeight()) >= float(longerSide)) {
        *scale = part.sharpScale;
        return part.sharp.get();
    }
    if (!ItemExists(position))
        return nullptr;
    bool resolved = false;
    const QString path = ItemFilePath(position, &resolved);
    if (!resolved)
        return nullptr;
    auto sharp = std::make_unique<CLeadEx>();
    sharp->SetLoadSizeHint(longerSide, longerSide);
    if (sharp->LoadImageGuarded(path, 0, 1, 1, 1) != 0 || !(sharp->PictureWidth() > 0))
        return nullptr;
    // The file's own size, against which annotations are scaled: the screen
    // copy's divided by its reduction.
    const double fileLonger = std::max(held.PictureWidth(), held.PictureHeight()) * 100.0 / part.previewScale;
    const double w = sharp->PictureWidth(), h = sharp->PictureHeight();
    // Asked for 1000, a picture loaded at 1600 by 1200 is reduced by 0.625 to 1000 by 750. With a
    // file size of 1600 the annotation scale is then also 0.625.
    const double r = double(longerSide) / std::max(w, h);
    if (r < 1)
        (void)sharp->ResizePicture(
            float(std::max(1.0, w * r)), float(std::max(1.0, h * r)), IMG_RESIZE_RESAMPLE);
    part.sharpScale = std::min(1.0, std::max(sharp->PictureWidth(), sharp->PictureHeight()) / fileLonger);
    part.sharp = std::move(sharp);
    *scale = part.sharpScale;
    return part.sharp.get();
}

void CPrintEngine::DrawPicturePart(CVSPrinter& control, int position, int mode)
{
    const bool border = m_settings.PrintFrame != 0;
    if (mode == DM_SAMPLE) {
        double left = 0, top = 0, cw = 0, ch = 0, pw = 0, ph = 0;
        GetCellRect(control, position, &left, &top, &cw, &ch, &pw, &ph);
        bool turned = false;
        double w = pw, h = ph;
        // The sample is turned when cell and picture lie in different directions. A cell of 3000
        // by 5000 with a picture of 3000 by 2250 gives a turned sample of 3000 by 3990.
        if (m_settings.PrintAutoDirection && Kind().TurnsPictures()
            && ((ch > cw && pw > ph) || (cw > ch && pw < ph))) {
            turned = true;
            w = cw;
            h = cw * 1.33;
        }
        if (w < 0 || h < 0)
            return;
        control.SetPenColor(0);
        control.DrawPicture(
            SamplePicture(turned, m_settings.PrintAnn != 0), left, top, w, h, PA_STRETCH, border ? 1.0 : 0.0);
        if (m_settings.PrintDate)
            DrawShootingDate(control, position, true, turned, left, top, w, h);
        return;
    }
    if (position < 0 || position >= int(m_pictures.size()))
        return;
    PicturePart& part = m_pictures[size_t(position)];
    // The mark for a missing item is shown in layout mode alone; in the other modes its place
    // stays empty.
    if (!ItemExists(position) && mode != DM_LAYOUT)
        return;
    if (part.width < 0 || part.height < 0 || !part.image || !(part.image->PictureWidth() > 0))
        return;
    control.PageSetup().SetPhysicalPage(false);
    // A page that has loaded shows its pictures at the pixels the preview
    // gives them (at least those of a 100 % view, on a screen of any pixel
    // ratio): a small copy stretched over the part reads as a blurred
    // picture, unlike the print. While a page loads the small copy serves.
    double scale = part.previewScale / 100.0;
    CLeadEx* source = part.image.get();
    double shownWidth = 0, shownHeight = 0;
    if (mode != DM_LOADING) {
        // A part 6000 twips wide at 30 twips per pixel still counts as 6000 / 15 = 400 pixels, and
        // as 800 on a screen with a pixel ratio of 2.
        const double pixelsPerTwip = std::max(1.0 / control.View().PreviewTwipsPerPixelX(), 1.0 / 15)
            * std::max(1.0, control.devicePixelRatioF());
        shownWidth = part.width * pixelsPerTwip;
        shownHeight = part.height * pixelsPerTwip;
        // Turned to fit, the picture's longer side may lie along either.
        const int longer = int(std::ceil(std::max(shownWidth, shownHeight)));
        if (CLeadEx* sharp = PictureForSize(position, longer, &scale))
            source = sharp;
    }
    CLeadEx copy;
    // Annotations go in before the turn, because their positions refer to the unturned picture and
    // have to turn with it.
    copy.SetPictureHandle(source->PictureHandle());
    if (m_settings.PrintAnn)
        DrawItemAnnotations(position, copy, scale);
    bool turned = false;
    // RotateToFit also places the part again, so its width and height must be read after this
    // point for the bitmap size and the drawing.
    if (TurningApplies())
        turned = RotateToFit(position, control, copy);
    if (!(part.width > 0 && part.height > 0))
        return;
    // Evens out paper sizes: a page with a quarter of the reference area gets k = 2. A part
    // filling the whole page therefore comes to about 891,000 pixels on any paper.
    const double k = std::sqrt(
        kReferencePageArea / (control.PageSetup().PageWidth() * control.PageSetup().PageHeight()));
    double bw = part.width / 15 * k, bh = part.height / 15 * k;
    if (mode == DM_LOADING) {
        // A tenth of each side is a hundredth of the pixels, which keeps the repeated drawing
        // during loading quick.
        bw *= 0.1;
        bh *= 0.1;
    } else {
        bw = std::max(bw, shownWidth);
        bh = std::max(bh, shownHeight);
    }
    // A copy within a pixel of the size asked is taken as it is: resampled by
    // a fraction of a pixel it would lose its sharpness for nothing.
    if (copy.PictureWidth() < bw + 1) {
        // Both sides are taken together to keep the picture's proportions. A copy with fewer
        // pixels than asked is not enlarged here; the stretch into the part does that.
        bw = copy.PictureWidth();
        bh = copy.PictureHeight();
    }
    const QSize size(std::max(1, int(bw)), std::max(1, int(bh)));
    control.SetPenColor(0);
    control.DrawPicture(PaintedPicture(copy, size), part.left, part.top, part.width, part.height, PA_STRETCH,
        border ? 1.0 : 0.0);
    if (m_settings.PrintDate)
        DrawShootingDate(control, position, false, turned, part.left, part.top, part.width, part.height);
}

// Draws the text box beside a picture. The sample works out its box from the cell, while the other
// modes take box and text from m_comments, which PlaceCommentPart must have filled before.
void CPrintEngine::DrawCommentPart(CVSPrinter& control, int position, int mode)
{
    double left = 0, top = 0, width = 0, height = 0;
    QString text;
    if (mode == DM_SAMPLE) {
        double l = 0, t = 0, cw = 0, ch = 0, pw = 0, ph = 0;
        GetCellRect(control, position, &l, &t, &cw, &ch, &pw, &ph);
        control.PageSetup().SetPhysicalPage(false);
        left = m_dMarginLeft + m_dMarginSpace + pw;
        top = t;
        // The box runs from the picture to the right margin. With a page of 12000, side margins of
        // 500, a space of 300 and a picture of 4000, it starts at 4800 and is 6700 wide, ending at
        // 11500.
        width = control.PageSetup().PageWidth() - m_dMarginLeft - m_dMarginRight - m_dMarginSpace - pw;
        height = ph;
        text = QStringLiteral("コメント");
    } else {
        if (position < 0 || position >= int(m_comments.size()))
            return;
        const CommentPart& part = m_comments[size_t(position)];
        left = part.left;
        top = part.top;
        width = part.width;
        height = part.height;
        text = part.text;
    }
    if (width < 0 || height < 0)
        return;
    SetFontOn(control, m_settings.PrintFontName, m_settings.PrintFontSize, m_settings.PrintFontWeight,
        m_settings.PrintFontItalic, m_settings.PrintFontUnderline, m_settings.PrintFontStrikethru,
        m_settings.PrintFontCharset);
    control.SetTextColor(quint32(m_settings.PrintFontColor));
    control.SetFillStyle(0);
    control.SetFillColor(quint32(m_settings.PrintBackColor));
    control.SetTextMargins(100, 100, 100, 100);
    control.SetTextAngle(0);
    // Keeps an alignment stored out of range within the nine positions.
    control.SetTextAlign(std::clamp(m_settings.PrintTextPos, 0, 8));
    // Leaves a bare line feed where the text has a carriage return and line feed pair.
    text.remove(u'\r');
    // The pen colour stays on the control, so it is set back to 0 after the box and later drawing
    // does not inherit the white.
    if (mode != DM_LAYOUT)
        control.SetPenColor(0xFFFFFF);
    control.DrawTextBox(text, left, top, width, height, 1, 0, 1);
    if (mode != DM_LAYOUT)
        control.SetPenColor(0);
}

// Writes the date into a small box in a lower corner of the picture, with the largest type that
// fits. For a turned picture the text is turned as well, and the box takes its length from the
// height. An item without a readable date gets question marks.
void CPrintEngine::DrawShootingDate(
    CVSPrinter& control, int position, bool sample, bool turned, double x, double y, double w, double h)
{
    if (w < 0 || h < 0)
        return;
    PrintFont font;
    font.name = QStringLiteral("HGPｺﾞｼｯｸE");
    font.weight = 700;
    font.charset = 128;
    control.SetFillStyle(0);
    control.SetTextColor(33023);
    control.SetFillColor(0xFFFFFF);
    control.SetTextMargins(0, 0, 0, 0);
    control.SetTextAlign(0);
    QString text;
    if (sample) {
        text = QStringLiteral("9999-01-01");
    } else {
        ItemData item;
        item.ItemNo
            = position >= 0 && position < int(m_workItems.size()) ? qint32(m_workItems[size_t(position)]) : 0;
        if (item.ItemNo && g_DesktopManager.m_db.GetItem(item) && item.ItemDateTime.GetStatus() == 0) {
            text = QStringLiteral("%1-%2-%3")
                       .arg(item.ItemDateTime.GetYear())
                       .arg(item.ItemDateTime.GetMonth(), 2, 10, QLatin1Char('0'))
                       .arg(item.ItemDateTime.GetDay(), 2, 10, QLatin1Char('0'));
        } else {
            // Written with escaped question marks, which no compiler takes for a trigraph.
            text = QStringLiteral("\?\?\?\?-\?\?-\?\?");
        }
    }
    double bw = 0, bh = 0, left = 0, top = 0;
    if (!turned) {
        // A picture of 4000 by 3000 gets a box of 1000 by 250 at its lower right corner, starting
        // 3000 across and 2750 down.
        bw = w * 0.25;
        bh = h / 12;
        left = x + w - bw;
        top = y + h - bh;
    } else {
        // With the text running along the height, a picture of 3000 by 4000 again gets a box of
        // 1000 by 250. Its starting point lies 250 across and 3000 down.
        bw = h * 0.25;
        bh = w / 12;
        left = x + w / 12;
        top = y + h - bw;
    }
    // Two extra spaces are measured but not written, which leaves some room beside the date.
    const QString measured = text + QStringLiteral("  ");
    int s = 1;
    // Unlike the loops of the calendar page, this one ends with the first size that does not fit;
    // the scaling below brings it back into the box.
    for (; s < kMaxFitSize; ++s) {
        font.size = s;
        control.SetFont(font);
        if (!(control.TextWidth(measured) <= bw && control.TextHeight(measured) <= bh))
            break;
    }
    font.size = s;
    control.SetFont(font);
    const double tw = control.TextWidth(measured), th = control.TextHeight(measured);
    // If size 13 measures 1040 by 240 in a box of 1000 by 250, the smaller ratio is 1000 / 1040
    // and the result is 12.5. Text that measures nothing gives 0 and is not drawn.
    const double size = tw > 0 && th > 0 ? s * std::min(bw / tw, bh / th) : 0;
    if (!(size > 0))
        return;
    font.size = size;
    control.SetFont(font);
    if (turned)
        control.SetTextAngle(2700);
    control.DrawTextBox(text, left, top, bw, bh, 0, 0, 0);
    // The angle stays set on the control, so it is cleared for whatever is drawn next.
    control.SetTextAngle(0);
}

// Position 1 puts one bar before the text and position 2 puts two; any other value leaves the text
// alone. The callbacks receive no control, so the one in use is remembered in
// m_headerFooterControl. They also capture this engine, which must outlive their use.
void CPrintEngine::SetHeaderText(CVSPrinter& control)
{
    const int pos = m_settings.PrintHeaderPosition;
    const QString prefix = pos == 1 ? QStringLiteral("|") : pos == 2 ? QStringLiteral("||") : QString();
    control.SetHeader(prefix + m_settings.PrintHeaderText);
    m_headerFooterControl = &control;
    control.OnHeaderFont = [this] { OnSetHeaderFont(); };
    control.OnFooterFont = [this] { OnSetFooterFont(); };
}

void CPrintEngine::SetFooterText(CVSPrinter& control, int page)
{
    const int pos = m_settings.PrintFooterPosition;
    const QString prefix = pos == 1 ? QStringLiteral("|") : pos == 2 ? QStringLiteral("||") : QString();
    // Numbering starts at PrintStartPage: with a start of 5, page 1 shows 5 and page 3 shows 7.
    control.SetFooter(prefix + QString::number(m_settings.PrintStartPage + page - 1));
    m_headerFooterControl = &control;
    // Both callbacks are set here as well as in SetHeaderText, so a page with a footer alone still
    // gets its font.
    control.OnHeaderFont = [this] { OnSetHeaderFont(); };
    control.OnFooterFont = [this] { OnSetFooterFont(); };
}

// Reads the settings when the control asks, not when the header was set, so a font changed in
// between takes effect.
void CPrintEngine::OnSetHeaderFont()
{
    if (!m_headerFooterControl)
        return;
    const MainFrameSettings& s = m_settings;
    PrintFont f;
    f.name = s.PrintHFontName;
    f.size = s.PrintHFontSize;
    f.italic = s.PrintHFontItalic != 0;
    f.underline = s.PrintHFontUnderline != 0;
    f.strikethrough = s.PrintHFontStrikethru != 0;
    f.weight = s.PrintHFontWeight;
    f.charset = s.PrintHFontCharset;
    m_headerFooterControl->SetHeaderFont(f);
    m_headerFooterControl->SetHeaderColor(quint32(s.PrintHFontColor));
}

// The counterpart of OnSetHeaderFont, using the same remembered control with the footer's own font
// settings.
void CPrintEngine::OnSetFooterFont()
{
    if (!m_headerFooterControl)
        return;
    const MainFrameSettings& s = m_settings;
    PrintFont f;
    f.name = s.PrintFFontName;
    f.size = s.PrintFFontSize;
    f.italic = s.PrintFFontItalic != 0;
    f.underline = s.PrintFFontUnderline != 0;
    f.strikethrough = s.PrintFFontStrikethru != 0;
    f.weight = s.PrintFFontWeight;
    f.charset = s.PrintFFontCharset;
    m_headerFooterControl->SetFooterFont(f);
    m_headerFooterControl->SetFooterColor(quint32(s.PrintFFontColor));
}

// Draws a whole page in layers: what belongs under the parts, the parts in m_drawOrder, then the
// page furniture. Where parts overlap, the later entry covers the earlier one. Parts not yet
// placed are placed on the way.
void CPrintEngine::RedrawPage(CVSPrinter& control, int page, int mode)
{
    const CPrintKind& kind = Kind();
    kind.DrawUnderParts(*this, control);
    int first = 0, last = -1;
    GetPageItemRange(page, &first, &last);
    double cw = 0, ch = 0;
    ComputeCellSize(control, &cw, &ch);
    for (const DrawOrderEntry& e : m_drawOrder) {
        if (e.position < first || e.position > last)
            continue;
        PicturePart& picture = m_pictures[size_t(e.position)];
        double tw = 0, th = 0;
        if (picture.image && picture.image->PictureWidth() > 0) {
            // Placement works in page units, so the size is read in twips. The unit goes back to
            // pixels at once, since loading and drawing compare sizes in pixels. A picture without
            // an image passes 0 by 0.
            picture.image->SetSizeUnit(IMG_UNIT_TWIPS);
            tw = picture.image->PictureWidth();
            th = picture.image->PictureHeight();
            picture.image->SetSizeUnit(IMG_UNIT_PIXELS);
        }
        if (e.kind == 0) {
            if (!picture.placed)
                PlacePicturePart(e.position, cw, ch, tw, th);
            DrawPicturePart(control, e.position, mode);
        } else if (kind.PrintsComments()) {
            if (!m_comments[size_t(e.position)].placed)
                PlaceCommentPart(control, e.position, cw, ch, tw, th);
            DrawCommentPart(control, e.position, mode);
        }
    }
    kind.DrawPageFurniture(*this, control, page);
}

// Loads the page's pictures one at a time and draws the page anew after each, so it fills up while
// the user waits. With three pictures the passes show one, two, and then the finished page. A page
// without items starts no document.
void CPrintEngine::DrawPagesProgressive(CVSPrinter& control, int page, int mode)
{
    int first = 0, last = -1;
    GetPageItemRange(page, &first, &last);
    const CPrintKind& kind = Kind();
    for (int pos = first; pos <= last; ++pos) {
        // Asked before each load, so cancelling leaves the pages drawn so far on the control.
        if (CheckCancel && CheckCancel())
            return;
        if (!m_pictures[size_t(pos)].loaded && !LoadPartForScreen(pos)) {
            ShowMessage(QStringLiteral("異常な処理が行われました。正常に表示することができませんでした。"));
            return;
        }
        double cw = 0, ch = 0;
        ComputeCellSize(control, &cw, &ch);
        PicturePart& picture = m_pictures[size_t(pos)];
        picture.image->SetSizeUnit(IMG_UNIT_TWIPS);
        const double tw = picture.image->PictureWidth(), th = picture.image->PictureHeight();
        picture.image->SetSizeUnit(IMG_UNIT_PIXELS);
        if (!picture.placed)
            PlacePicturePart(pos, cw, ch, tw, th);
        if (kind.PrintsComments() && !m_comments[size_t(pos)].placed)
            PlaceCommentPart(control, pos, cw, ch, tw, th);
        (void)control.StartDoc();
        // Passes before the last show coarse pictures without comments or page furniture;
        // RedrawPage adds these in the last pass.
        if (pos < last) {
            kind.DrawUnderParts(*this, control);
            for (int i = first; i <= pos; ++i)
                DrawPicturePart(control, i, DM_LOADING);
        } else {
            RedrawPage(control, page, mode);
        }
        (void)control.EndDoc();
    }
}

void CPrintEngine::DrawSamplePage(CVSPrinter& control)
{
    const MainFrameSettings& s = m_settings;
    // The margins are applied before the document is started, so that the sample is drawn with
    // them.
    ApplyPrintMargins(control.PageSetup(), s);
    (void)control.StartDoc();
    Kind().DrawSample(*this, control);
    (void)control.EndDoc();
}
