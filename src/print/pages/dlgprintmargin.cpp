/*
 * Edits the margins, the gap between parts and the fixed photo size in whole millimetres and
 * passes them to the print engine, which calculates in twips. UpdateControls fills the edits from
 * the settings; typing runs OnMargin, OnGap or OnPhotoSize, which check the number, store it and
 * redraw the sample. Filling an edit from code emits textChanged as typing does, so these methods
 * share m_guard, and a handler returns at once while it is set. UpdateControls also has effects
 * beyond the page: it cuts stored photo sizes to the cell and gives the pictures a fixed size.
 */
#include "print/pages/dlgprintmargin.h"

#include "platform/ui/messagebox.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/engine/printkind.h"
#include "store/system/mbstring.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kCaption = QStringLiteral("余白");
// This is 1 / 56.7, a twip in millimetres with 56.7 twips to the millimetre, so 5670 twips are
// about 100 mm.
constexpr double kMmPerTwip = 0.01763668430335097;
// The edits of the four margins, top, bottom, left, right.
constexpr int kMarginIds[4] = {4000, 1157, 1158, 1159};

} // namespace

CDlgPrintMargin::CDlgPrintMargin(CDlgPrint& dialog, QWidget* parent)
    : CPrintPage(dialog, parent)
{
    auto* margins = new QGroupBox(QStringLiteral("余白"), this);
    auto* ml = new QGridLayout(margins);
    const char* names[4] = {"上", "下", "左", "右"};
    for (int i = 0; i < 4; ++i) {
        auto* edit = Make<QLineEdit>(kMarginIds[i], margins);
        // Two margins share a row, each taking three columns for name, edit and unit. The right
        // margin, i = 3, lands in row 1, columns 3 to 5.
        ml->addWidget(new QLabel(QString::fromUtf8(names[i]), margins), i / 2, (i % 2) * 3);
        ml->addWidget(edit, i / 2, (i % 2) * 3 + 1);
        ml->addWidget(new QLabel(QStringLiteral("mm"), margins), i / 2, (i % 2) * 3 + 2);
    }
    auto* gapFrame = Make<QGroupBox>(1418);
    auto* gl = new QGridLayout(gapFrame);
    auto* gapLabel = Make<QLabel>(1415, gapFrame);
    gapLabel->setText(QStringLiteral("パーツ間の最低余白"));
    auto* gap = Make<QLineEdit>(1160, gapFrame);
    auto* gapUnit = Make<QLabel>(1416, gapFrame);
    gapUnit->setText(QStringLiteral("mm"));
    auto* note = Make<QLabel>(1417, gapFrame);
    note->setText(QStringLiteral("(パーツ：写真、コメントボックスのこと)"));
    gl->addWidget(gapLabel, 0, 0);
    gl->addWidget(gap, 0, 1);
    gl->addWidget(gapUnit, 0, 2);
    gl->addWidget(note, 1, 0, 1, 3);

    auto* sizeFrame = new QGroupBox(this);
    auto* sl = new QGridLayout(sizeFrame);
    auto* box = Make<QCheckBox>(1173, sizeFrame);
    box->setText(QStringLiteral("写真のサイズを指定する"));
    auto* sizeLabel = Make<QLabel>(1186, sizeFrame);
    sizeLabel->setText(QStringLiteral("写真サイズ"));
    auto* tateLabel = Make<QLabel>(1187, sizeFrame);
    tateLabel->setText(QStringLiteral("縦"));
    auto* tate = Make<QLineEdit>(1170, sizeFrame);
    auto* tateUnit = Make<QLabel>(1188, sizeFrame);
    tateUnit->setText(QStringLiteral("mm"));
    auto* yokoLabel = Make<QLabel>(1189, sizeFrame);
    yokoLabel->setText(QStringLiteral("横"));
    auto* yoko = Make<QLineEdit>(1172, sizeFrame);
    auto* yokoUnit = Make<QLabel>(1190, sizeFrame);
    yokoUnit->setText(QStringLiteral("mm"));
    sl->addWidget(box, 0, 0, 1, 4);
    sl->addWidget(sizeLabel, 1, 0);
    sl->addWidget(tateLabel, 1, 1);
    sl->addWidget(tate, 1, 2);
    sl->addWidget(tateUnit, 1, 3);
    sl->addWidget(yokoLabel, 2, 1);
    sl->addWidget(yoko, 2, 2);
    sl->addWidget(yokoUnit, 2, 3);
    m_sizeFrame = sizeFrame;

    for (int id : {4000, 1157, 1158, 1159, 1160, 1170, 1172}) {
        QLineEdit* e = Edit(id);
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(70);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(margins);
    layout->addWidget(gapFrame);
    layout->addWidget(sizeFrame);
    layout->addStretch(1);

    // The captured index is the side that OnMargin expects, so the order of kMarginIds fixes which
    // setting an edit changes.
    for (int i = 0; i < 4; ++i)
        connect(Edit(kMarginIds[i]), &QLineEdit::textChanged, this, [this, i] { OnMargin(i); });
    connect(gap, &QLineEdit::textChanged, this, [this] { OnGap(); });
    // 1 stands for the height and 0 for the width, in OnPhotoSize as in GetMaxPhotoSize.
    connect(tate, &QLineEdit::textChanged, this, [this] { OnPhotoSize(1); });
    connect(yoko, &QLineEdit::textChanged, this, [this] { OnPhotoSize(0); });
    connect(box, &QCheckBox::clicked, this, [this] { OnPhotoSizeBox(); });
}

QLineEdit* CDlgPrintMargin::Edit(int id) const
{
    return Item<QLineEdit>(id);
}

void CDlgPrintMargin::SetText(int id, int value)
{
    QLineEdit* e = Edit(id);
    const QString text = QString::number(value);
    // Rewriting an equal text would move the cursor to the end. UpdateControls runs while the user
    // is typing a margin, so an edit that already shows the right number is left alone.
    if (e->text() != text)
        e->setText(text);
}

double CDlgPrintMargin::GetMaxPhotoSize(int which) const
{
    double w = 0, h = 0;
    m_dlg.Engine().ComputeCellSize(*m_dlg.SampleControl(), &w, &h);
    // The limit is the size of one cell in twips. A cell that margins and gaps leave with a
    // negative size counts as 0.
    return std::max(0.0, which == 0 ? w : h);
}

void CDlgPrintMargin::UpdateControls()
{
    // The earlier state is saved and put back at the end, because OnMargin and OnGap call this
    // with the guard already set and still need it afterwards.
    const bool guard = m_guard;
    m_guard = true;
    MainFrameSettings& s = S();
    CPrintEngine& e = m_dlg.Engine();
    const CPrintKind& kind = e.Kind();
    Edit(1160)->setEnabled(kind.SpacesParts(e.m_nRows, e.m_nCols));
    const double cellW = GetMaxPhotoSize(0), cellH = GetMaxPhotoSize(1);
    // The comparison is in whole millimetres. A cell 5000 twips wide allows 88 mm, so a stored 100
    // becomes 88 while the engine takes the exact 5000; a stored 88 changes nothing.
    if (s.PrintPicSizeYoko > int(cellW * kMmPerTwip)) {
        s.PrintPicSizeYoko = int(cellW * kMmPerTwip);
        e.m_dPicSizeYoko = cellW;
    }
    if (s.PrintPicSizeTate > int(cellH * kMmPerTwip)) {
        s.PrintPicSizeTate = int(cellH * kMmPerTwip);
        e.m_dPicSizeTate = cellH;
    }
    // The margins are stored one higher than they are shown: a stored 11 appears as 10, and
    // OnMargin adds the 1 again. The gap and the photo sizes are shown as stored.
    SetText(4000, s.PrintMarginTop - 1);
    SetText(1157, s.PrintMarginBottom - 1);
    SetText(1158, s.PrintMarginLeft - 1);
    SetText(1159, s.PrintMarginRight - 1);
    SetText(1160, s.PrintMarginSpace);
    SetText(1170, s.PrintPicSizeTate);
    SetText(1172, s.PrintPicSizeYoko);
    auto* box = Item<QCheckBox>(1173);
    // Under a pattern that takes no fixed size the box appears unchecked, but the setting keeps
    // its value for a pattern that does.
    const bool fixed = s.PrintPicSizeSet && kind.TakesFixedSize();
    if (fixed) {
        for (PicturePart& p : e.m_pictures) {
            p.width = e.m_dPicSizeYoko;
            p.height = e.m_dPicSizeTate;
        }
    }
    box->setChecked(fixed);
    for (int id : {1170, 1172, 1186, 1187, 1188, 1189, 1190})
        Item(id)->setEnabled(fixed);
    // A fixed size and turning exclude each other where the pattern turns
    // pictures: turning on greys the box until the size is switched off.
    if (s.PrintAutoDirection == 0 || !kind.TurnsPictures())
        box->setEnabled(true);
    else if (s.PrintPicSizeSet == 0 && s.PrintAutoDirection == 1)
        box->setEnabled(false);
    Item(1418)->setVisible(kind.RowsSetting() != nullptr);
    m_sizeFrame->setVisible(kind.TakesFixedSize());
    m_guard = guard;
}

void CDlgPrintMargin::OnMargin(int side)
{
    if (m_guard)
        return;
    m_guard = true;
    MainFrameSettings& s = S();
    CPrintEngine& e = m_dlg.Engine();
    CVSPrinter& control = *m_dlg.SampleControl();
    // The limit below is worked out from the printable area, so the mode is set here instead of
    // relying on whoever used the control last.
    control.PageSetup().SetPhysicalPage(false);
    const double span = side == 0 ? control.PageSetup().PageHeight() - e.m_dMarginBottom
        : side == 1               ? control.PageSetup().PageHeight() - e.m_dMarginTop
        : side == 2               ? control.PageSetup().PageWidth() - e.m_dMarginRight
                                  : control.PageSetup().PageWidth() - e.m_dMarginLeft;
    // The span is what the opposite margin leaves of the page. int() cuts towards zero, so both
    // minus signs cancel out: 10000 twips give 176.4, then 176, and a limit of 174 mm. A limit
    // below 0 is raised to 0 in the check.
    const int max = -int(span * -0.01764) - 2;
    int* stored = side == 0 ? &s.PrintMarginTop
        : side == 1         ? &s.PrintMarginBottom
        : side == 2         ? &s.PrintMarginLeft
                            : &s.PrintMarginRight;
    // Starts as the number now shown and is replaced by the checked input. If the check fails,
    // nothing is stored.
    int value = *stored - 1;
    QLineEdit* edit = Edit(kMarginIds[side]);
    if (!ValidateNumberEdit(edit, std::max(0, max), 0, &value)) {
        m_guard = false;
        return;
    }
    bool ok = true;
    if (side == 0 || side == 1) {
        // Top and bottom margins also switch off the header or footer, so the question depends on
        // both facts: manual layout, header or footer, or both at once. With neither, the change
        // goes through unasked. These sides do not use ConfirmLayoutReset, so the manual layout
        // flag is cleared here.
        const bool manual = e.m_bManualLayout;
        const bool on = side == 0 ? s.PrintHeader != 0 : s.PrintFooter != 0;
        QString question;
        if (manual && !on)
            question = QStringLiteral("この処理を行うとレイアウトが基準に戻ります。よろしいですか？");
        else if (!manual && on)
            question = side == 0
                ? QStringLiteral("この処理を行うと ”ヘッダあり” が無効となります。よろしいですか？")
                : QStringLiteral("この処理を行うと ”フッタあり” が無効となります。よろしいですか？");
        else if (manual && on)
            question = side == 0 ? QStringLiteral("この処理を行うとレイアウトが基準に戻り、\n ”ヘッダあり” "
                                                  "が無効となります。\nよろしいですか？")
                                 : QStringLiteral("この処理を行うと手動レイアウトで設定した内容が失われ、 "
                                                  "”フッタあり” が無効となります。よろしいですか？");
        if (!question.isEmpty()) {
            ok = ShowMessage(question, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
            if (ok) {
                e.m_bManualLayout = false;
                (side == 0 ? s.PrintHeader : s.PrintFooter) = 0;
            }
        }
    } else {
        ok = ConfirmLayoutReset(kCaption);
    }
    if (!ok) {
        // The typed text is still in the edit and must give way to the stored margin. The guard
        // stays set during this, and each early return has to release it.
        SetText(kMarginIds[side], *stored - 1);
        m_guard = false;
        return;
    }
    *stored = value + 1;
    // TakeMargins brings the stored value into the engine before anything is calculated from it.
    // UpdateControls comes later because it limits the photo size by the cell, which the new
    // margin may have changed.
    e.TakeMargins();
    m_dlg.ApplyCopiesPerItem();
    UpdateControls();
    // Only the top and bottom margins can have changed PrintHeader or PrintFooter, so the other
    // two sides skip this page.
    if (side == 0 || side == 1)
        m_dlg.UpdatePage(3);
    m_dlg.DrawSamplePage();
    m_guard = false;
}

void CDlgPrintMargin::OnGap()
{
    if (m_guard)
        return;
    m_guard = true;
    MainFrameSettings& s = S();
    int value = s.PrintMarginSpace;
    // The gap has a fixed range of 0 to 999 and, unlike the margins, is stored without an added 1.
    if (!ValidateNumberEdit(Edit(1160), 999, 0, &value)) {
        m_guard = false;
        return;
    }
    if (!ConfirmLayoutReset(kCaption)) {
        SetText(1160, s.PrintMarginSpace);
        m_guard = false;
        return;
    }
    s.PrintMarginSpace = value;
    m_dlg.Engine().TakeMargins();
    m_dlg.ApplyCopiesPerItem();
    UpdateControls();
    m_dlg.DrawSamplePage();
    m_guard = false;
}

void CDlgPrintMargin::OnPhotoSize(int which)
{
    if (m_guard)
        return;
    m_guard = true;
    MainFrameSettings& s = S();
    CPrintEngine& e = m_dlg.Engine();
    // The cell size is cut down to whole millimetres, so the largest number accepted still fits
    // the cell.
    const int max = int(GetMaxPhotoSize(which) * kMmPerTwip);
    // A reference into the settings, so the assignment below stores the size directly. Input that
    // fails the check leaves it as it is.
    int& stored = which == 0 ? s.PrintPicSizeYoko : s.PrintPicSizeTate;
    int value = stored;
    if (ValidateNumberEdit(Edit(which == 0 ? 1172 : 1170), max, 0, &value)) {
        stored = value;
        const double twips = value * kSettingTwipsPerMm;
        (which == 0 ? e.m_dPicSizeYoko : e.m_dPicSizeTate) = twips;
        // Every picture gets the new measure at once in the one direction edited. No layout
        // question is asked here; that was done when the box was switched on.
        for (PicturePart& p : e.m_pictures)
            (which == 0 ? p.width : p.height) = twips;
        m_dlg.DrawSamplePage();
    }
    m_guard = false;
}

void CDlgPrintMargin::OnPhotoSizeBox()
{
    MainFrameSettings& s = S();
    auto* box = Item<QCheckBox>(1173);
    // The click has already changed the box, so it is set back from the setting when the pattern
    // takes no fixed size or the user declines.
    if (!m_dlg.Engine().Kind().TakesFixedSize() || !ConfirmLayoutReset(kCaption)) {
        box->setChecked(s.PrintPicSizeSet != 0);
        return;
    }
    m_dlg.ApplyCopiesPerItem();
    // The stored setting decides the direction, not the box. Switching the size on ends turning by
    // the aspect ratio; switching it off does not bring turning back.
    if (!s.PrintPicSizeSet) {
        s.PrintPicSizeSet = 1;
        s.PrintAutoDirection = 0;
    } else {
        s.PrintPicSizeSet = 0;
    }
    m_dlg.UpdatePage(0);
    // This step gives the pictures the fixed size, so it must follow the change of the setting and
    // come before the sample is drawn.
    UpdateControls();
    m_dlg.DrawSamplePage();
}
