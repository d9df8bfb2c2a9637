// The annotations of the canvas: their objects, their places at the zoom,
// selection, moving and resizing by the mouse, the text edit, the commands of
// their context menus and the creation by the tool gestures.
#include "platform/ui/messagebox.h"
#include "shell/commands/commandregistry.h"
#include "store/services/mainframe.h"
#include "viewer/annotation/annedit.h"
#include "viewer/annotation/annotationcommands.h"
#include "viewer/annotation/annurl.h"
#include "viewer/annotation/annwnd.h"
#include "viewer/canvas/editrules.h"
#include "viewer/canvas/imagecanvas.h"

#include <QMenu>
#include <QTextDocument>

namespace {

QColor ColorOf(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The kinds whose text can be edited in place: BeginTextEdit turns away the others, and a finished
// gesture opens the editor at once for these two.
bool IsText(int kind)
{
    return kind == AnnTextBox || kind == AnnURL;
}

// A new annotation's font from the frame's defaults of its kind.
void FontDefaults(AnnotationData& a, int size, int weight, int italic, int underline, int strike, int charset,
    const QString& face)
{
    // Size, weight, the three style flags, character set and face come from the caller; the
    // remaining font fields get the same fixed values for every kind.
    a.PointSize = size;
    a.Font.lfWeight = weight;
    // The settings hold the style flags as ints; a value other than 0 is stored as 1.
    a.Font.lfItalic = quint8(italic != 0);
    a.Font.lfUnderline = quint8(underline != 0);
    a.Font.lfStrikeOut = quint8(strike != 0);
    a.Font.lfCharSet = quint8(charset);
    a.Font.lfOutPrecision = 3;
    a.Font.lfClipPrecision = 2;
    a.Font.lfQuality = 1;
    a.Font.lfPitchAndFamily = 17;
    a.Font.lfFaceName = face;
}

} // namespace

// ---- objects

void CImageCanvas::SetAnnotations(const std::vector<AnnotationData>& annotations)
{
    // The old objects go first, which also ends an open text edit. Fonts and zoom are not set
    // here: CreateAnnotationWindows does that afterwards.
    DestroyAnnotations();
    for (const AnnotationData& a : annotations)
        m_annWnds.push_back(std::make_unique<CAnnWnd>(a));
}

// Deleted annotations stay in m_annWnds with a flag, so they are filtered out here. Text still
// being typed is missing from the result until EndTextEdit has stored it.
std::vector<AnnotationData> CImageCanvas::Annotations() const
{
    std::vector<AnnotationData> out;
    for (const auto& a : m_annWnds)
        if (!a->m_bDeleted)
            out.push_back(a->m_data);
    return out;
}

void CImageCanvas::DestroyAnnotations()
{
    // The edit has to end while its annotation still exists, because EndTextEdit writes the typed
    // text into it.
    if (m_bTextEditing)
        EndTextEdit();
    // These are plain pointers into objects owned by m_annWnds; they are cleared before the owners
    // go, or they would dangle.
    m_selected = nullptr;
    m_pressedAnn = nullptr;
    m_editAnn = nullptr;
    m_annWnds.clear();
    if (QWidget* w = m_lead.GetWindow())
        w->update();
}

// The objects themselves come from SetAnnotations. This step gives them their resolutions and zoom
// and then clears the modified mark, so a freshly set list counts as unchanged.
void CImageCanvas::CreateAnnotationWindows()
{
    PlaceAnnotationFonts();
    m_bTextEditing = false;
    m_bAnnModified = false;
    RefreshAnnotations();
}

// Gives null for an index out of range. Deleted annotations keep their place in the vector, so an
// index here can differ from one into the list that Annotations returns.
CAnnWnd* CImageCanvas::Annotation(int index) const
{
    return index >= 0 && index < int(m_annWnds.size()) ? m_annWnds[size_t(index)].get() : nullptr;
}

CAnnWnd* CImageCanvas::SelectedAnnotation() const
{
    return m_selected;
}

// Hands each annotation the screen resolution, the picture's resolution and the zoom; it has to
// run again when one of them changes or an annotation is added. Without a control window the
// screen counts as 96 dpi.
void CImageCanvas::PlaceAnnotationFonts()
{
    QWidget* control = m_lead.GetWindow();
    const int screen = control ? control->logicalDpiX() : 96;
    for (auto& a : m_annWnds) {
        a->m_nScreenRes = screen;
        a->m_nPictureRes = m_lead.XResolution();
        a->SetDisplayZoom(m_nZoom);
    }
    // An open editor is a widget of its own, so it has to be moved along with its annotation.
    if (m_editAnn && m_edit)
        m_edit->setGeometry(AnnotationWindowRect(m_editAnn));
}

// Turns picture coordinates into client pixels: scale by the zoom in thousandths, then take off
// the scroll position. At zoom 500 and scroll 30, a Left of 200 becomes 100 - 30 = 70.
QRect CImageCanvas::AnnotationWindowRect(const CAnnWnd* a) const
{
    const int sx = m_lead.HorzScrollPos(), sy = m_lead.VertScrollPos();
    // The product is formed in 64 bits, as a large coordinate times the zoom could overflow an
    // int.
    auto at = [this](int v) { return int(qint64(v) * m_nZoom / 1000); };
    const int l = at(a->m_data.Left) - sx, t = at(a->m_data.Top) - sy;
    const int r = at(a->m_data.Right) - sx, b = at(a->m_data.Bottom) - sy;
    // A thin annotation can shrink to nothing at a small zoom; it keeps at least one pixel each
    // way.
    return QRect(l, t, std::max(1, r - l), std::max(1, b - t));
}

// The inverse of AnnotationWindowRect: the scroll position is added before scaling back, so at
// zoom 500 and scroll 30 a left of 70 gives 200 again. Both directions cut off fractions, so a
// round trip may lose a pixel: at zoom 1500, 101 becomes 151 and then 100. m_nZoom must not be 0.
void CImageCanvas::SetAnnotationClientRect(CAnnWnd* a, const QRect& c)
{
    const int sx = m_lead.HorzScrollPos(), sy = m_lead.VertScrollPos();
    auto back = [this](int v) { return int(qint64(v) * 1000 / m_nZoom); };
    a->m_data.Left = back(sx + c.left());
    a->m_data.Top = back(sy + c.top());
    // Left plus width is used because QRect::right() lies one pixel short of that edge.
    a->m_data.Right = back(sx + c.left() + c.width());
    a->m_data.Bottom = back(sy + c.top() + c.height());
    MarkAnnotationsChanged();
    RefreshAnnotations();
}

// Moves in picture units, so the size escapes the rounding of a trip through client pixels. At
// zoom 500 a drag of 10 pixels moves by 20. Returns false and changes nothing when the annotation
// would end up wholly outside the picture; lying partly outside is allowed.
bool CImageCanvas::MoveAnnotationBy(CAnnWnd* a, QPoint delta)
{
    const int dx = int(qint64(delta.x()) * 1000 / m_nZoom), dy = int(qint64(delta.y()) * 1000 / m_nZoom);
    const QRect moved = a->PictureRect().translated(dx, dy);
    const QRect whole(0, 0, int(m_lead.PictureWidth()), int(m_lead.PictureHeight()));
    if (!moved.intersects(whole))
        return false;
    a->SetPictureRect(moved);
    MarkAnnotationsChanged();
    RefreshAnnotations();
    return true;
}

// Sets one flag for the whole canvas and leaves the annotations' own state alone. While it is set,
// AnnotationAt finds nothing, so hidden annotations cannot be hit.
void CImageCanvas::ShowAnnotations(bool show)
{
    m_bAnnotationsHidden = !show;
    if (QWidget* w = m_lead.GetWindow())
        w->update();
}

// A refresh also ends a hiding, so ShowAnnotations(false) lasts until the next change or the end
// of the gesture.
void CImageCanvas::RefreshAnnotations()
{
    ShowAnnotations(true);
}

// Besides setting the mark this calls ClearUndo, so code that needs an undo state must save it
// after changing annotations, not before.
void CImageCanvas::MarkAnnotationsChanged()
{
    m_bAnnModified = true;
    ClearUndo();
}

CAnnWnd* CImageCanvas::AnnotationAt(QPoint point) const
{
    if (m_bAnnotationsHidden)
        return nullptr;
    // The last one made lies on top.
    for (auto it = m_annWnds.rbegin(); it != m_annWnds.rend(); ++it) {
        const CAnnWnd* a = it->get();
        // The annotation under the text editor is passed over as well, so a hit can reach one
        // lying beneath it.
        if (a->m_bDeleted || a->m_bEditing)
            continue;
        const QRect w = AnnotationWindowRect(a);
        // With handles showing, the hit area is the handle rectangle, so that a press on a grip
        // counts as a press on the annotation.
        if ((a->m_bHandles ? CAnnWnd::HandleRect(w) : w).contains(point))
            return it->get();
    }
    return nullptr;
}

// Keeps at most one annotation selected by clearing the former one first. The argument must not be
// null. Selecting the same one again just sets its handles anew.
void CImageCanvas::SelectAnnotation(CAnnWnd* a, bool handles)
{
    if (m_selected && m_selected != a)
        DeselectAnnotation();
    m_selected = a;
    a->m_bSelected = true;
    a->m_bHandles = handles;
    if (QWidget* w = m_lead.GetWindow())
        w->update();
}

// Also drops the drag state and m_pressedAnn, so mouse moves that follow a deselection no longer
// drag anything.
void CImageCanvas::DeselectAnnotation()
{
    if (!m_selected)
        return;
    m_selected->m_bSelected = false;
    m_selected->m_bHandles = false;
    m_selected->m_bPressed = false;
    m_selected->m_bMoved = false;
    m_selected->m_nGrip = 0;
    m_selected = nullptr;
    m_pressedAnn = nullptr;
    if (QWidget* w = m_lead.GetWindow())
        w->update();
}

// ---- the mouse on annotations

bool CImageCanvas::AnnotationMouseDown(short button, QPoint point)
{
    // The result tells whether the press is used up. With the select tool that holds for each
    // press, even one on an empty spot, which merely deselects.
    if (m_nToolMode != TM_ANN_SELECT)
        return false;
    CAnnWnd* a = AnnotationAt(point);
    if (m_selected && a != m_selected)
        DeselectAnnotation();
    if (!a)
        return true;
    const bool left = button == 1;
    if (!a->m_bSelected) {
        // The first press selects. A right press shows the handles at once; a left press leaves
        // them for the release, as a drag may follow. Grip 0 means that such a drag moves the
        // annotation instead of resizing it.
        SelectAnnotation(a, !left);
        a->m_nGrip = 0;
    } else if (left) {
        // On an annotation already selected, the press may have caught a grip and so start a
        // resize; 0 again stands for a move. The handles are hidden while the button is down.
        a->m_nGrip = CAnnWnd::GripAt(CAnnWnd::HandleRect(AnnotationWindowRect(a)), point);
        a->m_bHandles = false;
    }
    if (left) {
        // Just the left button starts a drag. The press point is kept, as all later offsets are
        // measured from it.
        a->m_bPressed = true;
        a->m_bMoved = false;
        a->m_pressPoint = point;
        m_pressedAnn = a;
    }
    if (QWidget* w = m_lead.GetWindow())
        w->update();
    return true;
}

bool CImageCanvas::AnnotationMouseMove(QPoint point)
{
    CAnnWnd* a = m_pressedAnn;
    if (!a || !a->m_bPressed)
        return false;
    // The annotation's data stay untouched during the drag, so the window is still the one at the
    // press and each move is measured from there; rounding errors cannot add up. A press at
    // (10,10) with the mouse now at (25,14) shifts the frame by (15,4).
    const QRect window = AnnotationWindowRect(a);
    const QPoint delta = point - a->m_pressPoint;
    a->m_dragRect
        = a->m_nGrip == 0 ? window.translated(delta) : CAnnWnd::ResizedByGrip(window, a->m_nGrip, delta);
    a->m_bMoved = true;
    if (QWidget* w = m_lead.GetWindow())
        w->update();
    return true;
}

bool CImageCanvas::AnnotationMouseUp(short button, QPoint point)
{
    if (m_nToolMode != TM_ANN_SELECT)
        return false;
    // The right press has already selected what it hit, so the menu opens if the release is still
    // over that annotation.
    if (button == 2) {
        CAnnWnd* a = AnnotationAt(point);
        if (a && a == m_selected) {
            QMenu* menu = AnnotationMenu(a->Kind());
            // The menu is built once and reused, so its enabled and checked states must be brought
            // up to date each time it opens.
            Commands().RefreshMenu(menu);
            menu->popup(m_lead.GetWindow()->mapToGlobal(point));
        }
        return true;
    }
    CAnnWnd* a = m_pressedAnn;
    // Another button released during a drag is swallowed and the drag goes on. With nothing
    // pressed the release is left to the caller.
    if (!a || button != 1)
        return a != nullptr;
    m_pressedAnn = nullptr;
    a->m_bPressed = false;
    if (a->m_bMoved) {
        a->m_bMoved = false;
        // A resize takes the last drag rectangle, while a move applies the whole offset in picture
        // units. A move released outside the control is dropped, so the annotation stays where it
        // was.
        if (a->m_nGrip != 0)
            SetAnnotationClientRect(a, a->m_dragRect);
        else if (m_lead.GetWindow()->rect().contains(point))
            MoveAnnotationBy(a, point - a->m_pressPoint);
    }
    a->m_nGrip = 0;
    // The handles appear on release, after a plain click as well as after a drag.
    a->m_bHandles = true;
    if (QWidget* w = m_lead.GetWindow())
        w->update();
    return true;
}

// ---- text

void CImageCanvas::BeginTextEdit(CAnnWnd* a)
{
    // Null and the kinds without text are ignored, so callers need not check first.
    if (!a || !IsText(a->Kind()))
        return;
    // Clears handles and any drag before the editor covers the annotation.
    DeselectAnnotation();
    a->m_bEditing = true;
    m_editAnn = a;
    m_edit->m_bSingleLine = a->Kind() == AnnURL;
    m_edit->setFont(a->DisplayFont());
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Text, ColorOf(a->m_data.Color));
    m_edit->setPalette(pal);
    const QRect w = AnnotationWindowRect(a);
    // The editor for a URL is 40 pixels wider and 8 higher than the annotation.
    m_edit->setGeometry(w.adjusted(0, 0, a->Kind() == AnnURL ? 40 : 0, a->Kind() == AnnURL ? 8 : 0));
    {
        // Signals are held back so that filling in the stored text is not reported as typing.
        const QSignalBlocker block(m_edit);
        m_edit->setPlainText(a->m_data.Text);
    }
    // EndTextEdit reads this flag to tell whether the user changed the text, so it must be clear
    // after the filling.
    m_edit->document()->setModified(false);
    m_edit->moveCursor(QTextCursor::End);
    m_edit->show();
    m_edit->raise();
    m_bTextEditing = true;
    m_edit->setFocus();
    if (QWidget* c = m_lead.GetWindow())
        c->update();
}

