// Editing the parts of the page shown with the mouse: selecting, moving and
// resizing within the margins, the comment editor, and the drawing order.
#include "platform/imaging/leadex.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/dialogs/dlgprintcomment.h"
#include "print/engine/printkind.h"
#include "print/manuallayout/dlgmanuallayout.h"

#include <QAbstractButton>
#include <algorithm>
#include <cmath>

namespace {

// The page area the marks are scaled for: an A4 sheet (11907 x 16840 twips).
constexpr double kReferencePageArea = 200513880.0;
// The smallest side a part is resized to, in twips.
constexpr int kMinPartSide = 1000;
// The same values as Qt::LeftButton and Qt::RightButton. The mouse move compares the held buttons
// for equality, so a drag goes on only while the left button is held alone.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;

// 2.4 gives 2 and 2.5 gives 3. Below zero the fraction is never 0.5 or more, so the value is just
// cut towards zero: -2.7 gives -2.
int RoundHalfUp(double q)
{
    const double t = std::trunc(q);
    return int(t) + (q - t >= 0.5 ? 1 : 0);
}

} // namespace

// Parts, handles and the drag rectangle are kept in twips and converted only when drawn, so they
// need no update when the preview's scale changes.
int CDlgManualLayout::TwipsToPixelX(double v) const
{
    return RoundHalfUp(v / m_control->View().PreviewTwipsPerPixelX());
}

int CDlgManualLayout::TwipsToPixelY(double v) const
{
    return RoundHalfUp(v / m_control->View().PreviewTwipsPerPixelY());
}

// The square root turns the ratio of areas into a ratio of lengths: A4 gives 1, a sheet of twice
// the area about 1.41. Marks scaled by it keep their proportion to the sheet.
double CDlgManualLayout::PageScale() const
{
    m_control->PageSetup().SetPhysicalPage(false);
    return std::sqrt(
        m_control->PageSetup().PageWidth() * m_control->PageSetup().PageHeight() / kReferencePageArea);
}

// 72 twips, a twentieth of an inch, on an A4 sheet. At 15 twips per pixel that is 4.8, cut to 4
// pixels.
QSize CDlgManualLayout::FrameThickness() const
{
    const double s = PageScale();
    return QSize(int(72 / m_control->View().PreviewTwipsPerPixelX() * s),
        int(72 / m_control->View().PreviewTwipsPerPixelY() * s));
}

// Converts both edges and takes the size as their difference, so the far edge lands on its own
// pixel. At 4 twips per pixel, left 10 and width 10 give the edges 3 and 5; rounding the width by
// itself would end at 6.
QRect CDlgManualLayout::ToPixels(const QRect& twips) const
{
    const QPoint a(TwipsToPixelX(twips.left()), TwipsToPixelY(twips.top()));
    // The rectangle's right and bottom are the far edges (left + width).
    const QPoint b(TwipsToPixelX(twips.left() + twips.width()), TwipsToPixelY(twips.top() + twips.height()));
    return QRect(a, QSize(b.x() - a.x(), b.y() - a.y()));
}

// The refresh wipes the previous frame and the handles, so one frame at a time is visible. The
// thickness comes from m_szFrame, which the mouse move sets just before calling.
void CDlgManualLayout::DrawFrame(const QRect& twips)
{
    m_control->View().RefreshPreview();
    m_rcFrame = ToPixels(twips);
    m_control->View().DrawPreviewDragFrame(m_rcFrame, m_szFrame);
    m_control->View().EndPreviewDraw();
}

// Kind 0 is a picture, any other kind a comment. On a position out of range it returns false and
// leaves the outputs untouched, so callers set them to 0 beforehand.
bool CDlgManualLayout::PartRect(int position, int kind, double* l, double* t, double* w, double* h) const
{
    const CPrintEngine& e = m_print.Engine();
    if (position < 0)
        return false;
    if (kind == 0) {
        if (position >= int(e.m_pictures.size()))
            return false;
        const PicturePart& p = e.m_pictures[size_t(position)];
        *l = p.left, *t = p.top, *w = p.width, *h = p.height;
    } else {
        if (position >= int(e.m_comments.size()))
            return false;
        const CommentPart& p = e.m_comments[size_t(position)];
        *l = p.left, *t = p.top, *w = p.width, *h = p.height;
    }
    return true;
}

// Turning the page keeps m_nSelPos, so the selection may belong to a page not shown. Both ends of
// the range count, and the starting values 0 and -1 form an empty range.
bool CDlgManualLayout::SelectionOnPage() const
{
    if (m_nSelPos < 0)
        return false;
    int first = 0, last = -1;
    m_print.Engine().GetPageItemRange(m_nPage, &first, &last);
    return m_nSelPos >= first && m_nSelPos <= last;
}

