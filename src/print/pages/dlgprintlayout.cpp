/*
 * Lets the user choose orientation, pattern, grid and comment style, and keeps the choices in the
 * print settings that the dialog's pages share. UpdateControls carries the settings into the
 * controls; the handlers carry a change the other way, then have the dialog recount, refresh pages
 * and redraw the sample as needed. Changes to the arrangement pass through ConfirmLayoutReset
 * first, and a refusal puts the control back to the stored value; text position, colours and font
 * skip that question. While code sets the controls, m_updating keeps the combo boxes from
 * reporting it as input.
 */
#include "print/pages/dlgprintlayout.h"

#include "platform/imaging/colorref.h"
#include "platform/ui/messagebox.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/engine/printkind.h"
#include "print/pages/printchooser.h"
#include "shell/controls/colorbutton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("レイアウト");

} // namespace

CDlgPrintLayout::CDlgPrintLayout(CDlgPrint& dialog, QWidget* parent)
    : CPrintPage(dialog, parent)
{
    // The numbers given to Make are the ones UpdateControls and the handlers pass to Item to find
    // the controls again, so a number changed here must change there too.
    auto* orientationBox = new QGroupBox(QStringLiteral("印刷の向き"), this);
    auto* portrait = Make<QRadioButton>(1144, orientationBox);
    portrait->setText(QStringLiteral("縦"));
    auto* landscape = Make<QRadioButton>(1145, orientationBox);
    landscape->setText(QStringLiteral("横"));
    m_orientation = new QButtonGroup(this);
    // The ids are the values of PrintOrientation itself, 0 upright and 1 sideways. The clicked id
    // can thus be stored as it is, and CheckOrientation finds the button by the setting.
    m_orientation->addButton(portrait, 0);
    m_orientation->addButton(landscape, 1);
    auto* ol = new QHBoxLayout(orientationBox);
    ol->addWidget(portrait);
    ol->addWidget(landscape);
    ol->addStretch(1);

    auto* patternBox = new QGroupBox(QStringLiteral("印刷パターン"), this);
    m_pattern = new QButtonGroup(this);
    auto* pl = new QHBoxLayout(patternBox);
    // A button for every pattern, its id in the group the pattern's number.
    for (const CPrintKind* kind : PrintKinds()) {
        auto* b = Make<QRadioButton>(kind->ButtonId(), patternBox);
        b->setText(kind->Name());
        m_pattern->addButton(b, kind->Id());
        pl->addWidget(b);
    }
    pl->addStretch(1);

    auto* gridBox = new QGroupBox(this);
    auto* name = Make<QLabel>(1153, gridBox);
    auto* rowsLabel = Make<QLabel>(1200, gridBox);
    rowsLabel->setText(QStringLiteral("縦"));
    auto* rows = Make<QComboBox>(1197, gridBox);
    auto* times = Make<QLabel>(1245, gridBox);
    times->setText(QStringLiteral("×"));
    auto* colsLabel = Make<QLabel>(1246, gridBox);
    colsLabel->setText(QStringLiteral("横"));
    auto* cols = Make<QComboBox>(1198, gridBox);
    // Entry i stands at index i - 1. This is why the connections below add 1 to the index and
    // UpdateControls subtracts 1.
    for (int i = 1; i <= 10; ++i) {
        rows->addItem(QString::number(i));
        cols->addItem(QString::number(i));
    }
    auto* gl = new QHBoxLayout(gridBox);
    gl->addWidget(name);
    gl->addSpacing(8);
    gl->addWidget(rowsLabel);
    gl->addWidget(rows);
    gl->addWidget(times);
    gl->addWidget(colsLabel);
    gl->addWidget(cols);
    gl->addStretch(1);

    auto* comment = Make<QGroupBox>(1156);
    comment->setTitle(QStringLiteral("コメント"));
    auto* backLabel = Make<QLabel>(1154, comment);
    backLabel->setText(QStringLiteral("背景色"));
    auto* back = Make<CColorButton>(1244, comment);
    auto* textLabel = Make<QLabel>(1157, comment);
    textLabel->setText(QStringLiteral("文字色"));
    auto* text = Make<CColorButton>(1247, comment);
    for (CColorButton* b : {back, text})
        b->setFixedSize(40, 22);
    auto* font = Make<QPushButton>(1149, comment);
    font->setText(QStringLiteral("フォント設定"));
    auto* posLabel = Make<QLabel>(1155, comment);
    posLabel->setText(QStringLiteral("文字位置"));
    auto* pos = Make<QComboBox>(1152, comment);
    // The index is what gets stored as PrintTextPos, so the order of the entries must not change:
    // "中央" is 7, for example.
    for (const char* p : {"左上", "中央上", "右上", "左下", "中央下", "右下", "左中央", "中央", "右中央"})
        pos->addItem(QString::fromUtf8(p));
    auto* cl = new QGridLayout(comment);
    cl->addWidget(backLabel, 0, 0);
    cl->addWidget(back, 0, 1);
    cl->addWidget(textLabel, 0, 2);
    cl->addWidget(text, 0, 3);
    cl->addWidget(font, 1, 0, 1, 2);
    cl->addWidget(posLabel, 1, 2);
    cl->addWidget(pos, 1, 3);
    cl->setColumnStretch(4, 1);

    auto* autoDirection = Make<QCheckBox>(1165);
    autoDirection->setText(QStringLiteral("写真の縦横比によって向きを変える"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(orientationBox);
    layout->addWidget(patternBox);
    layout->addWidget(gridBox);
    layout->addWidget(comment);
    layout->addWidget(autoDirection);
    layout->addStretch(1);

    // idClicked comes only from the user's clicks, not from setChecked, so the two button groups
    // need no m_updating test.
    connect(m_orientation, &QButtonGroup::idClicked, this, [this](int id) { OnOrientation(id); });
    connect(m_pattern, &QButtonGroup::idClicked, this, [this](int id) { OnPattern(id); });
    // currentIndexChanged is emitted for changes made by code too, hence the flag. The connections
    // are made after the lists are filled because adding the first entry already changes the
    // index.
    connect(rows, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_updating)
            OnRows(i + 1);
    });
    connect(cols, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_updating)
            OnColumns(i + 1);
    });
    connect(autoDirection, &QCheckBox::clicked, this, [this] { OnAutoDirection(); });
    connect(pos, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_updating)
            OnTextPosition(i);
    });
    connect(back, &QPushButton::clicked, this, [this] { OnBackColor(); });
    connect(text, &QPushButton::clicked, this, [this] { OnTextColor(); });
    connect(font, &QPushButton::clicked, this, [this] { OnFont(); });
}

