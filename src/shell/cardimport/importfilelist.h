#pragma once
// The card dialog's scrolling file list: a grid of cells of 160 x 120 pixels, each
// showing a card file's thumbnail (or, without one, the file's name) and a check
// mark when the file is chosen. A click on a cell toggles its mark; the list
// scrolls by whole rows of 130 pixels, and after each scroll asks the dialog for
// the thumbnails that came into view.
#include <QAbstractScrollArea>
#include <QImage>

class CDlgAutoImport;

class CImportFileList : public QAbstractScrollArea
{
public:
    explicit CImportFileList(CDlgAutoImport* dialog, QWidget* parent = nullptr);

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void OnScrolled(int value);
    int FileCount() const;

    CDlgAutoImport* m_dialog;
    int m_nFirstVisible = 0;
    int m_nScrollPos = 0;
    bool m_bScrolling = false;
    bool m_bSettingBar = false;
};