// The selected part's handles are tested first, because half of each reaches beyond the part's
// edge and may lie over a neighbour. Without a hit the outputs are not written.
bool CDlgManualLayout::HitTestPart(double x, double y, int* position, int* kind) const
{
    if (SelectionOnPage()) {
        for (const QRect& r : m_rcHandles) {
            if (x >= r.left() && x <= r.left() + r.width() && y >= r.top() && y <= r.top() + r.height()) {
                *position = m_nSelPos;
                *kind = m_nSelKind;
                return true;
            }
        }
    }
    const CPrintEngine& e = m_print.Engine();
    int first = 0, last = -1;
    e.GetPageItemRange(m_nPage, &first, &last);
    const bool album = e.Kind().PrintsComments();
    // Walks the drawing order backwards: what is drawn last lies on top, so where two parts
    // overlap the visible one is hit.
    for (auto it = e.m_drawOrder.rbegin(); it != e.m_drawOrder.rend(); ++it) {
        if (it->position < first || it->position > last)
            continue;
        if (it->kind == 1 && !album)
            continue;
        double l = 0, t = 0, w = 0, h = 0;
        if (!PartRect(it->position, it->kind, &l, &t, &w, &h))
            continue;
        if (l <= x && x <= l + w && t <= y && y <= t + h) {
            *position = it->position;
            *kind = it->kind;
            return true;
        }
    }
    return false;
}

// Computes the four handles from the part's present rectangle and inverts them over a fresh
// preview. It has to run again after the part moves, since the hit tests use the stored
// rectangles. Without a valid part only the refresh remains, which clears the old marks.
void CDlgManualLayout::DrawSelectionHandles(int position)
{
    double l = 0, t = 0, w = 0, h = 0;
    m_control->View().RefreshPreview();
    if (!PartRect(position, m_nSelKind, &l, &t, &w, &h)) {
        m_control->View().EndPreviewDraw();
        return;
    }
    const int L = int(l), T = int(t), R = L + int(w), B = T + int(h);
    const double s = PageScale();
    const int a = int(240 * s), b = int(480 * s);
    // The order is a contract with the mouse move: handles 0 and 1 are on the left edge, 0 and 2
    // on the top edge.
    const QPoint corners[4] = {{L, T}, {L, B}, {R, T}, {R, B}};
    for (int i = 0; i < 4; ++i) {
        // Centred on the corner, as b is twice a. At scale 1 the corner (1000, 2000) gets a handle
        // from 760 to 1240 across and from 1760 to 2240 down.
        m_rcHandles[size_t(i)] = QRect(corners[i].x() - a, corners[i].y() - a, b, b);
        // Handles of a part of another page are remembered but not shown.
        if (SelectionOnPage())
            m_control->View().InvertPreviewRect(ToPixels(m_rcHandles[size_t(i)]));
    }
    m_control->View().EndPreviewDraw();
}

// Starts a drag: state 3 on a handle, state 1 on a part; a press on empty paper drops the
// selection. The page-turning clicks need Shift alone, with no second modifier.
void CDlgManualLayout::OnPreviewMouseDown(int button, Qt::KeyboardModifiers mods, QPointF twips)
{
    if (!LayoutEditing()) {
        // The preview and the calendar page turn with Shift and a click.
        if (mods == Qt::ShiftModifier && button == kLeftButton)
            StepPage(-1);
        else if (mods == Qt::ShiftModifier && button == kRightButton)
            StepPage(+1);
        return;
    }
    if (button != kLeftButton)
        return;
    // The press point stays fixed for the whole drag: moves measure their offset from it, the
    // release compares with it, and a double click uses it as its position.
    m_ptPress = m_ptLast = twips;
    bool onHandle = false;
    if (SelectionOnPage()) {
        // Handles are searched here as well because HitTestPart reports the part but not which
        // corner was hit, and the resize needs the corner.
        for (int i = 0; i < 4; ++i) {
            const QRect& r = m_rcHandles[size_t(i)];
            if (twips.x() >= r.left() && twips.x() <= r.left() + r.width() && twips.y() >= r.top()
                && twips.y() <= r.top() + r.height()) {
                m_nHandle = i;
                m_nDragState = 3;
                onHandle = true;
                break;
            }
        }
    }
    if (!onHandle) {
        int pos = -1, kind = 0;
        if (!HitTestPart(twips.x(), twips.y(), &pos, &kind)) {
            m_control->View().RefreshPreview();
            m_control->View().EndPreviewDraw();
            m_nSelPos = -1;
            UpdateButtons(true);
            return;
        }
        m_nSelPos = pos;
        m_nSelKind = kind;
        m_nDragState = 1;
    }
    m_control->setCursor(Qt::SizeAllCursor);
    double l = 0, t = 0, w = 0, h = 0;
    if (PartRect(m_nSelPos, m_nSelKind, &l, &t, &w, &h))
        DrawFrame(QRect(int(l), int(t), int(w), int(h)));
    UpdateButtons(true);
}

