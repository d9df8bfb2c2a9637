// Saving the layout shown to a file, reading one back and applying it: a layout
// alone re-arranges the present items on the saved pattern; photos with their
// layout re-create the saved print job in its album.
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/dialogs/dlglayoutload.h"
#include "print/dialogs/dlglayoutsave.h"
#include "print/engine/printkind.h"
#include "print/layoutfile/printlayoutfile.h"
#include "print/manuallayout/dlgmanuallayout.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/records/records.h"

#include <QAbstractButton>
#include <QDir>
#include <algorithm>
#include <array>

namespace {

const QString kApplyError = QStringLiteral("レイアウトの読込中にエラーが発生しました。");

// Half the difference between the sheet and its printable area: where the
// files keep positions, so that another printer's edge does not move them.
double PhysicalOffset(CVSPrinter& control, bool horizontal)
{
    // Measures the page twice, first its printable area and then the whole sheet. With widths of
    // 11000 and 11600 the result is 300, the edge on one side when both sides are equal.
    control.PageSetup().SetPhysicalPage(false);
    const double inner = horizontal ? control.PageSetup().PageWidth() : control.PageSetup().PageHeight();
    control.PageSetup().SetPhysicalPage(true);
    const double outer = horizontal ? control.PageSetup().PageWidth() : control.PageSetup().PageHeight();
    // The mode always ends as printable area, whatever it was on entry, so a caller that needs
    // sheet measures must set it again after this call.
    control.PageSetup().SetPhysicalPage(false);
    return (outer - inner) / 2;
}

// The item's type in the open album; 0 when it no longer exists.
int ItemTypeOf(qint32 itemNo)
{
    ItemData item;
    item.ItemNo = itemNo;
    // The number is tested first, so the database is not asked about zero or a negative number.
    // ItemNo has to be filled in before the call because GetItem looks the record up by it.
    return itemNo > 0 && g_DesktopManager.m_db.GetItem(item) ? item.ItemType : 0;
}

bool IsRootOrNone(int kind)
{
    // ApplyLoadedLayout does not close an album of these kinds before switching, and does not
    // reopen one after a failure.
    return kind == 0 || kind == 0x111 || kind == 0x121 || kind == 0x141;
}

} // namespace

void CDlgManualLayout::SaveLayoutCsv()
{
    const QString base = LayoutBaseFolder();
    // mkpath also succeeds when the folder already exists, so only a real failure to create one
    // ends the save before the dialog appears.
    if (!QDir().mkpath(base) || !QDir().mkpath(base + QStringLiteral("/PictureLayout"))) {
        ShowMessage(kLayoutSaveFailed);
        return;
    }
    CDlgLayoutSave dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    m_strPath = dlg.m_strPath;
    // Mode 0 means photos with their layout and any other value the layout alone. LoadLayoutCsv
    // maps its dialog's mode in the same way, and the two must agree.
    const int kind = dlg.m_nMode == 0 ? LFK_PHOTOS_AND_LAYOUT : LFK_LAYOUT_ONLY;

    CPrintEngine& e = m_print.Engine();
    const MainFrameSettings& s = e.Settings();
    PrintLayoutFile layout;
    layout.kind = kind;
    layout.rows = e.m_nRows;
    layout.cols = e.m_nCols;
    layout.pattern = e.Kind().LayoutFilePattern();
    layout.orientation = s.PrintOrientation;
    layout.paperSize = s.PrintPaperSize;
    layout.settings = s;
    // A saved job names its album by the path of the album's database, because ApplyLoadedLayout
    // searches the registered albums for exactly this path.
    if (kind == LFK_PHOTOS_AND_LAYOUT) {
        int albumKind = 0, number = 0;
        g_DesktopManager.GetCurrentDesktop(&albumKind, &number);
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(albumKind, number);
        if (!entry) {
            ShowMessage(kLayoutWriteError);
            return;
        }
        layout.dbPath = entry->Path;
    }
    // Photos with layout cover every page, while a layout alone covers only the page shown.
    // Without pictures last is -1, so the loop below finds nothing to write in the first case.
    int first = 0, last = int(e.m_pictures.size()) - 1;
    if (kind == LFK_LAYOUT_ONLY)
        e.GetPageItemRange(m_nPage, &first, &last);
    // The rows are written in drawing order, not by position. A later load with photos appends its
    // entries in row order and so gets the stacking back.
    for (const DrawOrderEntry& entry : e.m_drawOrder) {
        if (entry.position < first || entry.position > last)
            continue;
        // The drawing order can hold comment entries even under a pattern that prints none; they
        // must not become rows, since a load would place comments by them.
        if (entry.kind == 1 && !e.Kind().PrintsComments())
            continue;
        LayoutPartRow row;
        double l = 0, t = 0, w = 0, h = 0;
        if (!PartRect(entry.position, entry.kind, &l, &t, &w, &h))
            continue;
        row.left = l, row.top = t, row.width = w, row.height = h;
        row.kind = entry.kind;
        row.itemNo = qint32(e.WorkItems()[size_t(entry.position)]);
        layout.parts.push_back(row);
    }
    // The writer returns the text of its error, and an empty string means success. Both offsets go
    // along because the file's positions are kept independent of the printer's edge.
    const QString message = WritePrintLayoutFile(
        m_strPath, layout, PhysicalOffset(*m_control, true), PhysicalOffset(*m_control, false));
    if (!message.isEmpty())
        ShowMessage(message);
}

