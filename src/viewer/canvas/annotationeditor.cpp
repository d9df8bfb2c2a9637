/*
 * Keeps the annotations of one picture as a list of heap objects and turns mouse input, menu
 * commands and text typing into changes of their records. Records hold picture pixels, and the
 * conversion to control pixels and back goes through the zoom and the scroll position. A press
 * picks or grips an annotation, moves only build a drag frame, and the release writes the result.
 * Changes to a record go through MarkAnnotationsChanged, which also clears the canvas's undo.
 * Three raw pointers (selected, pressed, being edited) point into the list and must be cleared
 * before it is emptied.
 */
#include "viewer/canvas/annotationeditor.h"

#include "platform/imaging/colorref.h"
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
#include <QPainter>
#include <QTextDocument>

namespace {

// The kinds that carry a text to type; BeginTextEdit refuses the others.
bool IsText(int kind)
{
    return kind == AnnTextBox || kind == AnnURL;
}

// A new annotation's font from the frame's defaults of its kind.
void FontDefaults(AnnotationData& a, int size, int weight, int italic, int underline, int strike, int charset,
    const QString& face)
{
    // Sizes are in tenths of a point, so 160 means 16 points.
    a.PointSize = size;
    a.Font.lfWeight = weight;
    // Comparing with 0 before the cast matters: a setting of 256 cast directly to quint8 would
    // become 0, while this gives 1.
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

CAnnotationEditor::CAnnotationEditor(CImageCanvas& canvas, CLeadEx& lead)
    : m_canvas(canvas)
    , m_lead(lead)
{
    // One text edit serves every memo and URL in turn. It is a child of the picture control, so
    // its geometry is in the same client pixels as AnnotationWindowRect.
    m_edit = new CAnnEdit(m_lead.View().GetWindow());
    m_edit->hide();
    connect(m_edit, &CAnnEdit::editingEnded, this, [this] { EndTextEdit(); });
    RegisterCommands();
}

// Defined here because the header only forward-declares CAnnWnd, and the unique_ptr list needs the
// complete type to delete its objects.
CAnnotationEditor::~CAnnotationEditor() = default;

// Only schedules a paint: Qt merges several update() calls into one, so methods that call each
// other may each ask for it.
void CAnnotationEditor::Repaint() const
{
    if (QWidget* w = m_lead.View().GetWindow())
        w->update();
}

// Replaces the whole list. The new objects still lack resolution and zoom, so
// CreateAnnotationWindows has to follow before they are shown.
void CAnnotationEditor::SetAnnotations(const std::vector<AnnotationData>& annotations)
{
    DestroyAnnotations();
    for (const AnnotationData& a : annotations)
        m_annWnds.push_back(std::make_unique<CAnnWnd>(a));
}

bool CAnnotationEditor::HasAnnotations() const
{
    return std::any_of(m_annWnds.begin(), m_annWnds.end(), [](const auto& a) { return !a->m_bDeleted; });
}

// Moves the records only, deleted ones too; it neither marks a change nor repaints, which is left
// to the caller.
void CAnnotationEditor::ShiftAll(QPoint delta)
{
    for (auto& a : m_annWnds)
        a->SetPictureRect(a->PictureRect().translated(delta));
}

bool CAnnotationEditor::BringBackInside(const QRect& whole)
{
    bool moved = false;
    for (auto& a : m_annWnds) {
        if (!a->m_bDeleted && !a->PictureRect().intersects(whole)) {
            const QRect r = a->PictureRect();
            // The middle is worked out from width and height alone, so the picture is taken to
            // start at 0,0. A 100 x 50 annotation in a 400 x 300 picture lands at 150,125. One
            // larger than the picture gets a negative corner and overhangs evenly.
            a->SetPictureRect(QRect(
                (whole.width() - r.width()) / 2, (whole.height() - r.height()) / 2, r.width(), r.height()));
            moved = true;
        }
    }
    return moved;
}

std::vector<AnnotationData> CAnnotationEditor::Annotations() const
{
    std::vector<AnnotationData> out;
    for (const auto& a : m_annWnds)
        if (!a->m_bDeleted)
            out.push_back(a->m_data);
    return out;
}

void CAnnotationEditor::DestroyAnnotations()
{
    // The open edit is closed first, because EndTextEdit writes the typed text into its
    // annotation, which must still exist.
    if (m_bTextEditing)
        EndTextEdit();
    // The pointers are cleared before the objects they point to are freed.
    m_selected = nullptr;
    m_pressedAnn = nullptr;
    m_editAnn = nullptr;
    m_annWnds.clear();
    Repaint();
}

// Second step of loading, after SetAnnotations. It sets the modified flag to false, so calling it
// after an edit would lose the mark that there is something to save.
void CAnnotationEditor::CreateAnnotationWindows()
{
    PlaceAnnotationFonts();
    m_bTextEditing = false;
    m_canvas.m_bAnnModified = false;
    RefreshAnnotations();
}

// Gives null for an index out of range. Deleting an annotation only flags it, so an index stays
// good until the list is replaced.
CAnnWnd* CAnnotationEditor::Annotation(int index) const
{
    return index >= 0 && index < int(m_annWnds.size()) ? m_annWnds[size_t(index)].get() : nullptr;
}

// Has to run again whenever the zoom, the picture or the control's resolution changes, since each
// annotation caches its display font.
void CAnnotationEditor::PlaceAnnotationFonts()
{
    QWidget* control = m_lead.View().GetWindow();
    const int screen = control ? control->logicalDpiX() : 96;
    for (auto& a : m_annWnds) {
        // Both resolutions go in before SetDisplayZoom, which works out the font size from them.
        a->m_nScreenRes = screen;
        a->m_nPictureRes = m_lead.XResolution();
        a->SetDisplayZoom(m_canvas.GetZoom());
    }
    if (m_editAnn && m_edit)
        m_edit->setGeometry(AnnotationWindowRect(m_editAnn));
}

QRect CAnnotationEditor::AnnotationWindowRect(const CAnnWnd* a) const
{
    const int sx = m_lead.View().HorzScrollPos(), sy = m_lead.View().VertScrollPos();
    // The product is taken in 64 bits, as a large coordinate times the zoom can exceed an int. At
    // zoom 500 a coordinate of 101 becomes 50.
    auto at = [this](int v) { return int(qint64(v) * m_canvas.GetZoom() / 1000); };
    const int l = at(a->m_data.Left) - sx, t = at(a->m_data.Top) - sy;
    const int r = at(a->m_data.Right) - sx, b = at(a->m_data.Bottom) - sy;
    // Each edge is scaled on its own and the size is their difference, so Right and Bottom are
    // exclusive. However small the zoom, the window stays at least 1 x 1 so that it can still be
    // seen and hit.
    return QRect(l, t, std::max(1, r - l), std::max(1, b - t));
}

// The reverse of AnnotationWindowRect. At zoom 500 and scroll 10, a left edge of 40 becomes (10 +
// 40) * 1000 / 500 = 100. Division truncates, so above zoom 1000 a place may come back a little
// off: at 3000, 100 becomes 33 and then shows at 99. The zoom must not be 0.
void CAnnotationEditor::SetAnnotationClientRect(CAnnWnd* a, const QRect& c)
{
    const int sx = m_lead.View().HorzScrollPos(), sy = m_lead.View().VertScrollPos();
    auto back = [this](int v) { return int(qint64(v) * 1000 / m_canvas.GetZoom()); };
    a->m_data.Left = back(sx + c.left());
    a->m_data.Top = back(sy + c.top());
    // Left plus width rather than QRect::right(), which is one less and would shrink the
    // annotation on each call.
    a->m_data.Right = back(sx + c.left() + c.width());
    a->m_data.Bottom = back(sy + c.top() + c.height());
    MarkAnnotationsChanged();
    RefreshAnnotations();
}

// Moves by a converted delta instead of a converted rectangle, so the size in picture pixels stays
// exact however often it is dragged. At zoom 500 a drag of 30 control pixels moves it by 60.
bool CAnnotationEditor::MoveAnnotationBy(CAnnWnd* a, QPoint delta)
{
    const int dx = int(qint64(delta.x()) * 1000 / m_canvas.GetZoom()),
              dy = int(qint64(delta.y()) * 1000 / m_canvas.GetZoom());
    const QRect moved = a->PictureRect().translated(dx, dy);
    const QRect whole(0, 0, int(m_lead.PictureWidth()), int(m_lead.PictureHeight()));
    // Overlapping the picture is enough; an annotation may hang over the edge. One that would miss
    // it entirely stays where it was, with nothing marked.
    if (!moved.intersects(whole))
        return false;
    a->SetPictureRect(moved);
    MarkAnnotationsChanged();
    RefreshAnnotations();
    return true;
}

void CAnnotationEditor::ShowAnnotations(bool show)
{
    m_bHidden = !show;
    Repaint();
}

// Refreshing also ends hiding, so moving or resizing an annotation brings all of them back into
// view.
void CAnnotationEditor::RefreshAnnotations()
{
    ShowAnnotations(true);
}

// Every annotation change also costs the canvas its undo, so call it only when something really
// changed.
void CAnnotationEditor::MarkAnnotationsChanged()
{
    m_canvas.m_bAnnModified = true;
    m_canvas.ClearUndo();
}

CAnnWnd* CAnnotationEditor::AnnotationAt(QPoint point) const
{
    if (m_bHidden)
        return nullptr;
    // The last one made lies on top.
    for (auto it = m_annWnds.rbegin(); it != m_annWnds.rend(); ++it) {
        const CAnnWnd* a = it->get();
        if (a->m_bDeleted || a->m_bEditing)
            continue;
        const QRect w = AnnotationWindowRect(a);
        // The handles lie around the window, so with them shown the wider rectangle counts;
        // otherwise their outer parts could not be grabbed.
        if ((a->m_bHandles ? CAnnWnd::HandleRect(w) : w).contains(point))
            return it->get();
    }
    return nullptr;
}

// The annotation must not be null. Another one selected before is fully deselected first, which
// drops its drag state; selecting the same one again only changes its handles.
void CAnnotationEditor::SelectAnnotation(CAnnWnd* a, bool handles)
{
    if (m_selected && m_selected != a)
        DeselectAnnotation();
    m_selected = a;
    a->m_bSelected = true;
    a->m_bHandles = handles;
    Repaint();
}

// Also abandons a drag under way: the press, the grip and the pressed pointer go, so the next
// MouseMove and MouseUp find nothing to act on.
void CAnnotationEditor::DeselectAnnotation()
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
    Repaint();
}

// ---- the mouse on annotations

bool CAnnotationEditor::MouseDown(short button, QPoint point)
{
    if (m_canvas.GetToolMode() != CImageCanvas::TM_ANN_SELECT)
        return false;
    CAnnWnd* a = AnnotationAt(point);
    if (m_selected && a != m_selected)
        DeselectAnnotation();
    if (!a)
        return true;
    const bool left = button == 1;
    if (!a->m_bSelected) {
        // A first left press selects without handles and starts a move at once, while any other
        // button shows the handles straight away. Grips count only on an annotation that was
        // already selected.
        SelectAnnotation(a, !left);
        a->m_nGrip = 0;
    } else if (left) {
        a->m_nGrip = CAnnWnd::GripAt(CAnnWnd::HandleRect(AnnotationWindowRect(a)), point);
        // The handles are out of sight while the button is down; MouseUp shows them again.
        a->m_bHandles = false;
    }
    if (left) {
        a->m_bPressed = true;
        a->m_bMoved = false;
        a->m_pressPoint = point;
        m_pressedAnn = a;
    }
    Repaint();
    return true;
}

bool CAnnotationEditor::MouseMove(QPoint point)
{
    CAnnWnd* a = m_pressedAnn;
    if (!a || !a->m_bPressed)
        return false;
    // The record is untouched during a drag, so the frame is built from the original window and
    // the whole way since the press, not from the last frame. Errors therefore do not add up.
    const QRect window = AnnotationWindowRect(a);
    const QPoint delta = point - a->m_pressPoint;
    a->m_dragRect
        = a->m_nGrip == 0 ? window.translated(delta) : CAnnWnd::ResizedByGrip(window, a->m_nGrip, delta);
    a->m_bMoved = true;
    Repaint();
    return true;
}

bool CAnnotationEditor::MouseUp(short button, QPoint point)
{
    if (m_canvas.GetToolMode() != CImageCanvas::TM_ANN_SELECT)
        return false;
    if (button == 2) {
        CAnnWnd* a = AnnotationAt(point);
        if (a && a == m_selected) {
            QMenu* menu = AnnotationMenu(a->Kind());
            // Menus are kept between uses, so enabling and check marks are brought up to date for
            // this selection before it shows.
            Commands().RefreshMenu(menu);
            menu->popup(m_lead.View().GetWindow()->mapToGlobal(point));
        }
        return true;
    }
    CAnnWnd* a = m_pressedAnn;
    // Another button released during a left drag is taken but does not end the drag.
    if (!a || button != 1)
        return a != nullptr;
    m_pressedAnn = nullptr;
    a->m_bPressed = false;
    if (a->m_bMoved) {
        a->m_bMoved = false;
        // A resize takes the frame as last shown. A move takes the release point, and a release
        // outside the control leaves the annotation in place.
        if (a->m_nGrip != 0)
            SetAnnotationClientRect(a, a->m_dragRect);
        else if (m_lead.View().GetWindow()->rect().contains(point))
            MoveAnnotationBy(a, point - a->m_pressPoint);
    }
    a->m_nGrip = 0;
    // A plain click without movement ends here too, which is how a left click comes to show the
    // handles.
    a->m_bHandles = true;
    Repaint();
    return true;
}

// ---- text

void CAnnotationEditor::BeginTextEdit(CAnnWnd* a)
{
    if (!a || !IsText(a->Kind()))
        return;
    // Selection and handles go first, so no drag or frame remains while the annotation is hidden
    // behind its edit.
    DeselectAnnotation();
    a->m_bEditing = true;
    m_editAnn = a;
    m_edit->m_bSingleLine = a->Kind() == AnnURL;
    m_edit->setFont(a->DisplayFont());
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Text, ColorOfRef(a->m_data.Color));
    m_edit->setPalette(pal);
    const QRect w = AnnotationWindowRect(a);
    // A URL's window fits its text tightly, so its edit gets 40 pixels more width and 8 more
    // height to type in.
    m_edit->setGeometry(w.adjusted(0, 0, a->Kind() == AnnURL ? 40 : 0, a->Kind() == AnnURL ? 8 : 0));
    {
        // Loading the old text must not reach listeners of the edit as if it were typing.
        const QSignalBlocker block(m_edit);
        m_edit->setPlainText(a->m_data.Text);
    }
    // EndTextEdit asks this flag whether the user typed, so it starts from false.
    m_edit->document()->setModified(false);
    m_edit->moveCursor(QTextCursor::End);
    m_edit->show();
    m_edit->raise();
    m_bTextEditing = true;
    m_edit->setFocus();
    Repaint();
}

