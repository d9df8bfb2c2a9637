#pragma once
// The card dialog's scrolling file list: a grid of cells of 160 x 120 pixels, each
// showing a card file's thumbnail (or, without one, the file's name), framed in red
// when the file is chosen. The list only shows: the files, marks and
// thumbnail records are the dialog's (ImportFileGrid), and what the user does
// with the list goes back as signals. The list scrolls by whole rows of 130
// pixels; after each scroll the dialog makes the thumbnails that came into view.
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>

// Grid geometry of the file list, in pixels.
inline constexpr int kCardCellWidth = 160;
inline constexpr int kCardCellHeight = 120;
inline constexpr int kCardCellPitchX = 170;
inline constexpr int kCardCellPitchY = 130;
inline constexpr int kCardCellMargin = 10;
// A thumbnail's pixel block holds 160 x 120 pixels of 4 bytes; its header block a
// 40-byte bitmap header and at most 256 colour entries.
inline constexpr int kCardPixelBlockSize = kCardCellWidth * kCardCellHeight * 4;
inline constexpr int kCardHeaderBlockSize = 40 + 256 * 4;

// The thumbnail record of one listed card file. header and pixels point into the
// file's blocks while it has a picture and are null otherwise. The pixel rows are
// those of a DIB: bottom-up unless topDown is set.
struct ImportFileThumb {
    unsigned char* header = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    QRect cell; // the file's cell before scrolling
    int video = 0; // 1 for a video, also when no frame could be taken
    int topDown = 0; // 1 when the pixel rows run from the top down
};

// What the list shows: the files of the card folder, their check marks, their
// loaded marks (the thumbnail was made) and thumbnail records, indexed alike, and
// the number of columns the cells are laid out in, the rows in all and the rows
// that fit the list.
struct ImportFileGrid {
    QStringList files;
    QByteArray checkMarks;
    QByteArray loadedMarks;
    QList<ImportFileThumb*> thumbs;
    int columns = 0;
    int rows = 0;
    int visibleRows = 0;
};

// The stops of the list's scroll range: one per row that can come first, evenly
// spaced over the range, the last at its limit.
struct ImportListStops {
    int count = 0;
    int step = 0;
    int limit = 0;
    // The position of stop k.
    int Value(int k) const;
    // The stop a position belongs to: the first whose value lies within half a
    // step (and a pixel) of it.
    int Of(int pos) const;
};
// Stops for rows in all, rows that fit, the client height and the bar's limit.
ImportListStops ImportListStopsFor(int rows, int visibleRows, int clientHeight, int limit);

class CImportFileList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // The grid outlives the list (the dialog owns both).
    explicit CImportFileList(const ImportFileGrid* grid, QWidget* parent = nullptr);

    // Index of the first visible file and the scroll position in pixels; the
    // dialog sets both to 0 when it shows a folder.
    int FirstVisible() const { return m_nFirstVisible; }
    int ScrollPos() const { return m_nScrollPos; }
    void ResetScroll();

    // Client size without and with the vertical scroll bar.
    QSize ClientSizeWithoutBar() const;
    int ClientWidthWithBar() const;
    // Sets up the vertical bar: shown with that range, page and position, or hidden.
    void SetScrollInfo(bool shown, int maximum, int page, int pos);

    // Scrolls so that the row becomes the first visible one, as the bar and the
    // wheel do.
    void ScrollToRow(int row);
    // The picture of file i as the cell shows it (null without picture).
    QImage CellImage(int index) const;
    // Redraws that part of the list at once.
    void RepaintNow(const QRect& rect);
    // The file whose cell holds the point strictly inside (its frame line does
    // not count); -1 when none.
    int CellAt(const QPoint& point) const;
    ImportListStops Stops() const;

signals:
    // A click on the cell of file `index`.
    void CellClicked(int index);
    // The list now starts at that row (FirstVisible is up to date).
    void Scrolled(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void OnScrolled(int value);
    void OnBarAction(int action);
    int FileCount() const;

    const ImportFileGrid* m_grid;
    int m_nFirstVisible = 0;
    int m_nScrollPos = 0;
    bool m_bSettingBar = false;
};