void CImageCanvas::EndTextEdit()
{
    CAnnWnd* a = m_editAnn;
    if (!a)
        return;
    // Cleared before anything else happens, so that a nested call finds no edit and returns at
    // once.
    m_editAnn = nullptr;
    m_bTextEditing = false;
    QString text = m_edit->toPlainText();
    if (a->Kind() == AnnURL)
        text = CAnnEdit::OneLine(text);
    // An erased text keeps two blanks, so that the annotation keeps a text.
    if (text.isEmpty())
        text = QStringLiteral("  ");
    // The comparison also catches changes made here rather than by typing, such as lines joined
    // into one or an empty text replaced by blanks.
    const bool modified = m_edit->document()->isModified() || text != a->m_data.Text;
    a->m_data.Text = text;
    m_edit->hide();
    a->m_bEditing = false;
    if (modified)
        MarkAnnotationsChanged();
    // A URL's rectangle follows its text: the upper left corner stays and the size comes from
    // UrlTextSize.
    if (a->Kind() == AnnURL) {
        const QRect w = AnnotationWindowRect(a);
        SetAnnotationClientRect(a, QRect(w.topLeft(), a->UrlTextSize()));
    }
    if (QWidget* c = m_lead.GetWindow())
        c->update();
}

void CImageCanvas::OpenUrlOf(CAnnWnd* a)
{
    OpenAnnotationUrl(a->m_data.Text);
}