// Only previews a drag: the part itself stays unchanged until the mouse is released, and m_rcDrag
// carries the result there.
void CDlgManualLayout::OnPreviewMouseMove(int buttons, Qt::KeyboardModifiers, QPointF twips)
{
    if (!LayoutEditing())
        return;
    if (twips == m_ptLast)
        return;
    m_ptLast = twips;
    const CPrintEngine& e = m_print.Engine();
    m_control->PageSetup().SetPhysicalPage(false);
    const double W = m_control->PageSetup().PageWidth(), H = m_control->PageSetup().PageHeight();
    const double mL = e.m_dMarginLeft, mT = e.m_dMarginTop, mR = e.m_dMarginRight, mB = e.m_dMarginBottom;
    const bool leftAlone = buttons == kLeftButton;
    double x = 0, y = 0, w = 0, h = 0;
    // Still the rectangle from before the drag, so the offset from the press point is applied once
    // and does not add up from event to event.
    const bool selected = PartRect(m_nSelPos, m_nSelKind, &x, &y, &w, &h);
    if ((m_nDragState == 1 || m_nDragState == 2) && leftAlone && selected) {
        m_control->setCursor(Qt::SizeAllCursor);
        // With the part's left at 2000, a press at 2500 and the mouse now at 3100, the new left is
        // 2600.
        double nx = x + (twips.x() - m_ptPress.x());
        double ny = y + (twips.y() - m_ptPress.y());
        // Keeps the whole part inside the margins without changing its size. On a page 11907 wide
        // with a right margin of 1000, a part 3000 wide stops at 7907.
        if (nx < mL)
            nx = mL;
        else if (nx + w > W - mR)
            nx = W - mR - w;
        if (ny < mT)
            ny = mT;
        else if (ny + h > H - mB)
            ny = H - mB - h;
        // A QRect made from two corner points counts both of them, so width() is one more than the
        // distance. The frame below therefore uses right() - left().
        m_rcDrag = QRect(QPoint(int(nx), int(ny)), QPoint(int(nx) + int(w), int(ny) + int(h)));
        m_szFrame = FrameThickness();
        DrawFrame(QRect(m_rcDrag.left(), m_rcDrag.top(), m_rcDrag.right() - m_rcDrag.left(),
            m_rcDrag.bottom() - m_rcDrag.top()));
        // Reached only by an actual move, so a plain click ends in state 1 and leaves the part in
        // place.
        m_nDragState = 2;
        return;
    }
    if ((m_nDragState == 3 || m_nDragState == 4) && leftAlone && selected) {
        m_control->setCursor(Qt::SizeAllCursor);
        int L = int(x), T = int(y), R = int(x) + int(w), B = int(y) + int(h);
        const int px = int(twips.x()), py = int(twips.y());
        // Only the edges that meet at the pressed handle follow the mouse; the opposite corner
        // stays put.
        const bool moveLeft = m_nHandle == 0 || m_nHandle == 1;
        const bool moveTop = m_nHandle == 0 || m_nHandle == 2;
        // The minimum side is checked before the margin. With R at 5000 and the mouse at 4500, L
        // stops at 4000.
        if (moveLeft) {
            L = px;
            if (L > R - kMinPartSide)
                L = R - kMinPartSide;
            else if (L < mL)
                L = int(mL);
        } else {
            R = px;
            if (R < L + kMinPartSide)
                R = L + kMinPartSide;
            else if (R > W - mR)
                R = int(W - mR);
        }
        if (moveTop) {
            T = py;
            if (T > B - kMinPartSide)
                T = B - kMinPartSide;
            else if (T < mT)
                T = int(mT);
        } else {
            B = py;
            if (B < T + kMinPartSide)
                B = T + kMinPartSide;
            else if (B > H - mB)
                B = int(H - mB);
        }
        m_rcDrag = QRect(QPoint(L, T), QPoint(R, B));
        m_szFrame = FrameThickness();
        DrawFrame(QRect(L, T, R - L, B - T));
        m_nDragState = 4;
        return;
    }
    // No drag in progress: the cursor alone changes, to show what can be grabbed.
    int pos = -1, kind = 0;
    if (HitTestPart(twips.x(), twips.y(), &pos, &kind))
        m_control->setCursor(Qt::SizeAllCursor);
    else
        m_control->setCursor(Qt::ArrowCursor);
}