const CPrintKind& CDlgPrintLayout::Kind() const
{
    return m_dlg.Engine().Kind();
}

int CDlgPrintLayout::Rows() const
{
    const auto field = Kind().RowsSetting();
    // RowsSetting is a pointer to the settings member that holds the row count of the present
    // pattern. A pattern without one counts as a single row.
    return field ? S().*field : 1;
}

int CDlgPrintLayout::Columns() const
{
    const auto field = Kind().ColumnsSetting();
    return field ? S().*field : 1;
}

void CDlgPrintLayout::CheckOrientation(int orientation)
{
    // A value for which the group has no button gives null and leaves the checked button as it is.
    if (QAbstractButton* b = m_orientation->button(orientation))
        b->setChecked(true);
}

void CDlgPrintLayout::CheckPattern(int pattern)
{
    if (QAbstractButton* b = m_pattern->button(pattern))
        b->setChecked(true);
}

void CDlgPrintLayout::UpdateControls()
{
    // From here to the end of the method the combo boxes' signals are ignored; otherwise showing
    // the settings would run OnRows, OnColumns or OnTextPosition, with their questions and
    // redraws.
    m_updating = true;
    const MainFrameSettings& s = S();
    CheckOrientation(s.PrintOrientation);
    CheckPattern(s.PrintPrnKind);
    const CPrintKind& kind = Kind();
    const bool grid = kind.RowsSetting() != nullptr;
    Item<QLabel>(1153)->setText(kind.Name());
    for (int id : {1153, 1200, 1197})
        Item(id)->setVisible(grid);
    // Columns are shown by a test of their own, so a pattern can offer a choice of rows while its
    // column count stays hidden.
    for (int id : {1245, 1246, 1198})
        Item(id)->setVisible(kind.ChoosesColumns());
    for (int id : {1156, 1154, 1244, 1157, 1247, 1149, 1155, 1152})
        Item(id)->setVisible(kind.PrintsComments());
    auto* autoDirection = Item<QCheckBox>(1165);
    autoDirection->setVisible(kind.TurnsPictures());
    if (kind.TurnsPictures()) {
        autoDirection->setChecked(s.PrintAutoDirection != 0);
        // Without a fixed photo size the box is free. With one, it is greyed if turning is off; if
        // turning is still on, the box keeps its present state.
        if (!s.PrintPicSizeSet)
            autoDirection->setEnabled(true);
        else if (!s.PrintAutoDirection)
            autoDirection->setEnabled(false);
    }
    if (kind.PrintsComments()) {
        // The colour is written straight into the button's field, which repaints nothing by
        // itself; the update() calls below do that.
        Item<CColorButton>(1244)->m_color = ColorOfRef(quint32(s.PrintBackColor));
        Item<CColorButton>(1247)->m_color = ColorOfRef(quint32(s.PrintFontColor));
        Item(1244)->update();
        Item(1247)->update();
        Item<QComboBox>(1152)->setCurrentIndex(std::clamp(s.PrintTextPos, 0, 8));
    }
    // This button belongs to the dialog, not to the page, and is skipped when it is not there. Its
    // caption follows the pattern.
    if (auto* manual = m_dlg.GetDlgItem<QPushButton>(IDC_PRINT_MANUAL_LAYOUT))
        manual->setText(
            kind.HasCalendar() ? QStringLiteral("カレンダー設定") : QStringLiteral("手動レイアウト"));
    if (grid) {
        // Only the display is limited to the list: a stored 12 shows as 10, at index 9, and a
        // stored 0 as 1, at index 0. The setting keeps its value, since m_updating stops the
        // change from being written back.
        Item<QComboBox>(1197)->setCurrentIndex(std::clamp(Rows(), 1, 10) - 1);
        Item<QComboBox>(1198)->setCurrentIndex(std::clamp(Columns(), 1, 10) - 1);
    }
    m_updating = false;
}

