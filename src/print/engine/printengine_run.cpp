// The printing run: every picture reloaded from its file and handed to the printer
// at device resolution, bounded on its longer side.
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "print/control/vsprinter.h"
#include "print/engine/printengine.h"
#include "print/engine/printkind.h"
#include "shell/progress/dlgprogressstatus.h"

#include <QScopeGuard>
#include <algorithm>

namespace {

// Shown when the document cannot start, when a page fails without having been cancelled, and when
// the document does not end properly. A run the user cancels ends without it.
const QString kPrintFailed
    = QStringLiteral("異常な処理が行われました。正常に印刷することができませんでした。");

} // namespace

// Returns false on a cancel, an item path that cannot be resolved, or a picture that cannot be
// loaded, scaled or turned. It leaves the open document as it is: abandoning it and choosing
// whether to show a message is up to PrintPages.
bool CPrintEngine::PrintPage(CVSPrinter& control, int page)
{
    double cw = 0, ch = 0;
    ComputeCellSize(control, &cw, &ch);
    // These starting values form an empty range: with last below first, no position passes the
    // test in the loop.
    int first = 0, last = -1;
    GetPageItemRange(page, &first, &last);
    const CPrintKind& kind = Kind();
    kind.DrawUnderParts(*this, control);
    const bool border = m_settings.PrintFrame != 0;
    // The whole draw order is walked for each page and entries outside the page's inclusive range
    // are skipped. Overlapping parts therefore stack in draw order, not in position order.
    for (const DrawOrderEntry& e : m_drawOrder) {
        if (e.position < first || e.position > last)
            continue;
        if (e.kind == 0) {
            // CheckCancel may be empty, so it is tested before it is called. Only picture entries
            // ask; comment entries are drawn without a check.
            if (CheckCancel && CheckCancel())
                return false;
            // An item that no longer exists leaves its place empty and the page goes on, whereas a
            // path that does not resolve ends the run.
            if (!ItemExists(e.position))
                continue;
            bool resolved = false;
            const QString path = ItemFilePath(e.position, &resolved);
            if (!resolved)
                return false;
            // Held by reference, because PlacePicturePart may place the part further down and the
            // sizes read after it must be the new ones.
            PicturePart& part = m_pictures[size_t(e.position)];
            const bool turning = TurningApplies();
            CLeadEx image;
            // Only a part already placed has a size to derive the hint from. An unplaced one is
            // loaded without a hint, since its placement is worked out from the picture's own
            // size.
            if (part.placed) {
                // The decoder may stop at the size the printer takes.
                const QSize target = PrintBitmapSize(
                    part.width, part.height, control.PageSetup().TwipsPerPixelX(), kPrintBitmapLimit);
                // Whether this picture turns is known only after loading, so the shorter side
                // serves for both dimensions and suits either direction. Targets of 3000 x 2000
                // and 2000 x 3000 both give a hint of 2000 x 2000.
                const int side = turning ? std::min(target.width(), target.height()) : 0;
                image.SetLoadSizeHint(turning ? side : target.width(), turning ? side : target.height());
            }
            // A picture that does not decode ends the run: printing the page
            // without it would report success for a page that is not whole. It
            // is held at 32 bits, the layout it is resampled and printed in.
            if (image.LoadImageGuarded(path, 32, 1, 1, 1) != 0 || !(image.PictureWidth() > 0))
                return false;
            if (!part.placed) {
                // The unit is a setting of the image itself, so it goes back to pixels as soon as
                // the size in twips has been read.
                image.SetSizeUnit(IMG_UNIT_TWIPS);
                const double tw = image.PictureWidth(), th = image.PictureHeight();
                image.SetSizeUnit(IMG_UNIT_PIXELS);
                PlacePicturePart(e.position, cw, ch, tw, th);
            }
            // A part without area has nothing to print; it is passed over and does not fail the
            // page.
            if (!(part.width > 0 && part.height > 0))
                continue;
            bool turned = false;
            // Annotations go into the image before its pixels are taken below, so they are scaled
            // and turned together with the picture.
            if (m_settings.PrintAnn)
                DrawItemAnnotations(e.position, image, 1.0);
            if (turning)
                turned = PlaceTurned(e.position, control, image);
            const QSize size = PrintBitmapSize(
                part.width, part.height, control.PageSetup().TwipsPerPixelX(), kPrintBitmapLimit);
            // Resampled once, in the layout the picture is held in, to the
            // pixels it takes on the device, and only then turned: the turn
            // moves the printed pixels, not the decoded ones. The control takes
            // it as it is.
            const QImage held = image.PictureImage();
            if (held.isNull())
                return false;
            // The size is that of the part as printed, so a picture still to be turned is scaled
            // to the swapped size. For a part of 2000 x 3000 pixels it becomes 3000 x 2000, and
            // the quarter turn brings it to 2000 x 3000.
            const QSize upright = turned ? size.transposed() : size;
            QImage picture = held.size() == upright
                ? held
                : held.scaled(upright, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (turned && !picture.isNull()) {
                CLead quarter;
                if (quarter.SetImage(picture) != 0
                    || quarter.Rotate(9000, IMG_ROTATE_GROW | IMG_ROTATE_SMOOTH, 0xFFFFFF) != 0)
                    return false;
                picture = quarter.ToImage();
            }
            // A failed scaling or conversion shows up as a null image, and it ends the run just as
            // a failed load does.
            if (picture.isNull())
                return false;
            control.SetPenColor(0);
            control.DrawPicture(
                picture, part.left, part.top, part.width, part.height, PA_STRETCH, border ? 1.0 : 0.0);
            // Drawn after the picture, so that the date stays on top where the two overlap.
            if (m_settings.PrintDate)
                DrawShootingDate(
                    control, e.position, false, turned, part.left, part.top, part.width, part.height);
        } else if (kind.PrintsComments()) {
            CommentPart& comment = m_comments[size_t(e.position)];
            // Placing a comment needs only the picture's size, so the file information is read and
            // the picture is not decoded. If that fails, the sizes stay 0 and the comment is still
            // placed and drawn.
            if (!comment.placed && ItemExists(e.position)) {
                bool resolved = false;
                const QString path = ItemFilePath(e.position, &resolved);
                if (!resolved)
                    return false;
                CLeadEx scratch;
                double tw = 0, th = 0;
                if (scratch.Info().ReadFileInfo(path, 0, 0) == 0) {
                    scratch.SetSizeUnit(IMG_UNIT_TWIPS);
                    tw = scratch.Info().InfoWidth();
                    th = scratch.Info().InfoHeight();
                }
                PlaceCommentPart(control, e.position, cw, ch, tw, th);
            }
            DrawCommentPart(control, e.position, DM_LOADING);
        }
    }
    kind.DrawPageFurniture(*this, control, page);
    return true;
}

// Returns true only when every page of the range was printed and the document ended properly.
// Naming no destination and cancelling also return false, but without a message.
bool CPrintEngine::PrintPages(CVSPrinter& control, int first, int last)
{
    const int count = GetPageCount();
    // The first page is bounded before the last, which may then not fall below it. Of 5 pages, a
    // request for 0 to 9 prints 1 to 5, and one for 4 to 2 prints page 4 alone. Both calls need a
    // count of at least 1.
    first = std::clamp(first, 1, count);
    last = std::clamp(last, first, count);
    const MainFrameSettings& s = m_settings;
    control.SetDocName(QStringLiteral("Orrindav.2.0出力"));
    // Without a printer the printout goes to a PDF file the user names; not
    // naming one prints nothing and is no failure.
    if (!control.PageSetup().ChooseDestination(control.DocName()))
        return false;
    // Preview is off only while the document is made; every return after this point must switch it
    // on again.
    control.SetPreview(false);
    ApplyPrintMargins(control.PageSetup(), s);
    control.SetPrintTime(0);
    if (!control.StartDoc()) {
        control.SetPreview(true);
        ShowMessage(kPrintFailed);
        return false;
    }
    // Each page is told, and the run may be cancelled between two pictures:
    // the printout is then abandoned and nothing of it is left.
    CDlgProgressStatus progress(QStringLiteral("印刷"));
    progress.Create(m_owner);
    // The position counts finished pages, not page numbers: printing pages 3 to 5 runs from 0 to
    // 3.
    progress.SetRange(0, last - first + 1);
    progress.SetPos(0);
    const auto closeProgress = qScopeGuard([&progress] { progress.DestroyWindow(); });
    if (OnPrintProgress)
        OnPrintProgress(progress);
    bool cancelled = false;
    const auto previousCheck = std::move(CheckCancel);
    // Once cancelled is set it stays set and the dialog is not asked again. The function refers to
    // local variables, so it must not stay in CheckCancel after this method returns.
    CheckCancel = [&progress, &cancelled] { return cancelled = cancelled || progress.CheckCancel() != 0; };
    // Declared after the guard that closes the dialog, so it runs first: the earlier check is back
    // in place before the dialog goes.
    const auto restoreCheck = qScopeGuard([this, &previousCheck] { CheckCancel = previousCheck; });
    for (int page = first; page <= last; ++page) {
        progress.SetText(
            QStringLiteral("印刷しています。(%1/%2 ページ)").arg(page - first + 1).arg(last - first + 1));
        const bool printed = PrintPage(control, page);
        // The last call catches a cancel made after the page's final picture check. If the page
        // failed, it is not reached, and cancelled tells a cancel from an error.
        if (!printed || cancelled || CheckCancel()) {
            // The partial printout is abandoned, not handed to the printer.
            control.KillDoc();
            control.SetPreview(true);
            if (!cancelled)
                ShowMessage(kPrintFailed);
            return false;
        }
        progress.SetPos(page - first + 1);
        // A new page is begun only between pages, so no blank one follows the last.
        if (page < last)
            control.NewPage();
    }
    const bool ended = control.EndDoc();
    control.SetPreview(true);
    if (!ended) {
        ShowMessage(kPrintFailed);
        return false;
    }
    return true;
}

QString PaperSizeName(int code)
{
    // Indexed by the Windows paper size code, so the order must not change: 9 is A4 and 43 the
    // postcard. Codes 0, 48 and 49 have no name and hold null.
    static const char* const names[69]
        = {nullptr, "レター、8 1/2 x 11 インチ", "レタースモール、8 1/2 x 11 インチ",
            "タブロイド、11 x 17 インチ", "レジャー、17 x 11 インチ", "リーガル、8 1/2 x 14 インチ",
            "ステートメント、5 1/2 x 8 1/2 インチ", "エグゼクティブ、7 1/2 x 10 1/2 インチ",
            "A3、297 x 420 mm", "A4、210 x 297 mm", "A4 Small、210 x 297 mm", "A5、148 x 210 mm",
            "B4、250 x 354 mm", "B5、182 x 257 mm", "フォリオ、8 1/2 x 13 インチ", "クォート、215 x 275 mm",
            "10 x 14 インチ", "11 x 17 インチ", "ノート、8 1/2 x 11 インチ", "封筒#9、3 7/8 x 8 7/8 インチ",
            "封筒#10、4 1/8 x 9 1/2 インチ", "封筒#11、4 1/2 x 10 3/8 インチ", "封筒#12、4 1/2 x 11 インチ",
            "封筒#14、5 x 11 1/2 インチ", "C サイズ シート", "D サイズ シート", "E サイズ シート",
            "封筒DL、110 x 220 mm", "封筒C5、324 x 458 mm", "封筒C3、229 x 324 mm", "封筒C4、162 x 229 mm",
            "封筒C6、114 x 162 mm", "封筒C65、114 x 229 mm", "封筒B4、250 x 353 mm", "封筒B5、176 x 250 mm",
            "封筒B6、176 x 125 mm", "封筒、110 x 230 mm", "封筒Monarch、3 7/8 x 7 1/2 インチ",
            "封筒、3 5/8 x 6 1/2 インチ", "U.S.スタンダードファンフォールド、14 7/8 x 11 インチ",
            "ドイツスタンダードファンフォールド、8 1/2 x 12 インチ",
            "ドイツリーガルファンフォールド、8 1/2 x 13 インチ", "B4（ISO）、250 x 353 mm",
            "はがき、100 x 148 mm", "9 x 11 インチ", "10 x 11 インチ", "15 x 11 インチ",
            "封筒Invite、220 x 220 mm", nullptr, nullptr, "レターエクストラ、9ｽ x 12 インチ",
            "リーガルエクストラ、9ｽ x 15 インチ", "タブロイド エクストラ、11.69 x 18 インチ",
            "A4 エクストラ、9.27 x 12.69 インチ", "レタートランスバース、8ｽ x 11 インチ",
            "A4 トランスバース、210 x 297 mm", "レターエクストラトランスバース、9ｽ x 12 インチ",
            "スーパーA／スーパーA／A4、227 x 356 mm", "スーパーB／スーパーB／A3、305 x 487 mm",
            "レタープラス、8.5 x 12.69 インチ", "A4 プラス、210 x 330 mm", "A5 トランスバース、148 x 210 mm",
            "B5（JIS） トランスバース、182 x 257 mm", "A3 エクストラ、322 x 445 mm",
            "A5 エクストラ、174 x 235 mm", "B5（ISO） エクストラ、201 x 276 mm", "A2、420 x 594 mm",
            "A3 トランスバース、297 x 420 mm", "A3 エクストラトランスバース、322 x 445 mm"};
    // The range is tested before the table is read; a code outside 0 to 68 or without a name
    // counts as a user-defined size.
    if (code < 0 || code > 68 || !names[code])
        return QStringLiteral("ユーザー定義のサイズ");
    return QString::fromUtf8(names[code]);
}