void CAnnotationEditor::EndTextEdit()
{
    CAnnWnd* a = m_editAnn;
    if (!a)
        return;
    // Cleared before the edit is hidden: if hiding raises editingEnded again, the second call
    // finds no annotation and returns.
    m_editAnn = nullptr;
    m_bTextEditing = false;
    QString text = m_edit->toPlainText();
    if (a->Kind() == AnnURL)
        text = CAnnEdit::OneLine(text);
    // An erased text keeps two blanks, so that the annotation keeps a text.
    if (text.isEmpty())
        text = QStringLiteral("  ");
    // Comparing the texts as well catches what the clean-up changed, such as an empty text that
    // became two blanks.
    const bool modified = m_edit->document()->isModified() || text != a->m_data.Text;
    a->m_data.Text = text;
    m_edit->hide();
    a->m_bEditing = false;
    if (modified)
        MarkAnnotationsChanged();
    if (a->Kind() == AnnURL) {
        // The top left corner stays and the size follows the new text, so the text must be stored
        // before this.
        const QRect w = AnnotationWindowRect(a);
        SetAnnotationClientRect(a, QRect(w.topLeft(), a->UrlTextSize()));
    }
    Repaint();
}

void CAnnotationEditor::OpenUrlOf(CAnnWnd* a)
{
    OpenAnnotationUrl(a->m_data.Text);
}

