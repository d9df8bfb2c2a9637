/*
 * Ties each menu id to the kinds it suits, its check mark and the handler that runs it, all in
 * kCommands. A caller looks a row up with FindAnnotationCommand, tests it with
 * AnnotationCommandApplies and then calls run with the row's own value. Handlers write to the
 * annotation's record, many also to the matching default in MainFrameSettings, and return what is
 * left for the caller to do. They don't test for a wrong kind themselves, so the kinds mask has to
 * be checked first.
 */
#include "viewer/annotation/annotationcommands.h"

#include "platform/imaging/annotationdata.h"
#include "platform/imaging/colorref.h"
#include "store/services/mainframesettings.h"
#include "viewer/annotation/annwnd.h"
#include "viewer/dialogs/viewercolordialog.h"

#include <QColorDialog>
#include <QFontDialog>
#include <algorithm>
#include <cmath>

namespace {

// The kind must lie in 0 to 31, the width of the mask: kind 3 gives 8.
constexpr unsigned Bit(int kind)
{
    return 1u << kind;
}
// Besides having all bits set, this value is compared as a whole in AnnotationCommandApplies,
// where it skips the kind test.
constexpr unsigned kAnyKind = ~0u;
constexpr unsigned kTextKinds = Bit(AnnTextBox) | Bit(AnnURL);

AnnotationEffect Delete(CAnnWnd&, MainFrameSettings&, int, QWidget*)
{
    return AnnotationEffect::Delete;
}

AnnotationEffect EditText(CAnnWnd&, MainFrameSettings&, int, QWidget*)
{
    return AnnotationEffect::EditText;
}

// The text's, the fill's or the arrow's colour; it becomes the default of the
// kind.
AnnotationEffect PickColor(CAnnWnd& a, MainFrameSettings& s, int, QWidget* parent)
{
    AnnotationData& d = a.m_data;
    CViewerColorDialog dlg(d.Color, parent);
    // Accepting the colour already in use counts as no change, so the default stays as it was too.
    if (dlg.exec() != QDialog::Accepted || dlg.ColorRef() == d.Color)
        return AnnotationEffect::None;
    d.Color = dlg.ColorRef();
    const int k = a.Kind();
    // The last branch takes whatever kind is left. The row's mask lets in just the four kinds
    // handled here; a kind added to the mask needs its own branch, or its colour would land in the
    // URL default.
    int& setting = k == AnnTextBox ? s.IETextboxFontColor
        : k == AnnRedact           ? s.IERedactColor
        : k == AnnPointer          ? s.IEPointerColor
                                   : s.IEUrlFontColor;
    setting = int(d.Color);
    return AnnotationEffect::Changed;
}

// A memo's background colour, which makes it opaque again.
AnnotationEffect PickBackColor(CAnnWnd& a, MainFrameSettings& s, int, QWidget* parent)
{
    AnnotationData& d = a.m_data;
    QColorDialog dlg(ColorOfRef(d.BackColor), parent);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted)
        return AnnotationEffect::None;
    const quint32 chosen = RefOfColor(dlg.selectedColor());
    // The colour isn't compared with the old one, as PickColor does: accepting the same colour
    // must still turn a transparent memo opaque.
    d.Flags &= ~AnnMemoTransparent;
    d.BackColor = chosen;
    s.IETextboxBackColor = int(chosen);
    return AnnotationEffect::Changed;
}

AnnotationEffect MakeTransparent(CAnnWnd& a, MainFrameSettings&, int, QWidget*)
{
    // BackColor is kept, and repeating the command changes nothing more. No default follows it.
    a.m_data.Flags |= AnnMemoTransparent;
    return AnnotationEffect::Changed;
}

AnnotationEffect ToggleFrame(CAnnWnd& a, MainFrameSettings&, int, QWidget*)
{
    a.m_data.Flags ^= AnnMemoFrame;
    return AnnotationEffect::Changed;
}