void CDlgPrintLayout::OnOrientation(int orientation)
{
    MainFrameSettings& s = S();
    if (s.PrintOrientation == orientation)
        return;
    CVSPrinter& control = *m_dlg.SampleControl();
    const int support = GetOrientationSupport(control);
    // As tested here, 1 rules out sideways, 2 rules out upright, 3 rules out both, and other
    // values leave both open. With support 1, a click on sideways is refused.
    const bool refused = orientation == 0 ? (support == 2 || support == 3) : (support == 1 || support == 3);
    if (refused) {
        ShowMessage(orientation == 0
                ? QStringLiteral("現在、選択されているプリンタは印刷の向きを縦方向に変えることができません。")
                : QStringLiteral(
                    "現在、選択されているプリンタは印刷の向きを横方向に変えることができません。"),
            kCaption);
        // The click has already moved the mark, so each refusal must move it back to the stored
        // orientation.
        CheckOrientation(s.PrintOrientation);
        return;
    }
    if (!ConfirmLayoutReset(kCaption)) {
        CheckOrientation(s.PrintOrientation);
        return;
    }
    // The control and the settings are changed together and before the redraw, so that the sample
    // is drawn with the new orientation.
    control.PageSetup().SetOrientation(orientation);
    s.PrintOrientation = orientation;
    m_dlg.ApplyCopiesPerItem();
    m_dlg.UpdatePage(1);
    m_dlg.DrawSamplePage();
}

void CDlgPrintLayout::OnPattern(int pattern)
{
    MainFrameSettings& s = S();
    if (s.PrintPrnKind == pattern)
        return;
    // The question goes to the clicked pattern, not the present one. Such a pattern needs exactly
    // one item, so an empty job is refused just like one of several pictures.
    if (PrintKindOf(pattern).TakesOnePicture() && m_dlg.Engine().WorkItems().size() != 1) {
        ShowMessage(QStringLiteral("選択画像が一枚以外の場合、カレンダー印刷は行えません。"));
        CheckPattern(s.PrintPrnKind);
        if (QAbstractButton* b = m_pattern->button(s.PrintPrnKind))
            b->setFocus();
        return;
    }
    if (!ConfirmLayoutReset(kCaption)) {
        CheckPattern(s.PrintPrnKind);
        return;
    }
    // The pattern is stored first because Kind(), and with it the row and column settings, follows
    // it. The page count and the controls updated below then belong to the new pattern.
    s.PrintPrnKind = pattern;
    m_dlg.GetPageCount();
    m_dlg.ApplyCopiesPerItem();
    // Which controls a page shows or enables can depend on the pattern, so all four pages are
    // brought up to date.
    for (int page = 0; page < 4; ++page)
        m_dlg.UpdatePage(page);
    m_dlg.DrawSamplePage();
}

void CDlgPrintLayout::OnRows(int rows)
{
    MainFrameSettings& s = S();
    if (rows == Rows())
        return;
    if (!ConfirmLayoutReset(kCaption)) {
        // Setting the index back emits currentIndexChanged again, and without the flag that would
        // re-enter OnRows.
        m_updating = true;
        Item<QComboBox>(1197)->setCurrentIndex(std::clamp(Rows(), 1, 10) - 1);
        m_updating = false;
        return;
    }
    // The count goes into the member of the present pattern, so it has to be stored before the
    // pages are counted again.
    if (const auto field = Kind().RowsSetting())
        s.*field = rows;
    m_dlg.GetPageCount();
    m_dlg.ApplyCopiesPerItem();
    m_dlg.UpdatePage(1);
    m_dlg.UpdatePage(2);
    m_dlg.DrawSamplePage();
}

