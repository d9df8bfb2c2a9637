/*
 * Paints a push button in fixed steps: background, border, picture, text and focus frame, with the
 * look taken from the hover, pressed and focus state. The mouse, focus and window handlers change
 * the hover state through setHover, which repaints only on a real change. DrawBorder may shrink
 * the rectangle that the following steps draw in, so it has to run before them. A click goes to
 * onClicked, which shows the menu if one is set and otherwise opens the address.
 */
#include "shell/controls/imagebutton.h"

#include "platform/text/cp932.h"

#include <QApplication>
#include <QBitmap>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QUrl>
#include <qdrawutil.h>

namespace {

// The picture with the key colour's pixels left out, or a null pixmap when no
// mask can be made.
QPixmap masked(const QImage& image, QRgb key, bool* maskFailed)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    // The comparison covers all 32 bits and Format_RGB32 pixels carry alpha 255, so the key gets
    // the same alpha. A key of 0x00FF00FF becomes 0xFFFF00FF; without that it would match no
    // pixel.
    const QImage mask = image.createMaskFromColor(key | 0xFF000000u, Qt::MaskInColor);
    if (pixmap.isNull() || mask.isNull()) {
        *maskFailed = true;
        return QPixmap();
    }
    pixmap.setMask(QBitmap::fromImage(mask));
    return pixmap;
}

} // namespace

CImageButton::CImageButton(QWidget* parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
    m_colors[BTNST_COLOR_BK_IN] = m_colors[BTNST_COLOR_BK_OUT] = m_colors[BTNST_COLOR_BK_FOCUS]
        = palette().color(QPalette::Button);
    m_colors[BTNST_COLOR_FG_IN] = m_colors[BTNST_COLOR_FG_OUT] = m_colors[BTNST_COLOR_FG_FOCUS]
        = palette().color(QPalette::ButtonText);
    connect(this, &QPushButton::clicked, this, &CImageButton::onClicked);
}

int CImageButton::SetBitmapIds(int inId, QRgb inKey, int outId, QRgb outKey)
{
    // Both files are read before SetBitmaps runs, so a return of 1 from this method's own checks
    // leaves the present pictures in place.
    const QImage in(QStringLiteral(":/bitmaps/%1.bmp").arg(inId));
    if (in.isNull())
        return 1;
    QImage out;
    if (outId) {
        out = QImage(QStringLiteral(":/bitmaps/%1.bmp").arg(outId));
        if (out.isNull())
            return 1;
    }
    return SetBitmaps(in, inKey, out, outKey);
}

int CImageButton::SetBitmaps(const QImage& in, QRgb inKey, const QImage& out, QRgb outKey)
{
    m_in = m_out = QPixmap();
    if (in.isNull())
        return 1;
    bool maskFailed = false;
    m_in = masked(in.convertToFormat(QImage::Format_RGB32), inKey, &maskFailed);
    if (!out.isNull())
        m_out = masked(out.convertToFormat(QImage::Format_RGB32), outKey, &maskFailed);
    // One failed mask drops both pictures, so the button does not keep half of a pair.
    if (maskFailed) {
        m_in = m_out = QPixmap();
        return 2;
    }
    update();
    return 0;
}

void CImageButton::SetDrawBorder(bool border, bool repaint)
{
    m_border = border;
    if (repaint)
        update();
}

void CImageButton::SetFlat(bool flat, bool repaint)
{
    m_flat = flat;
    if (repaint)
        update();
}

void CImageButton::SetTooltipText(const QString& text, bool activate)
{
    // The text is not stored: a call with activate false clears the tip, and showing it again
    // takes a new call with the text.
    setToolTip(activate ? text : QString());
}

void CImageButton::SetDrawTransparent(bool repaint)
{
    m_transparent = true;
    // Without the cached copy the next DrawBackground renders the parent anew.
    m_background = QImage();
    if (repaint)
        update();
}