// A memo's or a URL's font, all of it the default of the kind.
AnnotationEffect PickFont(CAnnWnd& a, MainFrameSettings& s, int, QWidget* parent)
{
    AnnotationData& d = a.m_data;
    // The dialog starts from the record's own size, not from m_displayFont, whose size depends on
    // the zoom and would otherwise be stored as the real one.
    QFontDialog dlg(a.FontAt(d.PointSize), parent);
    dlg.setOptions(QFontDialog::ScalableFonts | QFontDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted)
        return AnnotationEffect::None;
    const QFont f = dlg.selectedFont();
    d.Font.lfFaceName = f.family();
    d.Font.lfWeight = int(f.weight());
    d.Font.lfItalic = quint8(f.italic());
    d.Font.lfUnderline = quint8(f.underline());
    d.Font.lfStrikeOut = quint8(f.strikeOut());
    // Sizes are kept in tenths of a point: 10.5 points becomes 105. Rounding matters because a
    // product just under the whole number would lose a tenth if truncated.
    d.PointSize = int(std::lround(f.pointSizeF() * 10));
    // The whole set of defaults is written, including two values the dialog doesn't give: the
    // character set and the colour come from the record as they stand.
    if (a.Kind() == AnnTextBox) {
        s.IETextboxFontSize = d.PointSize;
        s.IETextboxFontWeight = d.Font.lfWeight;
        s.IETextboxFontItalic = d.Font.lfItalic;
        s.IETextboxFontUnderline = d.Font.lfUnderline;
        s.IETextboxFontStrikethru = d.Font.lfStrikeOut;
        s.IETextboxFontCharset = d.Font.lfCharSet;
        s.IETextboxFontName = d.Font.lfFaceName;
        s.IETextboxFontColor = int(d.Color);
        return AnnotationEffect::Changed;
    }
    s.IEUrlFontSize = d.PointSize;
    s.IEUrlFontWeight = d.Font.lfWeight;
    s.IEUrlFontItalic = d.Font.lfItalic;
    s.IEUrlFontUnderline = d.Font.lfUnderline;
    s.IEUrlFontStrikethru = d.Font.lfStrikeOut;
    s.IEUrlFontCharset = d.Font.lfCharSet;
    s.IEUrlFontName = d.Font.lfFaceName;
    s.IEUrlFontColor = int(d.Color);
    // A URL's box follows the size of its text, so a new font needs a refit; a memo keeps its box
    // and wraps the text inside.
    return AnnotationEffect::ChangedFitUrl;
}

AnnotationEffect SetFontSize(CAnnWnd& a, MainFrameSettings& s, int size, QWidget*)
{
    // The size is in tenths of a point, so the "12" row passes 120. It also becomes the default of
    // memos or, for the other text kind, of URLs.
    a.m_data.PointSize = size;
    (a.Kind() == AnnTextBox ? s.IETextboxFontSize : s.IEUrlFontSize) = size;
    return a.Kind() == AnnURL ? AnnotationEffect::ChangedFitUrl : AnnotationEffect::Changed;
}

AnnotationEffect SetMarkerColor(CAnnWnd& a, MainFrameSettings& s, int color, QWidget*)
{
    // Red is in the lowest byte: 0x0000FF is red and 0x00FFFF, red plus green, is yellow.
    a.m_data.Color = quint32(color);
    s.IEHiliteColor = color;
    return AnnotationEffect::Changed;
}

AnnotationEffect SetArrowHead(CAnnWnd& a, MainFrameSettings&, int direction, QWidget*)
{
    // For an arrow, Flags holds the direction 1 to 4 as a plain number, so it is assigned whole.
    // In a memo the same field holds bits such as AnnMemoFrame, which this would wipe out. No
    // default is stored.
    a.m_data.Flags = direction;
    return AnnotationEffect::Changed;
}

AnnotationEffect SetLineWidth(CAnnWnd& a, MainFrameSettings& s, int width, QWidget*)
{
    a.m_data.LineWidth = width;
    s.IEPointerThick = width;
    return AnnotationEffect::Changed;
}

// The checks read the record alone, whatever its kind: the items of other
// kinds are greyed and in menus not shown.
bool HasFrame(const AnnotationData& d, int)
{
    return (d.Flags & AnnMemoFrame) != 0;
}

bool IsFontSize(const AnnotationData& d, int size)
{
    // The match is exact: a size of 105 picked in the font dialog leaves all the size items
    // unchecked.
    return d.PointSize == size;
}

bool IsColor(const AnnotationData& d, int color)
{
    return d.Color == quint32(color);
}

bool IsArrowHead(const AnnotationData& d, int direction)
{
    return d.Flags == direction;
}

bool IsLineWidth(const AnnotationData& d, int width)
{
    return d.LineWidth == width;
}

using C = AnnotationChoices;

