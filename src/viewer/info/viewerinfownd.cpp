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
#include <QTextCursor>

namespace {

QPlainTextEdit* MakeText(QWidget* parent, int id)
{
    auto* t = new QPlainTextEdit(parent);
    t->setReadOnly(true);
    t->setProperty("controlId", id);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setFrameShape(QFrame::StyledPanel);
    return t;
}

const char* const kDateLabels[6] = {"年", "月", "日", "時", "分", "秒"};

} // namespace

CViewerInfoWnd::CViewerInfoWnd(QWidget* parent)
    : QWidget(parent)
{
    m_creator = new CContextMenuEdit(this);
    m_creator->setReadOnly(true);
    m_creator->setMaxLength(50);
    m_creator->setProperty("controlId", 3006);
    m_comment = MakeText(this, 3008);
    static const int ids[6] = {3000, 3001, 3002, 3003, 3004, 3005};
    static const int limits[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        m_date[i] = new CNumEdit(this);
        m_date[i]->setReadOnly(true);
        m_date[i]->setMaxLength(limits[i]);
        m_date[i]->setProperty("controlId", ids[i]);
    }
    m_exif = MakeText(this, 3008);
    // A fixed-pitch face so that the tab layout of the EXIF text lines up.
    QFont exifFont(QStringLiteral("IPAGothic"));
    exifFont.setPixelSize(12);
    exifFont.setFixedPitch(true);
    exifFont.setStyleHint(QFont::Monospace);
    m_exif->setFont(exifFont);
    m_exif->setTabStopDistance(QFontMetrics(exifFont).horizontalAdvance(QLatin1Char(' ')) * 8);
    // Each line of the tab layout stays one line ("(h)" under "(w)"): a line
    // wider than the pane scrolls sideways rather than breaking at its tabs.
    m_exif->setLineWrapMode(QPlainTextEdit::NoWrap);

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
    m_exif->setPlainText(exifText);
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
            line->del();
            break;
        case 3045:
            line->selectAll();
            break;
        default:
            break;
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(f)) {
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
}

CViewerInfoWnd::CommandState CViewerInfoWnd::OnUpdateEditCommand(int command) const
{
    CommandState s;
    QWidget* f = FocusedField();
    if (!f || command == 3039 || command == 3040 || command < 3038 || command > 3045)
        return s;
    s.handled = true;
    const QMimeData* clip = QApplication::clipboard()->mimeData();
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
        switch (command) {
        case 3038:
            s.enabled = text->document()->isUndoAvailable() && !text->isReadOnly();
            break;
        case 3041:
        case 3042:
        case 3044:
            s.enabled = text->textCursor().hasSelection();
            break;
        case 3043:
            s.enabled = clipText && !text->isReadOnly();
            break;
        case 3045:
            s.enabled = !text->toPlainText().isEmpty();
            break;
        }
    }
    return s;
}

void CViewerInfoWnd::resizeEvent(QResizeEvent*)
{
    const int cx = width(), cy = height();
    const int L = m_nLabelWidth, H = m_nLineHeight, D = m_nDigitWidth;
    m_creator->setGeometry(0, H, cx, H);
    m_comment->setGeometry(0, 3 * H + 8, cx, 3 * H);
    const int dateY = 6 * H + 16;
    m_date[0]->setGeometry(L + 8, dateY, D, H);
    const int monthX = L + 8 + D + D / 2 + 1;
    m_date[1]->setGeometry(monthX, dateY, D / 2 + 1, H);
    m_date[2]->setGeometry(monthX + 2 * (D / 2) + 2, dateY, D / 2 + 1, H);
    const int timeY = 7 * H + 24;
    m_date[3]->setGeometry(L + 8 + D / 2, timeY, D / 2, L / 2);
    const int minuteX = L + 8 + 3 * (D / 2) + 1;
    m_date[4]->setGeometry(minuteX, timeY, D / 2 + 1, L / 2);
    m_date[5]->setGeometry(minuteX + 2 * (D / 2) + 2, timeY, D / 2 + 1, L / 2);
    const int exifY = 8 * H + L / 2 + 32;
    m_exif->setGeometry(0, exifY, cx, std::max(0, cy - exifY));
}

void CViewerInfoWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorOfRef(MainFrame().Settings().KankyoColorGradient1));
    QFont label(QStringLiteral("IPAPGothic"));
    label.setPointSize(11);
    p.setFont(label);
    p.setPen(palette().color(QPalette::WindowText));
    const int T = QFontMetrics(label).height() + 1;
    auto at = [&](int x, int y, const QString& text) {
        p.drawText(QPoint(x, y + QFontMetrics(label).ascent()), text);
    };
    at(0, m_creator->geometry().top() - T, QStringLiteral("作成者"));
    at(0, m_comment->geometry().top() - T, QStringLiteral("コメント"));
    at(0, m_date[0]->geometry().bottom() + 1 - T - 1, QStringLiteral("発行日"));
    for (int i = 0; i < 6; ++i) {
        const QRect r = m_date[i]->geometry();
        at(r.right() + 1 + 1, r.bottom() + 1 - T, QString::fromUtf8(kDateLabels[i]));
    }
    at(0, m_exif->geometry().top() - T, QStringLiteral("Exif情報"));
}