void CDlgManualLayout::LoadLayoutCsv()
{
    const QString base = LayoutBaseFolder();
    if (!QDir(base).exists()) {
        ShowMessage(kLayoutNothingToLoad);
        return;
    }
    m_strPath = base;
    CDlgLayoutLoad dlg(base, this);
    const int result = dlg.DoModal();
    // An empty choice gets its own message, whereas any other result than IDOK, such as a cancel,
    // ends silently.
    if (result == CDlgLayoutLoad::kLayoutLoadNothing) {
        ShowMessage(kLayoutNothingToLoad);
        return;
    }
    if (result != IDOK)
        return;
    m_strPath = dlg.m_strPath;
    const int kind = dlg.m_nMode == 0 ? LFK_PHOTOS_AND_LAYOUT : LFK_LAYOUT_ONLY;
    PrintLayoutFile layout;
    // Reading fills only the local layout. The settings and the engine are touched after an Ok, so
    // an unreadable file leaves the present job as it was.
    switch (ReadPrintLayoutFile(
        m_strPath, kind, PhysicalOffset(*m_control, true), PhysicalOffset(*m_control, false), &layout)) {
    case LayoutReadStatus::Ok:
        break;
    case LayoutReadStatus::OpenFailed:
        ShowMessage(kLayoutOpenFailed);
        return;
    case LayoutReadStatus::AccessFailed:
        return;
    case LayoutReadStatus::Invalid:
        ShowMessage(kLayoutReadError);
        return;
    }
    // Only a saved job brings its own settings; a layout alone keeps the present ones apart from
    // the page values set in ApplyLoadedLayout. The settings are copied first because the engine's
    // photo sizes are then derived from them, millimetres becoming twips.
    if (kind == LFK_PHOTOS_AND_LAYOUT) {
        CPrintEngine& e = m_print.Engine();
        MainFrameSettings& s = e.Settings();
        ApplyLayoutFileSettings(layout, s);
        e.TakeMargins();
        e.m_dPicSizeTate = s.PrintPicSizeTate * kSettingTwipsPerMm;
        e.m_dPicSizeYoko = s.PrintPicSizeYoko * kSettingTwipsPerMm;
    }
    (void)ApplyLoadedLayout(layout);
}

