/*
 * Lays out, fills and paints the text pane, and runs the Edit menu on whichever of its fields has
 * the focus. Filling sets the fields, rebuilds the EXIF document as two columns and clears the
 * modified marks last, so that later marks stand for later changes. Both menu methods find their
 * target through one focus lookup and then branch on the kind of field. The sizes measured in the
 * constructor drive the layout on resize, and painting takes the label positions from the
 * resulting field geometry.
 */
#include "viewer/info/viewerinfownd.h"

#include "platform/imaging/colorref.h"
#include "shell/controls/contextmenuedit.h"
#include "shell/controls/numedit.h"
#include "store/services/mainframe.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A template because QPlainTextEdit and QTextEdit offer the same calls but share no base class
// that declares them.
template <class Text> Text* MakeText(QWidget* parent, int id)
{
    auto* t = new Text(parent);
    t->setReadOnly(true);
    t->setProperty("controlId", id);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setFrameShape(QFrame::StyledPanel);
    return t;
}

// The Edit menu's commands on a multi-line field, plain or laid out.
template <class Text> void RunEditCommand(Text* text, int command)
{
    switch (command) {
    case 3038:
        text->undo();
        break;
    case 3041:
        text->cut();
        break;
    case 3042:
        text->copy();
        break;
    case 3043:
        text->paste();
        break;
    // An edit through the text cursor goes past the widget's read-only state, so that state is
    // tested here.
    case 3044:
        if (!text->isReadOnly())
            text->textCursor().removeSelectedText();
        break;
    case 3045:
        text->selectAll();
        text->ensureCursorVisible();
        break;
    default:
        break;
    }
}

// The caller looks at the clipboard once and passes the answer in as clipText.
template <class Text> bool EditCommandEnabled(const Text* text, int command, bool clipText)
{
    switch (command) {
    case 3038:
        return text->document()->isUndoAvailable() && !text->isReadOnly();
    case 3041:
    case 3042:
    case 3044:
        return text->textCursor().hasSelection();
    case 3043:
        return clipText && !text->isReadOnly();
    case 3045:
        return !text->document()->isEmpty();
    default:
        return false;
    }
}

// One line of the EXIF text split into its bracketed label and its value; a
// line that goes on the value above (the picture size's height) has no label.
struct ExifLine {
    QString label;
    QString value;
};

// Drops the tabs before the value, but keeps spaces and later tabs. "【A】\t\tB" gives the label
// "【A】" and the value "B"; "\t\t480" gives no label and "480". An opening bracket that is never
// closed leaves the whole line as the value.
ExifLine SplitExifLine(const QString& line)
{
    ExifLine out;
    const qsizetype close = line.startsWith(QChar(u'【')) ? line.indexOf(QChar(u'】')) : -1;
    if (close >= 0) {
        out.label = line.left(close + 1);
        out.value = line.mid(close + 1);
    } else {
        out.value = line;
    }
    qsizetype start = 0;
    while (start < out.value.size() && out.value.at(start) == QLatin1Char('\t'))
        ++start;
    out.value = out.value.mid(start);
    return out;
}

// In the order of m_date; the text is UTF-8 and is decoded when painted.
const char* const kDateLabels[6] = {"年", "月", "日", "時", "分", "秒"};

} // namespace

CViewerInfoWnd::CViewerInfoWnd(QWidget* parent)
    : QWidget(parent)
{
    m_creator = new CContextMenuEdit(this);
    m_creator->setReadOnly(true);
    m_creator->setMaxLength(50);
    m_creator->setProperty("controlId", 3006);
    m_comment = MakeText<QPlainTextEdit>(this, 3008);
    // Both tables run in the order year, month, day, hour, minute, second, as do m_date and
    // DateField. The limits are digits: four for the year, two for the others.
    static const int ids[6] = {3000, 3001, 3002, 3003, 3004, 3005};
    static const int limits[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        m_date[i] = new CNumEdit(this);
        m_date[i]->setReadOnly(true);
        m_date[i]->setMaxLength(limits[i]);
        m_date[i]->setProperty("controlId", ids[i]);
    }
    m_exif = MakeText<QTextEdit>(this, 3008);
    m_exif->setAcceptRichText(false);
    // A fixed-pitch face so that the values of the EXIF text line up.
    QFont exifFont(QStringLiteral("IPAGothic"));
    // A size in pixels keeps the text independent of the screen's resolution setting.
    exifFont.setPixelSize(12);
    exifFont.setFixedPitch(true);
    exifFont.setStyleHint(QFont::Monospace);
    m_exif->setFont(exifFont);
    // SetExifText measures the labels with the document's default font, so it has to be the font
    // the text is drawn in, or the column would not fit the labels.
    m_exif->document()->setDefaultFont(exifFont);
    // The pane is narrow beside the picture: a value longer than its column
    // wraps within the column, so that every value reads whole without
    // scrolling sideways.
    m_exif->setLineWrapMode(QTextEdit::WidgetWidth);
    m_exif->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_exif->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Measured once from the font at construction; a font set later does not change the layout.
    const QFontMetrics fm(font());
    m_nLabelWidth = fm.horizontalAdvance(QStringLiteral("作成者"));
    m_nLineHeight = fm.height() + 4;
    m_nDigitWidth = fm.horizontalAdvance(QStringLiteral("0000")) + 8;
}