int CImageButton::CaptureBackground(const QImage* parentBackground)
{
    if (!m_transparent || !parentBackground || parentBackground->isNull())
        return 5;
    // geometry() is in the parent's coordinates, so the image must start at the parent's top-left
    // corner. A button of 80 x 24 at (40, 10) takes the pixels from (40, 10) to (119, 33).
    m_background = parentBackground->copy(geometry());
    update();
    return 0;
}

void CImageButton::SetCheckMode(bool on)
{
    setCheckable(on);
}

void CImageButton::SetColor(ColorIndex index, const QColor& colour, bool repaint)
{
    if (index < 0 || index >= BTNST_MAX_COLORS)
        return;
    m_colors[index] = colour;
    if (repaint)
        update();
}

void CImageButton::SetMenu(QMenu* menu)
{
    // The button does not take ownership. The QPointer turns null when the menu is deleted
    // elsewhere, and clicks then go on to the address.
    m_menu = menu;
}

// The limit counts CP932 bytes, not characters: 130 double-byte characters (260) fit, 131 do not.
// An address that is too long also clears the former one.
void CImageButton::SetURL(const QString& url)
{
    // The address is kept only when it fits the program's path limit.
    m_url = cp932::byteLength(url) <= 260 ? url : QString();
}

bool CImageButton::isPressedLook() const
{
    // isDown() is already false when clicked is emitted, so m_menuOpen is what keeps the button
    // sunken while its menu is up.
    return isDown() || (isCheckable() && isChecked()) || m_menuOpen;
}

void CImageButton::setHover(bool on)
{
    if (m_hover == on)
        return;
    m_hover = on;
    update();
}

void CImageButton::enterEvent(QEnterEvent* event)
{
    if (m_alwaysTrack || QApplication::applicationState() == Qt::ApplicationActive || !qApp->activeWindow())
        setHover(true);
    QPushButton::enterEvent(event);
}

void CImageButton::leaveEvent(QEvent* event)
{
    setHover(false);
    QPushButton::leaveEvent(event);
}

void CImageButton::focusOutEvent(QFocusEvent* event)
{
    setHover(false);
    QPushButton::focusOutEvent(event);
}

void CImageButton::changeEvent(QEvent* event)
{
    // Both events arrive after the change, so isEnabled() and isActiveWindow() already give the
    // new state here.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        setHover(false);
        // The focus must not stay on a button that no longer takes input.
        if (hasFocus())
            focusNextChild();
    } else if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        setHover(false);
    }
    QPushButton::changeEvent(event);
}

void CImageButton::onClicked()
{
    if (m_menu) {
        m_menuOpen = true;
        // repaint() draws the sunken look at once, before exec() blocks in the menu's own event
        // loop.
        repaint();
        QAction* chosen = m_menu->exec(mapToGlobal(rect().bottomLeft()));
        m_menuOpen = false;
        update();
        // exec() returns null when the menu is closed without a choice, and no command is sent
        // then.
        if (chosen) {
            const int command = chosen->data().toInt();
            // Queued, so the receivers run from the event loop after this click has been handled.
            // With the button as context object, the call is dropped if the button is deleted
            // first.
            QMetaObject::invokeMethod(
                this, [this, command] { emit menuCommand(command); }, Qt::QueuedConnection);
        }
        return;
    }
    if (!m_url.isEmpty())
        QDesktopServices::openUrl(QUrl::fromUserInput(m_url));
}

void CImageButton::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    QRect r = rect();
    DrawBackground(dc, r);
    DrawBorder(dc, r);
    DrawBitmap(dc, r);
    DrawText(dc, r);
    if (hasFocus() && !m_flat) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = r.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &dc, this);
    }
}

