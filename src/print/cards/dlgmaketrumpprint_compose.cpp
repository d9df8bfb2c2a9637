// The card printing's job: the paper and the design taken for one print or
// preview, and the pages composed on the printing control, one card face or back
// on each label.
#include "platform/ui/messagebox.h"
#include "print/cards/cardface.h"
#include "print/cards/dlgmaketrump.h"
#include "print/cards/dlgmaketrumpprint.h"
#include "print/control/vsprinter.h"
#include "shell/progress/dlgprogressstatus.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTransform>
#include <cmath>
#include <memory>

namespace {

const QString kCaption = QStringLiteral("vorozuza - 印刷");
// Twips per millimetre, about 56.69: an inch is 1440 twips or 25.4 mm. The paper table is in
// millimetres and the drawing positions are in twips.
constexpr double kMm = 1440.0 / 25.4;

// The widest picture handed to the control, in pixels; the control stretches it
// to its drawn size.
constexpr int kMaxPictureWidth = 300;

} // namespace

double CDlgMakeTrumpPrint::X0() const
{
    // Left edge of the current label with the adjustment included. It reads m_leftM at the time of
    // the call, so while DrawBack has the margins swapped it measures from the other one.
    return m_adjustAcross + m_x + m_leftM;
}

double CDlgMakeTrumpPrint::Y0() const
{
    return m_adjustDown + m_y + m_topM;
}

bool CDlgMakeTrumpPrint::PrepareCardJob(CVSPrinter& control, bool ask)
{
    const CardPaperInfo* paper = Paper();
    if (!paper)
        return false;
    // The job works on a copy of the paper and on values taken from the design now. The mode, the
    // card flags and the marked labels are not copied; ComposeCardPages reads them as they are
    // when it runs.
    m_job = *paper;
    m_x = m_y = 0;
    m_sizeW = m_job.PaperSizeW * kMm;
    m_sizeH = m_job.PaperSizeH * kMm;
    m_topM = m_job.PaperTopM * kMm;
    m_leftM = m_job.PaperLeftM * kMm;
    m_rightM = m_job.PaperRightM * kMm;
    m_cardW = m_job.CardSizeW * kMm;
    m_cardH = m_job.CardSizeH * kMm;
    m_gapW = m_job.CardIntervalW * kMm;
    m_gapH = m_job.CardIntervalH * kMm;
    // The cast drops the fraction towards zero: 3 mm is 170.08 twips and becomes 170, and -3 mm
    // becomes -170.
    m_adjustDown = int(m_down->value() * kMm);
    m_adjustAcross = int(m_across->value() * kMm);

    const CardDesign& design = m_owner.Design();
    m_fontName = design.FontName;
    m_fontItalic = design.FontItalic != 0;
    // Both 700 and 1 count as bold; any other weight prints as normal.
    m_fontBold = design.FontBold == 700 || design.FontBold == 1;
    // Whole division, so a stored size of 205 gives 20 points.
    m_fontPoints = design.FontSize / 10;
    m_style = m_owner.LayoutStyle();
    m_backPath = m_owner.BackPicturePath();
    m_pictures = design.pictures;

    // Without a printer the sheets go to a PDF file of their size, named when
    // they are printed; the preview needs no printer at all.
    if (!m_printerName.isEmpty())
        control.PageSetup().SetDevice(m_printerName);
    control.PageSetup().SetColorMode(m_colorMode);
    // Labels are measured from the sheet's edges.
    control.PageSetup().SetPhysicalPage(true);
    // The paper's own code is preferred, then a user-defined size. If the printer offers neither,
    // the control keeps the paper it has, and the user is asked about that only when ask is true.
    if (m_job.PaperTypeNum != kUserPaperSize && control.PageSetup().PaperSizeAvailable(m_job.PaperTypeNum)) {
        control.PageSetup().SetPaperSize(m_job.PaperTypeNum);
        control.PageSetup().SetOrientation(m_job.PaperOrientation);
    } else if (control.PageSetup().PaperSizeAvailable(kUserPaperSize)) {
        // The sheet's own size in twips, given before the paper code that
        // takes it, upright as the sheet's width and height are measured.
        control.PageSetup().SetPaperWidth(m_sizeW);
        control.PageSetup().SetPaperHeight(m_sizeH);
        control.PageSetup().SetPaperSize(kUserPaperSize);
        control.PageSetup().SetOrientation(0);
    } else if (ask
        && ShowMessage(QStringLiteral(
                           "プリンタに適合する用紙設定が見つかりませんでした。\nこのまま作業を続けますか？"),
               kCaption, MB_OKCANCEL)
            != IDOK) {
        return false;
    }
    // Cards are numbered from 1 here. The last one is the number of backs, the highest chosen
    // card, or the whole pack; with nothing chosen it is 0, below m_card, and composing draws no
    // card.
    m_card = 1;
    m_lastCard = m_mode == PM_SOME_BACKS ? BackCount()
        : m_mode == PM_CHOSEN_FACES      ? m_lastChosenCard
                                         : kCardCount;
    control.View().SetPreviewPage(1);
    return true;
}

