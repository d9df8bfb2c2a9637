// The card dialog's thumbnail grid: the per-file records and their blocks, the
// cells, the scroll range, and the lazy pass that makes the thumbnails of the
// files in view and drops the files that cannot be offered.
#include "platform/ui/messagebox.h"
#include "shell/cardimport/cardthumbnail.h"
#include "shell/cardimport/dlgautoimport.h"
#include "shell/cardimport/importfilelist.h"
#include "store/files/filefunctions.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

// Keeps one thumbnail record per listed file and fills the records only for the part of the list
// in view. LoadFolderThumbnails drives the work: MakeFileThumb converts a picture into the DIB of
// its record, and a file that yields none is taken out by DropFile, after which LayoutList counts
// the rows again. The file names, tick marks, loaded marks, records and blocks are parallel lists
// under one index, so they must shrink together. The grid only points at the records; m_blocks
// owns them.
const QString kCaption = QStringLiteral("自動取り込み");
const QString kThumbsFailed = QStringLiteral("サムネイル表示が正常に行われませんでした。処理を終了します。");

// The 40-byte header of a 32-bit DIB.
void PutInfoHeader(unsigned char* block, int width, int height)
{
    qToLittleEndian<quint32>(40, block);
    qToLittleEndian<qint32>(width, block + 4);
    qToLittleEndian<qint32>(height, block + 8);
    qToLittleEndian<quint16>(1, block + 12);
    qToLittleEndian<quint16>(32, block + 14);
    qToLittleEndian<quint32>(0, block + 16);
    // Four bytes per pixel make each row a multiple of four already, so no padding is added: 160 x
    // 120 gives 160 * 4 * 120 = 76800 bytes.
    qToLittleEndian<quint32>(quint32(width) * 4 * quint32(height), block + 20);
    std::memset(block + 24, 0, 16);
}

} // namespace

// ---- the records ----

void CDlgAutoImport::AllocThumbnails()
{
    // The grid keeps plain pointers into the blocks. Each block is allocated on its own, so its
    // record keeps its address when m_blocks grows or loses an element.
    FreeThumbnails();
    m_blocks.reserve(size_t(m_grid.files.size()));
    for (qsizetype i = 0; i < m_grid.files.size(); ++i) {
        m_blocks.push_back(std::make_unique<ThumbBlocks>());
        m_grid.thumbs.append(&m_blocks.back()->record);
    }
    m_bBlocks = true;
}

void CDlgAutoImport::FreeThumbnails()
{
    // The pointers go before the blocks they point into, so the grid never holds a dangling one.
    m_grid.thumbs.clear();
    m_blocks.clear();
    m_bBlocks = false;
}

// Cells are placed in list coordinates, as if nothing were scrolled. With 4 columns, file 6 lands
// in column 2 of row 1, both counted from 0.
void CDlgAutoImport::PlaceCells()
{
    const int columns = std::max(1, m_grid.columns);
    for (int i = 0; i < m_grid.thumbs.size(); ++i) {
        const int left = (i % columns) * kCardCellPitchX + kCardCellMargin;
        const int top = (i / columns) * kCardCellPitchY + kCardCellMargin;
        m_grid.thumbs[i]->cell = QRect(left, top, kCardCellWidth, kCardCellHeight);
    }
}

// Lays the list out without a scroll bar first and repeats it for the narrower width only if the
// rows do not fit. The visible row count depends on the height alone and holds for both.
void CDlgAutoImport::LayoutList()
{
    const QSize client = m_list->ClientSizeWithoutBar();
    const int h = client.height();
    const int files = int(m_grid.files.size());
    auto layout = [&](int w) {
        m_grid.columns = std::max(1, (w - kCardCellMargin) / kCardCellPitchX);
        // Rounds up so that a part-filled last row counts: 10 files in 4 columns give (10 + 3) / 4
        // = 3 rows.
        m_nRows = (files + m_grid.columns - 1) / m_grid.columns;
        m_grid.rows = m_nRows;
    };
    layout(client.width());
    // Also rounded up: a row that is only partly in view needs its thumbnails too.
    m_nVisibleRows = std::max(1, (h - kCardCellMargin + kCardCellPitchY - 1) / kCardCellPitchY);
    m_grid.visibleRows = m_nVisibleRows;

    if (m_nRows * kCardCellPitchY > h) {
        layout(m_list->ClientWidthWithBar());
        const int visible = m_nVisibleRows * kCardCellPitchY;
        const int r = h < visible ? h + kCardCellHeight - visible : h - visible - kCardCellMargin;
        // With r put in, this is (rows - visible rows) * pitch + h, plus one margin and one cell
        // height when the last visible row is cut off.
        const int maximum = m_nRows * kCardCellPitchY + kCardCellMargin + r;
        // A first display starts at the top; later layouts, such as after a dropped file, keep the
        // user's position.
        m_list->SetScrollInfo(true, maximum, h, m_bFirstDisplay ? 0 : m_list->ScrollPos());
    } else {
        m_list->SetScrollInfo(false, 0, h, 0);
    }
    m_list->viewport()->repaint();
}