void CViewerInfoWnd::Fill(const ItemData& item, const QString& exifText)
{
    m_creator->setText(item.Creator);
    m_comment->setPlainText(item.Comment);
    const COleDateTime& t = item.ItemDateTime;
    m_date[0]->SetValue(t.GetYear(), 9999, 0);
    m_date[1]->SetValue(t.GetMonth(), 12, 1);
    m_date[2]->SetValue(t.GetDay(), 31, 1);
    m_date[3]->SetValue(t.GetHour(), 23, 0);
    m_date[4]->SetValue(t.GetMinute(), 59, 0);
    m_date[5]->SetValue(t.GetSecond(), 59, 0);
    SetExifText(exifText);
    // Has to come after all the fields are set: inserting text through a cursor, as SetExifText
    // does, marks the document as modified, and AnyModified would then report a change the user
    // never made.
    m_creator->setModified(false);
    m_comment->document()->setModified(false);
    for (CNumEdit* e : m_date)
        e->setModified(false);
    m_exif->document()->setModified(false);
}

bool CViewerInfoWnd::AnyModified() const
{
    bool any
        = m_creator->isModified() || m_comment->document()->isModified() || m_exif->document()->isModified();
    for (CNumEdit* e : m_date)
        any = any || e->isModified();
    return any;
}

// Returns the field itself and not the viewport inside it, so that callers can cast the result to
// its edit class. Null means the focus is outside these fields.
QWidget* CViewerInfoWnd::FocusedField() const
{
    QWidget* f = QApplication::focusWidget();
    if (!f)
        return nullptr;
    if (f == m_creator || f == m_comment || f == m_exif)
        return f;
    for (CNumEdit* e : m_date)
        if (f == e)
            return f;
    // The text views take the focus on their viewport's parent.
    if (f->parentWidget() == m_comment || f->parentWidget() == m_exif)
        return f->parentWidget();
    return nullptr;
}

bool CViewerInfoWnd::HasEditFocus() const
{
    return FocusedField() != nullptr;
}