// Each row holds id, kinds, submenu, caption, value, check test and handler. Ids must stay unique,
// since the lookup stops at the first match. A choice's value goes to both its check test and its
// handler, so the mark shows on the row whose value the record holds.
const AnnotationCommand kCommands[] = {
    {ID_ANN_DELETE, kAnyKind, C::None, nullptr, 0, nullptr, Delete},
    {ID_ANN_EDIT, kTextKinds, C::None, nullptr, 0, nullptr, EditText},
    {ID_ANN_COLOR, Bit(AnnTextBox) | Bit(AnnRedact) | Bit(AnnPointer) | Bit(AnnURL), C::None, nullptr, 0,
        nullptr, PickColor},
    {ID_ANN_BACKCOLOR, Bit(AnnTextBox), C::None, nullptr, 0, nullptr, PickBackColor},
    {ID_ANN_FONT, kTextKinds, C::None, nullptr, 0, nullptr, PickFont},
    {ID_ANN_FRAME, Bit(AnnTextBox), C::None, nullptr, 0, HasFrame, ToggleFrame},
    {ID_ANN_TRANSPARENT, Bit(AnnTextBox), C::None, nullptr, 0, nullptr, MakeTransparent},
    {3085, kTextKinds, C::FontSize, "8", 80, IsFontSize, SetFontSize},
    {3086, kTextKinds, C::FontSize, "12", 120, IsFontSize, SetFontSize},
    {3087, kTextKinds, C::FontSize, "16", 160, IsFontSize, SetFontSize},
    {3088, kTextKinds, C::FontSize, "24", 240, IsFontSize, SetFontSize},
    {3089, kTextKinds, C::FontSize, "36", 360, IsFontSize, SetFontSize},
    {3090, kTextKinds, C::FontSize, "48", 480, IsFontSize, SetFontSize},
    {3091, kTextKinds, C::FontSize, "72", 720, IsFontSize, SetFontSize},
    {3100, Bit(AnnHilite), C::MarkerColor, "黄", 0x00FFFF, IsColor, SetMarkerColor},
    {3101, Bit(AnnHilite), C::MarkerColor, "シアン", 0xFFFF00, IsColor, SetMarkerColor},
    {3102, Bit(AnnHilite), C::MarkerColor, "青", 0xFF0000, IsColor, SetMarkerColor},
    {3103, Bit(AnnHilite), C::MarkerColor, "緑", 0x00FF00, IsColor, SetMarkerColor},
    {3104, Bit(AnnHilite), C::MarkerColor, "赤", 0x0000FF, IsColor, SetMarkerColor},
    {3105, Bit(AnnHilite), C::MarkerColor, "マゼンタ", 0xFF00FF, IsColor, SetMarkerColor},
    {3110, Bit(AnnPointer), C::ArrowHead, "左上", 1, IsArrowHead, SetArrowHead},
    {3111, Bit(AnnPointer), C::ArrowHead, "右上", 2, IsArrowHead, SetArrowHead},
    {3112, Bit(AnnPointer), C::ArrowHead, "左下", 3, IsArrowHead, SetArrowHead},
    {3113, Bit(AnnPointer), C::ArrowHead, "右下", 4, IsArrowHead, SetArrowHead},
    {3120, Bit(AnnPointer), C::LineWidth, "1", 1, IsLineWidth, SetLineWidth},
    {3121, Bit(AnnPointer), C::LineWidth, "2", 2, IsLineWidth, SetLineWidth},
    {3122, Bit(AnnPointer), C::LineWidth, "3", 3, IsLineWidth, SetLineWidth},
    {3123, Bit(AnnPointer), C::LineWidth, "4", 4, IsLineWidth, SetLineWidth},
    {3124, Bit(AnnPointer), C::LineWidth, "5", 5, IsLineWidth, SetLineWidth},
    {3125, Bit(AnnPointer), C::LineWidth, "6", 6, IsLineWidth, SetLineWidth},
    {3126, Bit(AnnPointer), C::LineWidth, "7", 7, IsLineWidth, SetLineWidth},
    {3127, Bit(AnnPointer), C::LineWidth, "8", 8, IsLineWidth, SetLineWidth},
};

} // namespace

// The span views a constant static array, so it and the pointers from FindAnnotationCommand stay
// valid while the program runs.
std::span<const AnnotationCommand> AnnotationCommands()
{
    return kCommands;
}

const AnnotationCommand* FindAnnotationCommand(int id)
{
    const auto it = std::find_if(
        std::begin(kCommands), std::end(kCommands), [id](const AnnotationCommand& c) { return c.id == id; });
    // Null for an id without a row; callers have to test for it before using the command.
    return it != std::end(kCommands) ? &*it : nullptr;
}

bool AnnotationCommandApplies(const AnnotationCommand& command, const CAnnWnd* a)
{
    if (!a || a->m_bDeleted)
        return false;
    // Comes before the range test, so such a command applies whatever number the kind has.
    if (command.kinds == kAnyKind)
        return true;
    const int k = a->Kind();
    // The range is tested first because shifting by a negative count or by 32 and more is
    // undefined. The shift binds tighter than the "&": for kind 2 and mask 4, 4 >> 2 is 1, so the
    // command applies.
    return k >= 0 && k < 32 && (command.kinds >> k & 1u) != 0;
}