void CDlgAutoImport::DropFile(int index)
{
    m_grid.files.removeAt(index);
    m_grid.checkMarks.remove(index, 1);
    m_grid.loadedMarks.remove(index, 1);
    // Record i lives in block i: both go together.
    if (index < m_grid.thumbs.size()) {
        m_grid.thumbs.removeAt(index);
        m_blocks.erase(m_blocks.begin() + index);
    }
    // The files after it move up one index each, and their cells stay with the
    // indexes.
    PlaceCells();
}

bool CDlgAutoImport::MakeFileThumb(int index, const QString& workFolder)
{
    ImportFileThumb& t = *m_grid.thumbs[index];
    const QString name = m_grid.files.at(index);
    // Cleared before anything can fail, so the record never keeps an old picture. A file accepted
    // without a picture keeps these null pointers and still gets its video flag.
    t.header = nullptr;
    t.pixels = nullptr;
    t.width = t.height = 0;
    t.video = 0;
    t.topDown = 0;
    CardThumbnail thumb;
    if (!MakeCardThumbnail(
            DcimPath() + m_cardFolders.value(m_nCurFolder) + u'/' + name, name, workFolder, &thumb))
        return false;
    if (!thumb.picture.isNull()) {
        // The pixels are copied into the record's own block because the QImage ends with this
        // call. The copy relies on 4 bytes per pixel and on w * h * 4 bytes fitting the block.
        ThumbBlocks& blocks = *m_blocks[size_t(index)];
        const QImage& image = thumb.picture;
        const int w = image.width();
        const int h = image.height();
        PutInfoHeader(blocks.header.data(), w, h);
        // DIB rows: the bottom row first.
        for (int y = 0; y < h; ++y)
            std::memcpy(blocks.pixels.data() + size_t(y) * size_t(w) * 4, image.constScanLine(h - 1 - y),
                size_t(w) * 4);
        t.header = blocks.header.data();
        t.pixels = blocks.pixels.data();
        t.width = w;
        t.height = h;
        t.topDown = thumb.topDown;
    }
    t.video = thumb.video ? 1 : 0;
    return true;
}

// Files already marked as loaded are skipped, so a repeated call after scrolling works only on
// what is new in view. CARD_THUMBS_DROPPED tells the caller that the list got shorter and indexes
// have moved.
int CDlgAutoImport::LoadFolderThumbnails()
{
    m_bPlaced = false;
    bool dropped = false;
    const int columns = std::max(1, m_grid.columns);
    const int first = m_list->FirstVisible();
    const int end = first + columns * m_nVisibleRows;
    for (int i = first; i < end; ++i) {
        // The range was fixed before the loop, but dropped files shorten the lists, so the bounds
        // are tested on every turn.
        if (i >= m_grid.files.size() || i >= m_grid.thumbs.size() || m_grid.loadedMarks.at(i))
            continue;
        QString maker;
        if (!GetMakerDataFolder(&maker)) {
            BringMainWindowToFront();
            ShowMessage(kThumbsFailed, kCaption, MB_OK | MB_ICONEXCLAMATION);
            return CARD_THUMBS_FAILED;
        }
        const QString work = maker + QStringLiteral("/Camwarden/tmp");
        QDir().mkpath(work);
        // Emptied before each file, so nothing left from the previous one can be taken for this
        // file's picture.
        DeleteFolderContents(work);

        if (!MakeFileThumb(i, work)) {
            DropFile(i);
            LayoutList();
            dropped = true;
            --i; // the next file moved into this index
            continue;
        }
        // Set only after success. AcceptForCopy later takes this mark as proof that the file can
        // be imported.
        m_grid.loadedMarks[i] = 1;
        // Cells ignore scrolling, so the cell is moved up by the rows above the view: with 4
        // columns and first 8, by two pitches. The rectangle is widened slightly to repaint the
        // edge around the cell as well.
        const QRect cell = m_grid.thumbs[i]
                               ->cell.adjusted(-1, -1, 2, 2)
                               .translated(0, -(first / columns) * kCardCellPitchY);
        m_list->RepaintNow(cell);
        m_bPlaced = true;
    }
    return dropped ? CARD_THUMBS_DROPPED : CARD_THUMBS_OK;
}