bool CDlgManualLayout::ApplyLoadedLayout(const PrintLayoutFile& layout)
{
    CPrintEngine& e = m_print.Engine();
    MainFrameSettings& s = e.Settings();
    CVSPrinter& c = *m_control;
    const bool photos = layout.kind == LFK_PHOTOS_AND_LAYOUT;

    // 1. The page values.
    s.PrintPrnKind = layout.pattern;
    // The pattern has to be in the settings before Kind() is asked below, since the engine's kind
    // follows PrintPrnKind. RowsSetting and ColumnsSetting point to the settings members of that
    // pattern, or are null when it has none.
    e.m_nRows = layout.rows;
    e.m_nCols = layout.cols;
    const CPrintKind& kind = e.Kind();
    if (kind.RowsSetting())
        s.*kind.RowsSetting() = layout.rows;
    if (kind.ColumnsSetting())
        s.*kind.ColumnsSetting() = layout.cols;
    s.PrintOrientation = GetOrientationSupport(c) != 0 ? 0 : layout.orientation;
    c.PageSetup().SetOrientation(s.PrintOrientation);
    s.PrintPaperSize = layout.paperSize;
    c.PageSetup().SetPaperSize(s.PrintPaperSize);
    m_print.ShowPaperName(s.PrintPaperSize);
    ApplyPrintMargins(c.PageSetup(), s);
    m_print.m_bAlbumSwitched = false;

    CDlgPrint::AlbumRef before;
    if (!photos) {
        // A layout alone does not take over the file's stacking: the order is reset here, and step
        // 4 adds entries only for photos.
        e.ResetDrawOrder();
    } else {
        // 3.1 The album, by the exact path of its database.
        int foundKind = 0, foundNumber = 0;
        // This kind is an album kind and hides the print pattern of the same name above. Album
        // numbers start at 1, and a match stops both loops, because the inner condition then fails
        // at once for the next kind too.
        for (const int kind : {0x112, 0x142}) {
            for (int n = 1; n <= g_DesktopManager.GetDesktopCount(kind) && !foundKind; ++n) {
                const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, n);
                if (entry && entry->Path == layout.dbPath) {
                    foundKind = kind;
                    foundNumber = n;
                }
            }
        }
        if (!foundKind) {
            // The message shows the folder only: "D:/albums/trip/data.db" becomes
            // "D:/albums/trip". A path without a slash is shown whole.
            const qsizetype slash = layout.dbPath.lastIndexOf(u'/');
            ShowMessage(QStringLiteral("読込対象となるアルバム\n")
                + (slash < 0 ? layout.dbPath : layout.dbPath.left(slash))
                + QStringLiteral("\nが登録されていません。読込処理を終了します。"));
            return false;
        }
        m_print.m_albumCurrent = {foundKind, foundNumber, false};
        // The open album is remembered before any switch, so that fail can go back to it. If it is
        // already the right one, m_bAlbumSwitched stays false and fail leaves it open.
        g_DesktopManager.GetCurrentDesktop(&before.kind, &before.number, &before.search);
        if (!CDlgPrint::SameAlbum(before, m_print.m_albumCurrent)) {
            if (!IsRootOrNone(before.kind))
                g_DesktopManager.CloseDesktop(0);
            (void)g_DesktopManager.OpenDesktop(foundKind, foundNumber, false);
            m_print.m_bAlbumSwitched = true;
        }
        // The order matters: the former items are kept before they are overwritten, and the parts
        // are rebuilt from the new ones. Each item starts with one copy, and the emptied drawing
        // order is refilled in step 4.
        m_print.WorkItemsAtOpen() = e.WorkItems();
        e.WorkItems().assign(layout.itemNos.begin(), layout.itemNos.end());
        e.RebuildParts();
        e.m_copies.assign(e.WorkItems().size(), 1);
        e.m_drawOrder.clear();
    }

    // 4. The parts: pictures take the picture rows in turn and comments the
    // comment rows, each starting over at its first row.
    auto fail = [&] {
        ShowMessage(kApplyError);
        // Only an album that was really switched is closed again, and the earlier one is reopened
        // with its search flag. Returning false lets the steps below end with "return fail()".
        if (photos && m_print.m_bAlbumSwitched) {
            g_DesktopManager.CloseDesktop(0);
            if (!IsRootOrNone(before.kind))
                (void)g_DesktopManager.OpenDesktop(before.kind, before.number, before.search);
        }
        return false;
    };
    // The counts are taken only now, because RebuildParts may have replaced both lists.
    const int pictures = int(e.m_pictures.size());
    const int comments = int(e.m_comments.size());
    const auto hasKind = [&](int kind) {
        return std::any_of(layout.parts.begin(), layout.parts.end(),
            [kind](const LayoutPartRow& r) { return r.kind == kind; });
    };
    // A kind without rows is done at once: its parts keep their placement.
    bool picturesDone = pictures == 0 || !hasKind(0);
    bool commentsDone = layout.pattern == 0 || comments == 0 || !hasKind(1);
    CLeadEx scratch;
    int i = 0, j = 0;
    // The rows are walked round and round until both kinds are used up. With two picture rows, no
    // comment rows and five pictures, the rows serve as 1, 2, 1, 2, 1, and the sixth visit finds i
    // at 5 and ends the loop. A kind still open has at least one row, so the loop terminates; the
    // test for empty parts also keeps the modulo from dividing by zero.
    for (size_t k = 0; !layout.parts.empty() && !(picturesDone && commentsDone);
         k = (k + 1) % layout.parts.size()) {
        const LayoutPartRow& row = layout.parts[k];
        if (row.kind == 0) {
            if (i >= pictures) {
                picturesDone = true;
                continue;
            }
            double w = 0, h = 0;
            bool query = true;
            // The picture's size comes from the loaded image for a layout alone, from the row for
            // a deleted item, and otherwise from the file. The image's unit is switched to twips
            // just for the measuring and then back to pixels, as the image stays in use.
            if (!photos && e.m_pictures[size_t(i)].loaded && e.m_pictures[size_t(i)].image) {
                CLeadEx& img = *e.m_pictures[size_t(i)].image;
                img.SetSizeUnit(IMG_UNIT_TWIPS);
                w = img.PictureWidth();
                h = img.PictureHeight();
                img.SetSizeUnit(IMG_UNIT_PIXELS);
                query = false;
            } else if (photos && ItemTypeOf(qint32(e.WorkItems()[size_t(i)])) == 0) {
                // A deleted item keeps the saved rectangle.
                w = row.width;
                h = row.height;
                query = false;
            }
            if (query) {
                ItemData item;
                QString folder;
                if (!g_DesktopManager.GetItemFolder(
                        qint32(e.WorkItems()[size_t(i)]), &item, &folder, !photos))
                    return fail();
                // Only the file's information is read here, not the picture itself. Any result
                // other than 0 gives up the whole load.
                if (scratch.Info().ReadFileInfo(ItemFilePath(folder, item), 0, 0) != 0)
                    return fail();
                scratch.SetSizeUnit(IMG_UNIT_TWIPS);
                w = scratch.Info().InfoWidth();
                h = scratch.Info().InfoHeight();
                scratch.SetSizeUnit(IMG_UNIT_PIXELS);
            }
            // Written as a negation so that a NaN is caught as well as zero and negative sizes.
            // The picture then takes the row's own proportions.
            if (!(w > 0 && h > 0)) {
                w = row.width;
                h = row.height;
            }
            // The picture keeps its proportions and is centred in the row's rectangle. With a row
            // 4000 by 3000, a picture 6000 by 3000 and a scale of 2/3, it becomes 4000 by 2000 and
            // starts 500 below the row's top.
            const double scale = FitScale(row.width, row.height, w, h);
            PicturePart& p = e.m_pictures[size_t(i)];
            p.width = scale * w;
            p.height = scale * h;
            p.left = row.left + (row.width - p.width) * 0.5;
            p.top = row.top + (row.height - p.height) * 0.5;
            p.placed = true;
            if (photos) {
                e.m_drawOrder.push_back({i, 0});
                // Under pattern 0 the comment side counts as done from the start, so the picture
                // adds the comment entry for its position itself.
                if (layout.pattern == 0)
                    e.m_drawOrder.push_back({i, 1});
            }
            ++i;
        } else {
            if (j >= comments) {
                commentsDone = true;
                continue;
            }
            // A comment takes the row's rectangle as it is, without the fitting that pictures get.
            CommentPart& part = e.m_comments[size_t(j)];
            part.left = row.left;
            part.top = row.top;
            part.width = row.width;
            part.height = row.height;
            part.placed = true;
            if (photos) {
                ItemData item;
                item.ItemNo = qint32(e.WorkItems()[size_t(j)]);
                // Comment j belongs to work item j. Its text is read afresh from the album, and a
                // deleted item gets an empty one instead of failing the load.
                if (ItemTypeOf(item.ItemNo) != 0) {
                    if (!g_DesktopManager.m_db.GetItem(item))
                        return fail();
                    part.text = item.Comment;
                } else {
                    part.text.clear();
                }
                e.m_drawOrder.push_back({j, 1});
            }
            ++j;
        }
    }

    // 5. Page count; the drawing order keeps two entries a position, page by
    // page, which the front and back buttons count on: a part that no row
    // placed gets its entries below the page's others.
    e.GetPageCount();
    if (photos) {
        // The lower bound of 1 keeps the division below valid. With 2 by 2 parts and six pictures,
        // position 5 gives 5 / 4 = 1, the second page.
        const int perPage = std::max(1, e.m_nRows * e.m_nCols);
        std::vector<std::vector<DrawOrderEntry>> pages(size_t(std::max(1, e.m_nPageCount)));
        std::vector<std::array<bool, 2>> seen(size_t(pictures), {false, false});
        for (const DrawOrderEntry& entry : e.m_drawOrder) {
            // Entries outside the pictures and repeated ones are dropped, so no position can end
            // up with more than one entry of a kind.
            if (entry.position < 0 || entry.position >= pictures
                || seen[size_t(entry.position)][size_t(entry.kind)])
                continue;
            seen[size_t(entry.position)][size_t(entry.kind)] = true;
            pages[size_t(std::min(entry.position / perPage, int(pages.size()) - 1))].push_back(entry);
        }
        e.m_drawOrder.clear();
        for (size_t p = 0; p < pages.size(); ++p) {
            // For the second page of six pictures at four a page this gives positions 4 to 5.
            // Missing entries are added before the page's own ones, and what is drawn earlier lies
            // lower.
            const int firstPos = int(p) * perPage;
            const int lastPos = std::min(pictures, firstPos + perPage) - 1;
            for (int pos = firstPos; pos <= lastPos; ++pos)
                for (int kind = 0; kind < 2; ++kind)
                    if (!seen[size_t(pos)][size_t(kind)])
                        e.m_drawOrder.push_back({pos, kind});
            e.m_drawOrder.insert(e.m_drawOrder.end(), pages[p].begin(), pages[p].end());
        }
    }
    // The selection is an index into the old arrangement, so it is dropped before the first page
    // is shown.
    m_nSelPos = -1;
    m_nPage = 1;
    ShowPage(1);
    UpdateButtons(true);
    return true;
}