void CDlgManualLayout::OnPreviewMouseUp(int button, Qt::KeyboardModifiers, QPointF twips)
{
    if (!LayoutEditing() || button != kLeftButton)
        return;
    CPrintEngine& e = m_print.Engine();
    const int state = m_nDragState;
    // Writes the dragged rectangle to the part. A drag that returns exactly to its press point
    // counts as no change.
    if ((state == 2 || state == 4) && m_nSelPos >= 0 && twips != m_ptPress) {
        // The dragged rectangle keeps its corners as integers: right and bottom
        // are the far edges.
        const int L = m_rcDrag.left(), T = m_rcDrag.top();
        const int R = m_rcDrag.right(), B = m_rcDrag.bottom();
        if (m_nSelKind == 1) {
            CommentPart& c = e.m_comments[size_t(m_nSelPos)];
            c.left = L;
            c.top = T;
            // A move sets the position only, so the stored width and height are not replaced by
            // whole numbers.
            if (state == 4) {
                c.width = R - L;
                c.height = B - T;
            }
        } else {
            PicturePart& p = e.m_pictures[size_t(m_nSelPos)];
            p.left = L;
            p.top = T;
            if (state == 4) {
                m_control->PageSetup().SetPhysicalPage(false);
                const double W = m_control->PageSetup().PageWidth(), H = m_control->PageSetup().PageHeight();
                // A picture keeps its proportions: the shorter side of the dragged box is taken
                // over and the other follows from the picture. The size is laid out from the left
                // and top set above.
                const double w2 = R - L, h2 = B - T;
                const double pw = p.image ? p.image->PictureWidth() : 0;
                const double ph = p.image ? p.image->PictureHeight() : 0;
                if (!(pw > 0 && ph > 0)) {
                    // No picture yet to take the proportion from: the box itself.
                    p.width = w2;
                    p.height = h2;
                } else if (w2 < h2) {
                    p.width = w2;
                    p.height = ph / pw * w2;
                    // Only a picture taller than wide can outgrow the box here; otherwise its
                    // height is at most w2, less than h2. If it crosses the bottom margin, the
                    // height is cut and the width follows.
                    if (ph > pw && p.top + p.height > H - e.m_dMarginBottom) {
                        p.height = H - e.m_dMarginBottom - p.top;
                        p.width = pw / ph * p.height;
                    }
                } else {
                    p.height = h2;
                    p.width = pw / ph * h2;
                    // The same for wide pictures. A 400 x 200 picture in a box 3000 high becomes
                    // 6000 wide; at left 5000, with a page width of 11907 and a margin of 1000, it
                    // is cut to 5907 x 2953.5.
                    if (pw > ph && p.left + p.width > W - e.m_dMarginRight) {
                        p.width = W - e.m_dMarginRight - p.left;
                        p.height = ph / pw * p.width;
                    }
                }
            }
        }
        RedrawCurrentPage();
    }
    // After the redraw, which would wipe the handles. States 1 and 3 count too, so a plain click
    // also shows the selection.
    if (state >= 1 && state <= 4)
        DrawSelectionHandles(m_nSelPos);
    m_nDragState = 0;
}

// Opens the editor for a comment only; on a picture nothing happens.
void CDlgManualLayout::OnPreviewDblClick()
{
    if (!LayoutEditing())
        return;
    int pos = -1, kind = 0;
    if (!HitTestPart(m_ptPress.x(), m_ptPress.y(), &pos, &kind) || kind != 1)
        return;
    CDlgPrintComment dlg(m_print, pos, this);
    if (dlg.DoModal() != IDOK)
        return;
    RedrawCurrentPage();
    DrawSelectionHandles(m_nSelPos);
}

void CDlgManualLayout::ChangeDrawOrder(bool toBack)
{
    // Only a part of the page shown moves: the index arithmetic below holds
    // for the page's own block of entries.
    if (!SelectionOnPage())
        return;
    CPrintEngine& e = m_print.Engine();
    int first = 0, last = -1;
    e.GetPageItemRange(m_nPage, &first, &last);
    const DrawOrderEntry entry{m_nSelPos, m_nSelKind};
    auto it = std::find(e.m_drawOrder.begin(), e.m_drawOrder.end(), entry);
    if (it == e.m_drawOrder.end())
        return;
    e.m_drawOrder.erase(it);
    // Each position has two entries, picture and comment, so positions 4 to 7 fill the indexes 8
    // to 15. With one entry erased, inserting at 8 makes it the first drawn, at the back, and at
    // 15 the last drawn, in front. Other pages' entries keep their places.
    const size_t target = size_t(toBack ? 2 * first : 2 * last + 1);
    // The limit keeps the insertion within the list, as inserting beyond its end is undefined.
    e.m_drawOrder.insert(e.m_drawOrder.begin() + ptrdiff_t(std::min(target, e.m_drawOrder.size())), entry);
    RedrawCurrentPage();
    DrawSelectionHandles(m_nSelPos);
}