// Fills the sheets row by row, with m_card as the next card to draw. It starts from the m_card
// that PrepareCardJob set and moves it on, so each composition needs a fresh PrepareCardJob before
// it.
bool CDlgMakeTrumpPrint::ComposeCardPages(CVSPrinter& control)
{
    std::unique_ptr<CDlgProgressStatus> progress;
    if (control.Preview()) {
        progress = std::make_unique<CDlgProgressStatus>(QStringLiteral("vorozuza - 印刷プレビュー"));
        progress->Create(this);
        progress->SetRange(0, m_lastCard);
        progress->SetPos(0);
        progress->SetText(QStringLiteral("印刷プレビューを作成しています。"));
        progress->repaint();
        if (m_onProgress)
            m_onProgress(*progress);
    }
    // Closes the progress window on every way out, including the early returns. Being declared
    // after progress, it runs before the pointer is released.
    const auto closeProgress = qScopeGuard([&progress] {
        if (progress)
            progress->DestroyWindow();
    });
    if (!control.StartDoc())
        return false;
    const bool skipping = m_someLabels->isChecked();
    const bool faces = m_mode == PM_ALL_FACES || m_mode == PM_CHOSEN_FACES;
    int position = 0;
    bool done = m_card > m_lastCard;
    // Pages count from 1 to match the first index of m_skip.
    for (int page = 1; !done; ++page) {
        m_x = m_y = 0;
        for (int r = 0; r < m_job.PaperMatrixH && !done; ++r) {
            for (int c = 0; c < m_job.PaperMatrixW && !done; ++c) {
                // Cards not chosen take no label.
                while (m_mode == PM_CHOSEN_FACES && m_card <= m_lastCard && !m_cardFlags[size_t(m_card - 1)])
                    ++m_card;
                if (m_card > m_lastCard) {
                    done = true;
                    break;
                }
                // Pages past the end of the skip table have no empty labels.
                const bool skip
                    = skipping && page < int(m_skip.size()) && m_skip[size_t(page)][size_t(r)][size_t(c)];
                // An empty label moves the position on but not m_card, so the card meant for it
                // goes to the next label.
                if (!skip) {
                    if (!(faces ? DrawFace(control) : DrawBack(control)))
                        return false;
                    ++m_card;
                    if (progress) {
                        if (progress->CheckCancel())
                            return false;
                        progress->SetPos(++position);
                    }
                }
                m_x += m_cardW + m_gapW;
                // Chosen cards after the last one do not start another label.
                while (m_mode == PM_CHOSEN_FACES && m_card <= m_lastCard && !m_cardFlags[size_t(m_card - 1)])
                    ++m_card;
                // Settled as soon as the last card is drawn, so that a sheet filled exactly is not
                // followed by a blank one: 54 cards at 9 a sheet call NewPage 5 times, not 6.
                if (m_card > m_lastCard)
                    done = true;
            }
            m_x = 0;
            m_y += m_cardH + m_gapH;
        }
        if (!done)
            control.NewPage();
    }
    return control.EndDoc();
}

void CDlgMakeTrumpPrint::DrawOutline(CVSPrinter& c, bool adjusted)
{
    c.SetPenStyle(adjusted ? 0 : 2);
    c.SetFillStyle(1);
    // The unadjusted outline marks where the label should lie by the paper table, the adjusted one
    // where it lies after the user's shift. With both adjustments at 0 they coincide.
    const double left = m_x + m_leftM + (adjusted ? m_adjustAcross : 0);
    const double top = m_y + m_topM + (adjusted ? m_adjustDown : 0);
    c.DrawRectangle(left, top, left + m_cardW, top + m_cardH, 3 * kMm, 3 * kMm);
}

bool CDlgMakeTrumpPrint::DrawFace(CVSPrinter& c)
{
    if (!m_printing) {
        DrawOutline(c, false);
        DrawOutline(c, true);
    }
    // False only when the user chose to stop at a picture that did not load; a card without a
    // picture still gets its marks.
    if (!PrintCardFacePicture(c))
        return false;
    PrintSuitMarks(c);
    // Cards 53 and 54 are the jokers and have no rank.
    if (m_card <= 52)
        PrintRankTexts(c);
    return true;
}