void CImageButton::DrawBackground(QPainter& dc, const QRect& rect)
{
    if (m_transparent) {
        if (m_background.isNull() && parentWidget()) {
            // First use: the parent's own painting under the button, without its
            // children (this button among them).
            QImage bg(size(), QImage::Format_RGB32);
            // A new QImage has undefined pixels, so it is filled before the parent paints over it.
            bg.fill(palette().color(QPalette::Window));
            parentWidget()->render(&bg, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
            // The copy is used for all later paints until CaptureBackground replaces it or
            // SetDrawTransparent drops it.
            m_background = bg;
        }
        dc.drawImage(rect.topLeft(), m_background);
        return;
    }
    QColor colour = m_colors[BTNST_COLOR_BK_OUT];
    if (m_hover || isPressedLook())
        colour = m_colors[BTNST_COLOR_BK_IN];
    else if (hasFocus())
        colour = m_colors[BTNST_COLOR_BK_FOCUS];
    dc.fillRect(rect, colour);
}

void CImageButton::DrawBorder(QPainter& dc, QRect& r)
{
    const QPalette& pal = palette();
    const bool pressed = isPressedLook();
    if (!m_flat) {
        // This black frame takes one pixel on each side, and r is the caller's rectangle: a button
        // of 100 x 30 leaves 98 x 28 for the inner frame, the picture and the text. Flat buttons
        // leave r as it is.
        if (hasFocus() || isDefault()) {
            dc.setPen(Qt::black);
            dc.setBrush(Qt::NoBrush);
            dc.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        if (pressed) {
            dc.setPen(pal.color(QPalette::Dark));
            dc.setBrush(Qt::NoBrush);
            dc.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            qDrawWinButton(&dc, r, pal, false, nullptr);
        }
        return;
    }
    if (!m_border || !(m_hover || pressed))
        return;
    // Flat: a thin raised frame while hovered, sunken while pressed.
    qDrawShadeRect(&dc, r, pal, pressed, 1, 0, nullptr);
}

void CImageButton::DrawBitmap(QPainter& dc, const QRect& rect)
{
    // The conditional operator binds more weakly than ||, so m_in is taken when the button is
    // hovered, looks pressed or has no second picture.
    QPixmap pixmap = (m_hover || isPressedLook()) || m_out.isNull() ? m_in : m_out;
    if (pixmap.isNull())
        return;
    if (!isEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        pixmap = style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    }
    QPoint at;
    if (text().isEmpty())
        at = QPoint(rect.left() + (rect.width() - pixmap.width()) / 2,
            rect.top() + (rect.height() - pixmap.height()) / 2);
    else
        at = QPoint(rect.left() + 3, rect.top() + (rect.height() - pixmap.height()) / 2);
    // DrawText makes the same shift under the same test. The two must agree, or picture and text
    // would move apart during a press. Checkable buttons do not shift.
    if (isDown() && !isCheckable())
        at += QPoint(1, 1);
    dc.drawPixmap(at, pixmap);
}

void CImageButton::DrawText(QPainter& dc, const QRect& rect)
{
    if (text().isEmpty())
        return;
    QRect area = rect;
    // Measures m_out even while DrawBitmap shows m_in, so the text stays in place when hovering
    // swaps pictures of different widths. With a picture 16 wide and rect.left() 0, the text
    // starts at 3 + 16 + 3 = 22.
    const QPixmap& pixmap = m_out.isNull() ? m_in : m_out;
    if (!pixmap.isNull())
        area.setLeft(rect.left() + 3 + pixmap.width() + 3);
    if (isDown() && !isCheckable())
        area.translate(1, 1);
    // Same order of precedence as in DrawBackground, hover or pressed before focus, so that text
    // and background colours stay a pair. A disabled button takes the palette's colour instead of
    // all three.
    QColor colour = m_colors[BTNST_COLOR_FG_OUT];
    if (m_hover || isPressedLook())
        colour = m_colors[BTNST_COLOR_FG_IN];
    else if (hasFocus())
        colour = m_colors[BTNST_COLOR_FG_FOCUS];
    dc.setPen(isEnabled() ? colour : palette().color(QPalette::Disabled, QPalette::ButtonText));
    dc.drawText(area, Qt::AlignVCenter | (pixmap.isNull() ? Qt::AlignHCenter : Qt::AlignLeft), text());
}