// ---- creation by a gesture

void CAnnotationEditor::Create(int mode, const QRect& window, int direction)
{
    const MainFrameSettings& s = MainFrame().Settings();
    AnnotationData d;
    d.BackColor = 0xFFFFFF;
    d.PointSize = 160;
    // Kinds without a text keep this font, so every record has complete font fields.
    FontDefaults(d, 160, 400, 0, 0, 0, 128, QStringLiteral("ＭＳ 明朝"));
    switch (mode) {
    case CImageCanvas::TM_ANN_MEMO:
        d.Kind = AnnTextBox;
        FontDefaults(d, s.IETextboxFontSize, s.IETextboxFontWeight, s.IETextboxFontItalic,
            s.IETextboxFontUnderline, s.IETextboxFontStrikethru, s.IETextboxFontCharset, s.IETextboxFontName);
        d.Color = quint32(s.IETextboxFontColor);
        d.BackColor = quint32(s.IETextboxBackColor);
        break;
    case CImageCanvas::TM_ANN_MARKER:
        d.Kind = AnnHilite;
        d.Color = quint32(s.IEHiliteColor);
        break;
    case CImageCanvas::TM_ANN_FILL:
        d.Kind = AnnRedact;
        d.Color = quint32(s.IERedactColor);
        break;
    case CImageCanvas::TM_ANN_ARROW:
        d.Kind = AnnPointer;
        d.Color = quint32(s.IEPointerColor);
        // A stored thickness outside 1 to 8 is pulled to the nearer end: 0 becomes 1 and 12
        // becomes 8.
        d.LineWidth = std::clamp(s.IEPointerThick, 1, 8);
        d.Flags = direction;
        break;
    default:
        d.Kind = AnnURL;
        FontDefaults(d, s.IEUrlFontSize, s.IEUrlFontWeight, s.IEUrlFontItalic, s.IEUrlFontUnderline,
            s.IEUrlFontStrikethru, s.IEUrlFontCharset, s.IEUrlFontName);
        d.Color = quint32(s.IEUrlFontColor);
        d.Text = QStringLiteral("http://");
        break;
    }
    auto owned = std::make_unique<CAnnWnd>(d);
    // The raw pointer stays valid after the move and when the list grows, since only the
    // unique_ptr changes place.
    CAnnWnd* a = owned.get();
    m_annWnds.push_back(std::move(owned));
    SetAnnotationClientRect(a, window);
    // Gives the new object its resolutions and zoom, so the display font is ready when
    // BeginTextEdit copies it.
    PlaceAnnotationFonts();
    if (IsText(d.Kind)) {
        m_canvas.SetToolMode(3076);
        BeginTextEdit(a);
    }
    MarkAnnotationsChanged();
}