bool CDlgMakeTrumpPrint::DrawBack(CVSPrinter& c)
{
    if (!m_printing)
        DrawOutline(c, false);
    // Backs are placed from the other margin across; both margins are whole
    // twips from the first back on.
    std::swap(m_leftM, m_rightM);
    m_leftM = std::trunc(m_leftM);
    m_rightM = std::trunc(m_rightM);
    // The box limits the size the picture is resampled to. The drawing below stretches the result
    // over the whole card, so m_drawnW and m_drawnH do not set its printed size.
    m_boxW = m_cardW;
    m_boxH = m_cardH;
    QImage picture;
    const int status = PrepareCardPicture(m_backPath, 90, true, c, &picture);
    if (status == 0)
        c.DrawPicture(picture, X0(), Y0(), m_cardW, m_cardH, PA_STRETCH, 0);
    // The margins go back before the status is tested, so that stopping here does not leave them
    // swapped for the next job.
    std::swap(m_leftM, m_rightM);
    m_leftM = std::trunc(m_leftM);
    m_rightM = std::trunc(m_rightM);
    if (status == 2)
        return false;
    if (!m_printing)
        DrawOutline(c, true);
    return true;
}

// Takes the room for the picture from m_boxW and m_boxH, which the caller sets first, and leaves
// the fitted size in m_drawnW and m_drawnH. The picture is only filled in when 0 is returned.
int CDlgMakeTrumpPrint::PrepareCardPicture(
    const QString& path, int rotation, bool back, CVSPrinter& c, QImage* picture)
{
    QImage image = LoadCardPicture(path);
    if (image.isNull()) {
        return ShowMessage(path
                       + QStringLiteral("\nが読み込めませんでした。\nファイルが移動されたか、削除された可能性"
                                        "があります。\n"
                                        "作業を続けますか？"),
                   kCaption, MB_OKCANCEL | MB_ICONEXCLAMATION)
                == IDOK
            ? 1
            : 2;
    }
    // Except in style 2, face pictures lie on their side. The box is swapped to match the picture
    // before it is turned, and swapped back below so the caller sees sizes as they lie on the
    // card.
    const bool turned = !back && m_style != 2;
    if (turned)
        std::swap(m_boxW, m_boxH);
    // The picture's size in twips at its own resolution (96 dpi without one).
    const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96.0;
    const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 96.0;
    const double pw = image.width() * 1440.0 / dpiX, ph = image.height() * 1440.0 / dpiY;
    // The box is already swapped here, so the 10 mm come off along the card's height. The cut does
    // not build up, because the box is set anew for each card.
    if (!back && m_style == 3 && pw < ph)
        m_boxW -= 10 * kMm;
    // Pictures are shrunk to fit but never enlarged, and the smaller factor keeps their
    // proportions: 4500 by 6000 twips in a box of 3000 by 3000 gives 0.667 and 0.5, so 2250 by
    // 3000. A box made negative by a very small card gives 0.
    const double fx = m_boxW < pw ? m_boxW / pw : 1.0;
    const double fy = m_boxH < ph ? m_boxH / ph : 1.0;
    const double factor = std::max(0.0, std::min(fx, fy));
    m_drawnW = float(factor * pw);
    m_drawnH = float(factor * ph);
    // Resampled once to the pixels it takes on the device.
    const int pixelsW = std::max(1, int(m_drawnW / c.PageSetup().TwipsPerPixelX()));
    const int pixelsH = std::max(1, int(m_drawnH / c.PageSetup().TwipsPerPixelY()));
    image = image.scaled(pixelsW, pixelsH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (rotation)
        image = image.transformed(QTransform().rotate(rotation));
    if (turned) {
        std::swap(m_boxW, m_boxH);
        std::swap(m_drawnW, m_drawnH);
    }
    // Only the width is cut, which distorts the pixels, but the proportions return when the
    // control stretches the picture to its drawn size.
    if (image.width() > kMaxPictureWidth)
        image
            = image.scaled(kMaxPictureWidth, image.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    *picture = image;
    return 0;
}

bool CDlgMakeTrumpPrint::PrintCardFacePicture(CVSPrinter& c)
{
    const QString path = m_pictures[size_t(m_card - 1)];
    if (path.isEmpty())
        return true;
    m_boxW = m_cardW - 2 * 10 * kMm;
    m_boxH = m_cardH - 2 * 10 * kMm;
    // Draws one picture centred down the card, and centred across it unless centreX is false, when
    // left is used. The sizes are known only after PrepareCardPicture, so the position is worked
    // out after it.
    auto draw = [&](int rotation, double left, bool centreX) -> int {
        QImage picture;
        const int status = PrepareCardPicture(path, rotation, false, c, &picture);
        if (status != 0)
            return status;
        const double x = centreX ? X0() + m_cardW * 0.5 - m_drawnW * 0.5 : left;
        const double y = Y0() + m_cardH * 0.5 - m_drawnH * 0.5;
        c.DrawPicture(picture, x, y, m_drawnW, m_drawnH, PA_STRETCH, 0);
        return 0;
    };
    int status = 0;
    switch (m_style) {
    case 1:
        // Two copies side by side, turned opposite ways, each get half the width inside the 10 mm
        // borders: 20 mm on a 60 mm card.
        m_boxW = (m_cardW - 20 * kMm) / 2;
        status = draw(-90, X0() + 10 * kMm, false);
        // If the first copy did not load, the second is not tried, so the user is asked once. It
        // is placed from the right edge by its own drawn width, which is not yet known when draw
        // takes its left argument.
        if (status == 0) {
            QImage picture;
            status = PrepareCardPicture(path, 90, false, c, &picture);
            if (status == 0)
                c.DrawPicture(picture, X0() + m_cardW - m_drawnW - 10 * kMm,
                    Y0() + m_cardH * 0.5 - m_drawnH * 0.5, m_drawnW, m_drawnH, PA_STRETCH, 0);
        }
        break;
    case 2:
        status = draw(0, 0, true);
        break;
    case 3:
        m_boxH = m_cardH - 10 * kMm;
        status = draw(-90, 0, true);
        break;
    default:
        status = draw(-90, 0, true);
        break;
    }
    // A missing picture the user accepts (1) counts as success, and the card goes on without it.
    return status != 2;
}

void CDlgMakeTrumpPrint::PrintSuitMarks(CVSPrinter& c)
{
    if (m_card < 1 || m_card > kCardCount)
        return;
    const CardSuit suit = CardSuitOf(m_card - 1);
    const QImage mark = SuitMarkBitmap(suit).scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool joker = suit == SuitJoker;
    const double size = 8 * kMm;
    // The two marks sit in opposite corners, centred 6 mm from the bottom and top edges and turned
    // opposite ways. They start 15 mm in, leaving the outer strip to the rank text; a joker has
    // none, so its marks move 10 mm outwards to 5 mm from the edges.
    c.DrawPicture(mark.transformed(QTransform().rotate(-90)), X0() + (joker ? 5 : 15) * kMm,
        Y0() + m_cardH - 6 * kMm - size * 0.5, size, size, PA_STRETCH, 0);
    c.DrawPicture(mark.transformed(QTransform().rotate(90)),
        X0() + m_cardW - 15 * kMm - size + (joker ? 10 * kMm : 0), Y0() + 6 * kMm - size * 0.5, size, size,
        PA_STRETCH, 0);
}

void CDlgMakeTrumpPrint::PrintRankTexts(CVSPrinter& c)
{
    PrintFont font;
    font.name = m_fontName;
    font.size = m_fontPoints;
    font.weight = m_fontBold ? 700 : 400;
    font.italic = m_fontItalic;
    c.SetFont(font);
    // Thirteen cards to a suit: card 27 gives 26 % 13 + 1 = 1 and card 52 gives 51 % 13 + 1 = 13.
    const int rank = (m_card - 1) % 13 + 1;
    const QString text = RankMarkText(rank);
    // The height is measured after SetFont, because the box and the offset below depend on the
    // design's font and size.
    const double box = c.TextHeight(text) + 2 * kMm;
    // Shifts the text along the card's edge by a share of the box, twice as far for italics and
    // for the rank 10. The two corners use opposite signs, so they mirror each other.
    const double d = (m_fontItalic || rank == 10 ? 0.4 : 0.2) * box;
    c.SetTextColor(m_card >= 27 && m_card <= 52 ? 0xBA : 0);
    c.SetTextAngle(900);
    c.DrawTextBox(text, X0() + 5 * kMm, Y0() + m_cardH - 6 * kMm + d, box, box, 0, 0, 0);
    c.SetTextAngle(-900);
    c.DrawTextBox(text, X0() + m_cardW - 5 * kMm, Y0() + 6 * kMm - d, box, box, 0, 0, 0);
    // Put back to 0 so that the turned rank texts do not affect text drawn later on this control.
    c.SetTextAngle(0);
}