// ---- creation by a gesture

void CImageCanvas::EndAnnotationGesture(QPoint end)
{
    const int mode = m_nToolMode;
    QRect window;
    int direction = 0;
    if (mode == TM_ANN_ARROW) {
        // An arrow needs two different points, but it may be exactly level or upright; the 2 pixel
        // minimum below is for the other kinds.
        if (end == m_regionStart) {
            SetStatus(PANE_PROMPT, QStringLiteral("始点を指定してください。"));
            return;
        }
        const ArrowDrag drag = ArrowFromDrag(m_regionStart, end);
        window = drag.window;
        // The window alone cannot tell which way the arrow points, so the direction is carried
        // separately and ends up in Flags.
        direction = drag.direction;
    } else {
        const int w = std::abs(end.x() - m_regionStart.x()), h = std::abs(end.y() - m_regionStart.y());
        // Both sides must reach 2 pixels: a drag of 40 by 1 is refused with a prompt.
        if (w < 2 || h < 2) {
            SetStatus(PANE_PROMPT, QStringLiteral("領域を指定してください。"));
            return;
        }
        window = QRect(
            QPoint(std::min(end.x(), m_regionStart.x()), std::min(end.y(), m_regionStart.y())), QSize(w, h));
    }
    const MainFrameSettings& s = MainFrame().Settings();
    AnnotationData d;
    d.BackColor = 0xFFFFFF;
    d.PointSize = 160;
    // These font values remain for the marker, the fill and the arrow; the text kinds replace them
    // with their own settings below.
    FontDefaults(d, 160, 400, 0, 0, 0, 128, QStringLiteral("ＭＳ 明朝"));
    switch (mode) {
    case TM_ANN_MEMO:
        d.Kind = AnnTextBox;
        FontDefaults(d, s.IETextboxFontSize, s.IETextboxFontWeight, s.IETextboxFontItalic,
            s.IETextboxFontUnderline, s.IETextboxFontStrikethru, s.IETextboxFontCharset, s.IETextboxFontName);
        d.Color = quint32(s.IETextboxFontColor);
        d.BackColor = quint32(s.IETextboxBackColor);
        break;
    case TM_ANN_MARKER:
        d.Kind = AnnHilite;
        d.Color = quint32(s.IEHiliteColor);
        break;
    case TM_ANN_FILL:
        d.Kind = AnnRedact;
        d.Color = quint32(s.IERedactColor);
        break;
    case TM_ANN_ARROW:
        d.Kind = AnnPointer;
        d.Color = quint32(s.IEPointerColor);
        // A stored width outside the range is pulled in: 0 becomes 1 and 12 becomes 8.
        d.LineWidth = std::clamp(s.IEPointerThick, 1, 8);
        d.Flags = direction;
        break;
    default:
        d.Kind = AnnURL;
        FontDefaults(d, s.IEUrlFontSize, s.IEUrlFontWeight, s.IEUrlFontItalic, s.IEUrlFontUnderline,
            s.IEUrlFontStrikethru, s.IEUrlFontCharset, s.IEUrlFontName);
        d.Color = quint32(s.IEUrlFontColor);
        // The editor opens with its cursor at the end, so typing carries on after this prefix.
        d.Text = QStringLiteral("http://");
        break;
    }
    auto owned = std::make_unique<CAnnWnd>(d);
    // The vector holds unique_ptrs, so this pointer stays valid when the vector grows.
    CAnnWnd* a = owned.get();
    m_annWnds.push_back(std::move(owned));
    SetAnnotationClientRect(a, window);
    // The new annotation needs its resolutions and zoom before BeginTextEdit asks it for its
    // display font.
    PlaceAnnotationFonts();
    if (IsText(d.Kind)) {
        SetToolMode(3076);
        BeginTextEdit(a);
    }
    MarkAnnotationsChanged();
    SetStatus(PANE_PROMPT, QString());
}