void CViewerInfoWnd::OnEditCommand(int command)
{
    // With no focused field the pointer is null, the casts below give null as well, and the
    // command does nothing.
    QWidget* f = FocusedField();
    if (auto* line = qobject_cast<QLineEdit*>(f)) {
        switch (command) {
        case 3038:
            line->undo();
            break;
        case 3041:
            line->cut();
            break;
        case 3042:
            line->copy();
            break;
        case 3043:
            line->paste();
            break;
        case 3044:
            // Without a selection, del() removes the character after the cursor, whereas the text
            // views remove a selection and nothing else.
            line->del();
            break;
        case 3045:
            line->selectAll();
            break;
        default:
            break;
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(f)) {
        RunEditCommand(text, command);
    } else if (auto* rich = qobject_cast<QTextEdit*>(f)) {
        RunEditCommand(rich, command);
    }
}

CViewerInfoWnd::CommandState CViewerInfoWnd::OnUpdateEditCommand(int command) const
{
    CommandState s;
    QWidget* f = FocusedField();
    // The range is 3038 to 3045 without 3039 and 3040, which leaves the six commands OnEditCommand
    // knows. For anything else, or without a focused field, handled stays false and the caller
    // keeps its own state.
    if (!f || command == 3039 || command == 3040 || command < 3038 || command > 3045)
        return s;
    s.handled = true;
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // The clipboard may give no data object, hence the null test.
    const bool clipText = clip && clip->hasText();
    if (auto* line = qobject_cast<QLineEdit*>(f)) {
        switch (command) {
        case 3038:
            s.enabled = line->isUndoAvailable();
            break;
        case 3041:
        case 3042:
        case 3044:
            s.enabled = line->hasSelectedText();
            break;
        case 3043:
            s.enabled = clipText && !line->isReadOnly();
            break;
        case 3045:
            s.enabled = !line->text().isEmpty();
            break;
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(f)) {
        s.enabled = EditCommandEnabled(text, command, clipText);
    } else if (auto* rich = qobject_cast<QTextEdit*>(f)) {
        s.enabled = EditCommandEnabled(rich, command, clipText);
    }
    return s;
}

void CViewerInfoWnd::SetExifText(const QString& exifText)
{
    // Each tag is a paragraph of its own: its label stands at the left edge and
    // its value starts in a column as wide as the widest label, and the value's
    // further lines stay in that column (a hanging indent), so that the labels
    // and values read as two columns however narrow the pane is.
    QString text = exifText;
    // A carriage return left in place would end up at the end of each value.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // One final line break is dropped, because the split would turn it into an empty last
    // paragraph.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QFontMetricsF fm(m_exif->document()->defaultFont());
    qreal column = 0;
    std::vector<ExifLine> parts;
    parts.reserve(size_t(lines.size()));
    for (const QString& line : lines) {
        parts.push_back(SplitExifLine(line));
        // The parts keep the index of their line, which the loop that inserts the text relies on.
        column = std::max(column, fm.horizontalAdvance(parts.back().label));
    }
    // Without any label the column stays 0, and the lines go in unchanged with no indent.
    const bool tabular = column > 0;
    // Adds a gap of one space and rounds up: a widest label of 95.5 and a space of 6 give a column
    // of 102.
    if (tabular)
        column = std::ceil(column + fm.horizontalAdvance(QLatin1Char(' ')));

    QTextDocument* doc = m_exif->document();
    doc->clear();
    QTextCursor cursor(doc);
    QTextBlockFormat format;
    if (tabular) {
        // The margin moves the whole paragraph to the column and the negative indent takes its
        // first line back to the left edge. The tab stop then brings the value to the same column
        // where its wrapped lines start.
        format.setLeftMargin(column);
        format.setTextIndent(-column);
        format.setTabPositions({QTextOption::Tab(column, QTextOption::LeftTab)});
    }
    // A line that begins with a tab but has no label still gets an empty label and one tab, so
    // that its value stands under the value above.
    for (size_t i = 0; i < parts.size(); ++i) {
        // A cleared document already has one empty paragraph. The first line takes it over;
        // inserting a block for it would leave a blank line at the top.
        if (i == 0)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        // Without a label (a message such as "no EXIF data") the line is plain.
        if (tabular && (!parts[i].label.isEmpty() || lines[qsizetype(i)].startsWith(QLatin1Char('\t'))))
            cursor.insertText(parts[i].label + QLatin1Char('\t') + parts[i].value);
        else
            cursor.insertText(lines[qsizetype(i)]);
    }
    // Shows the new text from its beginning, wherever the view was scrolled before.
    m_exif->moveCursor(QTextCursor::Start);
}

// Stacks the fields from the top; the gaps of H + 8 above the comment and the EXIF text hold their
// painted headings. With H 20 and L 42, the creator is at 20, the comment at 68, the date at 136,
// the time at 164 and the EXIF text at 213.
void CViewerInfoWnd::resizeEvent(QResizeEvent*)
{
    const int cx = width(), cy = height();
    const int L = m_nLabelWidth, H = m_nLineHeight, D = m_nDigitWidth;
    m_creator->setGeometry(0, H, cx, H);
    m_comment->setGeometry(0, 3 * H + 8, cx, 3 * H);
    const int dateY = 6 * H + 16;
    m_date[0]->setGeometry(L + 8, dateY, D, H);
    // The gaps between the fields leave room for the unit signs. With L 42 and D 40, the year
    // covers 50 to 90, the month starts at 111 and the day at 153.
    const int monthX = L + 8 + D + D / 2 + 1;
    m_date[1]->setGeometry(monthX, dateY, D / 2 + 1, H);
    m_date[2]->setGeometry(monthX + 2 * (D / 2) + 2, dateY, D / 2 + 1, H);
    const int timeY = 7 * H + 24;
    // Half a year field wide and set to its right half, so that with an even D both end at the
    // same edge. The minute and second then stand under the month and day.
    m_date[3]->setGeometry(L + 8 + D / 2, timeY, D / 2, L / 2);
    const int minuteX = L + 8 + 3 * (D / 2) + 1;
    m_date[4]->setGeometry(minuteX, timeY, D / 2 + 1, L / 2);
    m_date[5]->setGeometry(minuteX + 2 * (D / 2) + 2, timeY, D / 2 + 1, L / 2);
    const int exifY = 8 * H + L / 2 + 32;
    // A pane shorter than the fields above would give a negative height, so it stops at 0.
    m_exif->setGeometry(0, exifY, cx, std::max(0, cy - exifY));
}

void CViewerInfoWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The colour is read from the settings at each paint, so a changed one appears with the next
    // repaint.
    p.fillRect(rect(), ColorOfRef(MainFrame().Settings().KankyoColorGradient1));
    QFont label(QStringLiteral("IPAPGothic"));
    label.setPointSize(11);
    p.setFont(label);
    p.setPen(palette().color(QPalette::WindowText));
    const int T = QFontMetrics(label).height() + 1;
    auto at = [&](int x, int y, const QString& text) {
        // drawText places the baseline, so the ascent is added to let y mean the top of the text.
        p.drawText(QPoint(x, y + QFontMetrics(label).ascent()), text);
    };
    at(0, m_creator->geometry().top() - T, QStringLiteral("作成者"));
    at(0, m_comment->geometry().top() - T, QStringLiteral("コメント"));
    // QRect's bottom() is the last row inside the field, so 1 is added to reach its lower edge.
    // The label is set by that edge, beside the field, not above it like the other headings.
    at(0, m_date[0]->geometry().bottom() + 1 - T - 1, QStringLiteral("発行日"));
    for (int i = 0; i < 6; ++i) {
        const QRect r = m_date[i]->geometry();
        // right() + 1 is the field's outer edge, and the second 1 leaves a pixel between the field
        // and its sign.
        at(r.right() + 1 + 1, r.bottom() + 1 - T, QString::fromUtf8(kDateLabels[i]));
    }
    at(0, m_exif->geometry().top() - T, QStringLiteral("Exif情報"));
}