void CDlgPrintLayout::OnColumns(int columns)
{
    MainFrameSettings& s = S();
    // A pattern without a column setting reads as one column, so choosing 1 there ends here
    // without a question.
    if (columns == Columns())
        return;
    if (!ConfirmLayoutReset(kCaption)) {
        m_updating = true;
        Item<QComboBox>(1198)->setCurrentIndex(std::clamp(Columns(), 1, 10) - 1);
        m_updating = false;
        return;
    }
    if (const auto field = Kind().ColumnsSetting())
        s.*field = columns;
    m_dlg.GetPageCount();
    m_dlg.ApplyCopiesPerItem();
    m_dlg.UpdatePage(1);
    m_dlg.UpdatePage(2);
    m_dlg.DrawSamplePage();
}

void CDlgPrintLayout::OnAutoDirection()
{
    MainFrameSettings& s = S();
    auto* box = Item<QCheckBox>(1165);
    // The click has already changed the box, so a refusal sets it back from the settings.
    // setChecked does not emit clicked, so this handler is not entered again.
    if (!ConfirmLayoutReset(QStringLiteral("余白"))) {
        box->setChecked(s.PrintAutoDirection != 0);
        return;
    }
    // Turning and a fixed photo size exclude each other, so switching turning on drops the fixed
    // size. Switching it off leaves the size setting alone. CDlgPrintMargin::OnPhotoSizeBox does
    // the counterpart.
    if (box->isChecked()) {
        s.PrintAutoDirection = 1;
        s.PrintPicSizeSet = 0;
    } else {
        s.PrintAutoDirection = 0;
    }
    m_dlg.UpdatePage(1);
    m_dlg.ApplyCopiesPerItem();
    m_dlg.DrawSamplePage();
}

void CDlgPrintLayout::OnTextPosition(int index)
{
    S().PrintTextPos = index;
    m_dlg.DrawSamplePage();
}

void CDlgPrintLayout::OnBackColor()
{
    MainFrameSettings& s = S();
    // The chooser works on this copy, so a cancelled choice leaves the setting untouched. No
    // layout question is asked, since a colour moves no part.
    quint32 colour = quint32(s.PrintBackColor);
    const auto custom = PrintCustomColors({{0, quint32(s.PrintBackColor)}, {8, quint32(s.PrintFontColor)}});
    if (!Seam<IPrintChooser>().ChooseColor(this, colour, custom))
        return;
    s.PrintBackColor = int(colour);
    Item<CColorButton>(1244)->m_color = ColorOfRef(colour);
    Item(1244)->update();
    m_dlg.DrawSamplePage();
}

void CDlgPrintLayout::OnTextColor()
{
    MainFrameSettings& s = S();
    quint32 colour = quint32(s.PrintFontColor);
    const auto custom = PrintCustomColors({{0, quint32(s.PrintBackColor)}, {8, quint32(s.PrintFontColor)}});
    if (!Seam<IPrintChooser>().ChooseColor(this, colour, custom))
        return;
    // The setting is a signed number while the colour is unsigned; the cast here and the one above
    // that reads it back undo each other.
    s.PrintFontColor = int(colour);
    Item<CColorButton>(1247)->m_color = ColorOfRef(colour);
    Item(1247)->update();
    m_dlg.DrawSamplePage();
}

void CDlgPrintLayout::OnFont()
{
    MainFrameSettings& s = S();
    // The chooser changes only this copy, and the settings are written after it is accepted. A
    // field added to PrintFont has to be carried in both directions here.
    PrintFont font;
    font.name = s.PrintFontName;
    font.size = s.PrintFontSize;
    font.weight = s.PrintFontWeight;
    font.italic = s.PrintFontItalic != 0;
    font.underline = s.PrintFontUnderline != 0;
    font.strikethrough = s.PrintFontStrikethru != 0;
    font.charset = s.PrintFontCharset;
    if (!ChoosePrintFont(this, font))
        return;
    s.PrintFontName = font.name;
    // The setting holds whole sizes, so a fraction is cut off: 10.5 would be kept as 10.
    s.PrintFontSize = int(font.size);
    s.PrintFontWeight = font.weight;
    s.PrintFontItalic = font.italic ? 1 : 0;
    s.PrintFontUnderline = font.underline ? 1 : 0;
    s.PrintFontStrikethru = font.strikethrough ? 1 : 0;
    s.PrintFontCharset = font.charset;
    UpdateControls();
    m_dlg.DrawSamplePage();
}