// ---- commands

void CImageCanvas::RegisterAnnotationCommands()
{
    std::vector<CommandDef> rows;
    // The rule keeps a reference to c, so the list from AnnotationCommands must live as long as
    // the registration; the run function copies just the id.
    for (const AnnotationCommand& c : AnnotationCommands())
        rows.push_back({.id = c.id,
            .rule =
                [this, &c](CCmdUI& ui) {
                    ui.Enable(isVisible() && AnnotationCommandApplies(c, m_selected));
                    // Only the choices among several carry a check mark.
                    if (c.checked)
                        ui.SetCheck(m_selected && c.checked(m_selected->m_data, c.value));
                },
            .run = [this, id = c.id] { OnAnnotationCommand(id); }});
    // Zoom in and out at the point of the picture's menu (or the cursor).
    rows.push_back({.id = 3079,
        .rule = [this](CCmdUI& ui) { ui.Enable(isVisible() && HasPicture() && !InViewMode()); },
        .run = [this] { ZoomAtCursor(+1); },
        .icon = "zoom-in"});
    rows.push_back({.id = 3078,
        .rule = [this](CCmdUI& ui) { ui.Enable(isVisible() && HasPicture() && !InViewMode()); },
        .run = [this] { ZoomAtCursor(-1); },
        .icon = "zoom-out"});
    Commands().Register(this, rows);
}