// ---- commands

void CAnnotationEditor::RegisterCommands()
{
    std::vector<CommandDef> rows;
    for (const AnnotationCommand& c : AnnotationCommands())
        rows.push_back({.id = c.id,
            .rule =
                [this, &c](CCmdUI& ui) {
                    ui.Enable(m_canvas.isVisible() && AnnotationCommandApplies(c, m_selected));
                    // Only the choices among several carry a check mark.
                    if (c.checked)
                        ui.SetCheck(m_selected && c.checked(m_selected->m_data, c.value));
                },
            .run = [this, id = c.id] { OnAnnotationCommand(id); }});
    Commands().Register(this, rows);
}

// Builds a kind's menu on first use and keeps it. The canvas is the Qt parent and deletes the
// menus; the map only points to them.
QMenu* CAnnotationEditor::AnnotationMenu(int kind)
{
    auto it = m_annMenus.find(kind);
    if (it != m_annMenus.end())
        return it->second;
    auto* menu = new QMenu(&m_canvas);
    static const char* names[] = {"AnnTextBox", "AnnHilite", "AnnRedact", "AnnPointer", "AnnURL"};
    menu->setObjectName(QString::fromLatin1(names[std::clamp(kind, 0, 4)]));
    CCommandRegistry& r = Commands();
    // Adds the commands of one group in table order, so a new choice in the table appears in its
    // submenu without a change here.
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
    // Unknown kinds get the URL menu, and the clamp above keeps their name inside the array: kind
    // 7 takes entry 4.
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

void CAnnotationEditor::OnAnnotationCommand(int command)
{
    const AnnotationCommand* c = FindAnnotationCommand(command);
    CAnnWnd* a = m_selected;
    // With nothing selected the test receives null and has to refuse it, because run dereferences
    // the annotation.
    if (!c || !AnnotationCommandApplies(*c, a))
        return;
    const AnnotationEffect effect = c->run(*a, MainFrame().Settings(), c->value, &m_canvas);
    switch (effect) {
    // Returns before the change mark, so the modified flag and the undo stay as they were.
    case AnnotationEffect::None:
        return;
    case AnnotationEffect::EditText:
        BeginTextEdit(a);
        return;
    case AnnotationEffect::Delete:
        DeselectAnnotation();
        // The object stays in the list, flagged; Annotations() leaves it out, while
        // AnnotationCount() still counts it.
        a->m_bDeleted = true;
        break;
    case AnnotationEffect::Changed:
    case AnnotationEffect::ChangedFitUrl:
        break;
    }
    // The command may have altered the font, so the display font is renewed before the URL is
    // measured with it.
    a->SetDisplayZoom(m_canvas.GetZoom());
    if (effect == AnnotationEffect::ChangedFitUrl) {
        const QRect w = AnnotationWindowRect(a);
        SetAnnotationClientRect(a, QRect(w.topLeft(), a->UrlTextSize()));
    }
    MarkAnnotationsChanged();
    Repaint();
}

// ---- painting

void CAnnotationEditor::Paint(QPainter& p, const QRect& exposed, const QRect& clip) const
{
    if (m_bHidden)
        return;
    // List order puts later annotations on top, matching the backward search in AnnotationAt;
    // change both or neither.
    for (const auto& a : m_annWnds) {
        if (a->m_bDeleted)
            continue;
        const QRect w = AnnotationWindowRect(a.get());
        // Handles reach beyond the window, so an exposed strip may touch only them.
        if (!w.intersects(exposed) && !(a->m_bHandles && CAnnWnd::HandleRect(w).intersects(exposed)))
            continue;
        a->Paint(p, w, clip);
    }
    // Drawn after all annotations so that none covers the frame.
    if (m_pressedAnn && m_pressedAnn->m_bMoved) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // With a 1-pixel pen drawRect covers one pixel more than the width and height, hence the
        // -1.
        p.drawRect(m_pressedAnn->m_dragRect.adjusted(0, 0, -1, -1));
    }
}