// Each kind's menu is built on first use and kept; the canvas is its Qt parent and deletes it.
// Enabling and check marks are left to RefreshMenu.
QMenu* CImageCanvas::AnnotationMenu(int kind)
{
    auto it = m_annMenus.find(kind);
    if (it != m_annMenus.end())
        return it->second;
    auto* menu = new QMenu(this);
    static const char* names[] = {"AnnTextBox", "AnnHilite", "AnnRedact", "AnnPointer", "AnnURL"};
    // The index is clamped, so a kind of 7 gets the last name, in keeping with the default branch
    // below that builds the URL menu.
    menu->setObjectName(QString::fromLatin1(names[std::clamp(kind, 0, 4)]));
    CCommandRegistry& r = Commands();
    // Fills a submenu with the commands of one group in table order, so a new row in the table
    // appears here without a change to this code.
    auto choices = [&](QMenu* parent, AnnotationChoices group) {
        for (const AnnotationCommand& c : AnnotationCommands())
            if (c.choices == group)
                r.AddMenuItem(parent, c.id, QString::fromUtf8(c.text));
    };
    auto fontSizes = [&](QMenu* parent) {
        choices(parent->addMenu(QStringLiteral("文字サイズ(&S)")), AnnotationChoices::FontSize);
    };
    switch (kind) {
    case AnnTextBox: {
        r.AddMenuItem(menu, ID_ANN_EDIT, QStringLiteral("編集(&E)"));
        menu->addSeparator();
        r.AddMenuItem(menu, ID_ANN_COLOR, QStringLiteral("文字の色(&T)..."));
        QMenu* back = menu->addMenu(QStringLiteral("背景(&B)"));
        r.AddMenuItem(back, ID_ANN_BACKCOLOR, QStringLiteral("色指定"));
        r.AddMenuItem(back, ID_ANN_TRANSPARENT, QStringLiteral("透過"));
        r.AddMenuItem(menu, ID_ANN_FRAME, QStringLiteral("枠(&W)"));
        r.AddMenuItem(menu, ID_ANN_FONT, QStringLiteral("フォント(&F)..."));
        fontSizes(menu);
        break;
    }
    case AnnHilite: {
        choices(menu->addMenu(QStringLiteral("色(&C)")), AnnotationChoices::MarkerColor);
        break;
    }
    case AnnRedact:
        r.AddMenuItem(menu, ID_ANN_COLOR, QStringLiteral("塗りつぶしの色(&F)..."));
        break;
    case AnnPointer: {
        r.AddMenuItem(menu, ID_ANN_COLOR, QStringLiteral("矢印の色(&C)..."));
        choices(menu->addMenu(QStringLiteral("向き(&H)")), AnnotationChoices::ArrowHead);
        choices(menu->addMenu(QStringLiteral("太さ(&W)")), AnnotationChoices::LineWidth);
        break;
    }
    default:
        r.AddMenuItem(menu, ID_ANN_EDIT, QStringLiteral("編集(&E)"));
        menu->addSeparator();
        r.AddMenuItem(menu, ID_ANN_COLOR, QStringLiteral("文字の色(&C)..."));
        r.AddMenuItem(menu, ID_ANN_FONT, QStringLiteral("フォント(&F)..."));
        fontSizes(menu);
        break;
    }
    menu->addSeparator();
    r.AddMenuItem(menu, ID_ANN_DELETE, QStringLiteral("削除(&D)"));
    m_annMenus[kind] = menu;
    return menu;
}

void CImageCanvas::OnAnnotationCommand(int command)
{
    const AnnotationCommand* c = FindAnnotationCommand(command);
    CAnnWnd* a = m_selected;
    // The selection may be null here. AnnotationCommandApplies has to refuse that case, because
    // the annotation is dereferenced right after.
    if (!c || !AnnotationCommandApplies(*c, a))
        return;
    // The command works on the annotation itself and returns what is left for the canvas to do.
    const AnnotationEffect effect = c->run(*a, MainFrame().Settings(), c->value, this);
    switch (effect) {
    case AnnotationEffect::None:
        return;
    case AnnotationEffect::EditText:
        BeginTextEdit(a);
        return;
    case AnnotationEffect::Delete:
        // The object stays in the vector and is just flagged, so the local pointer remains usable
        // after the deselection.
        DeselectAnnotation();
        a->m_bDeleted = true;
        break;
    case AnnotationEffect::Changed:
    case AnnotationEffect::ChangedFitUrl:
        break;
    }
    // The command may have changed the font, so the zoom is applied again before UrlTextSize is
    // asked for the new size.
    a->SetDisplayZoom(m_nZoom);
    if (effect == AnnotationEffect::ChangedFitUrl) {
        const QRect w = AnnotationWindowRect(a);
        SetAnnotationClientRect(a, QRect(w.topLeft(), a->UrlTextSize()));
    }
    MarkAnnotationsChanged();
    if (QWidget* w = m_lead.GetWindow())
        w->update();
}
