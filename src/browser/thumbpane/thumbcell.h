#pragma once
// One item of the thumbnail pane: a light object, not a window, that the pane
// places, paints and hit-tests. It draws the item as a raised block of stacked
// sections (title, picture, comment, shooting date, pixel size, favourite marks)
// and keeps the item's selected state. Its picture is fetched, and repaired when
// stale, just after the first paint that needed it, never during a paint.
#include "browser/thumbpane/thumbimage.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CDataThumbWnd;
class QPainter;
struct ItemEntry;
struct ThumbData;

// The picture box of a display mode, in pixels.
QSize ThumbPictureBox(int displayMode);
// A stored thumbnail of w x h fitted into the box with its aspect kept.
QSize FitThumbToBox(int w, int h, const QSize& box);

class CThumbCell
{
public:
    explicit CThumbCell(CDataThumbWnd* pane);
    virtual ~CThumbCell();
    CThumbCell(const CThumbCell&) = delete;
    CThumbCell& operator=(const CThumbCell&) = delete;

    // Shows item `index` at (x, y) in content coordinates ((0, 0): not placed);
    // the picture comes with `thumb` when it holds bytes, else at the first paint.
    void Setup(int index, const ThumbData* thumb, int width, int height, int x, int y, int flag);

    // The cell's entry in the browser context's selection: the cell keeps no
    // state of its own, it draws and writes the context's.
    void SetSelected(bool selected);
    bool IsSelected() const;
    int GetIndex() const { return m_nIndex; }
    void SetIndex(int index) { m_nIndex = index; }
    bool IsPlaced() const { return m_bPlaced; }
    void SetPlaced(bool placed) { m_bPlaced = placed; }
    // The item shown, null when the index is beyond the item array.
    const ItemEntry* Entry() const;
    // The item number of the entry given at Setup (it follows the cell when the
    // entries are reordered).
    qint32 ItemNo() const { return m_nItemNo; }

    // 3 when the point (cell coordinates) lies in a shown section, else 0.
    int HitTest(const QPoint& point) const;
    // Recomputes the sections for the pane's mode and captions, keeping the top
    // centre where it is.
    void Relayout();
    void ComputeLayout();

    // Top centre in content coordinates ((0, 0) without an item).
    QPoint GetAnchor() const;
    void MoveToContentPoint(const QPoint& anchor);
    QSize GetCellSize() const;
    // The cell's rectangle in content coordinates.
    QRect ContentRect() const;

    void ShowCell(bool show);
    bool IsShown() const { return m_bShown; }

    // Sections in cell coordinates.
    QRect TitleRect() const { return m_rcTitle; }
    QRect PictureSectionRect() const { return m_rcPicture; }
    QRect CommentRect() const { return m_rcComment; }
    QRect DateRect() const { return m_rcDate; }
    QRect SizeRect() const { return m_rcSize; }
    QRect TagRect() const { return m_rcTags; }
    // The picture section in the pane's client coordinates.
    QRect GetPictureRect() const;
    void InvalidatePicture();

    // The picture is fetched again at the next paint.
    void ClearPicture();
    // Builds the picture from a thumbnail row's bytes; false when they cannot be
    // read as a picture (the holder stays empty).
    bool MakePictureFromThumbData(const ThumbData& thumb);
    // The first paint's work that must not run inside a paint: the thumbnail row
    // (repaired when older than the file), whether the item has a text and its
    // pixel size. After an eviction only the picture is read again.
    void Fetch();
    bool NeedsFetch() const;
    // The same for the cells that came into sight together: their thumbnail
    // rows and text marks are read in one go, not a query per cell.
    static void FetchTogether(const std::vector<CThumbCell*>& cells);
    // The size of every cell of the view in its display mode with its captions,
    // before any cell is made.
    static QSize SizeIn(const CDataThumbWnd& view);

    // -1 not known yet, else whether the picture has a text row.
    int HasText() const { return m_nHasText; }
    void ForgetHasText() { m_nHasText = -1; }
    // The captions are cut to their sections' widths again at the next paint.
    void ForgetCaptions();
    // The picture's size is read from its file again at the next paint (the
    // file was turned or rewritten).
    void ForgetSize();
    // The pixel-size caption ("－" while not known or not a picture).
    QString SizeText() const { return m_strSize; }
    // The size reader's answer to the cell's question with that ticket.
    void SizeRead(quint64 ticket, const QString& text);
    // The date caption as last drawn, and the share of its natural width it
    // was narrowed to (1 when it fitted).
    QString DrawnDateText() const;
    double DrawnDateSqueeze() const;
    // The font the date caption was last drawn in.
    QFont DrawnDateFont() const;
    const CThumbImage& Image() const { return m_Image; }

    // Draws the cell with its top-left corner at `origin` (pane client coordinates).
    void Paint(QPainter& painter, const QPoint& origin) const;

    // The path of the item's file: its folder's directory + Title + "." + Ext, or
    // the file name alone when the directory cannot be found.
    QString BuildItemFilePath() const;

    // Mouse state of the cell: 0 idle, 1 left press handled, 2 right button held.
    int m_nMouseState = 0;
    // The index at the last left press (-1 none).
    int m_nLastPressIndex = -1;

private:
    struct Rows;
    void Fetch(Rows* rows);
    void FetchPicture(bool checkFile, const Rows* rows);
    bool NeedsPicture() const;
    bool NeedsTextMark() const;
    // A caption as last drawn, cut to its section: cutting and measuring the
    // same text again at every paint showed in the scroll's profile. The key is
    // what the text was made of, so that no text is built while it holds.
    struct Caption {
        QString key;
        double keyNumber = 0;
        int keyFlag = -1;
        int width = -1;
        QFont font;
        QString text;
        // The date and the size are drawn in drawFont (the caption font or a
        // little smaller), narrowed to this share of their width and lowered by
        // lift pixels, rather than cut, as long as they stay legible.
        double squeeze = 1.0;
        QFont drawFont;
        int lift = 0;
    };
    enum CaptionSlot { kTitleCaption, kDateCaption, kSizeCaption, kCaptionSlots };
    // The caption of the slot for the key, fitted to width in font; make builds
    // the whole text.
    template <class Make>
    const Caption& CaptionText(CaptionSlot slot, const QString& key, double keyNumber, int keyFlag,
        const QFont& font, int width, Make&& make) const;
    QString ResolveFileForPicture(bool* resolved) const;
    void ResolveSize(Rows* rows);

    CDataThumbWnd* m_pane;
    CThumbImage m_Image;
    int m_nPicWidth = 0;
    int m_nPicHeight = 0;
    QRect m_rcTitle, m_rcComment, m_rcDate, m_rcSize, m_rcTags, m_rcPicture;
    QSize m_size;
    QPoint m_anchor;
    bool m_bPlaced = false;
    int m_nIndex = -1;
    qint32 m_nItemNo = 0;
    bool m_bShown = false;
    int m_nHasText = -1;
    QString m_strSize;
    bool m_bSizeKnown = false;
    // The ticket of the size asked of the reader and not told yet (0: none).
    quint64 m_nSizeTicket = 0;
    // The file checks of the assignment ran (the picture may have been dropped
    // since to save memory).
    bool m_bChecked = false;
    // The captions as last drawn, and the comment's lines, each cut to the
    // box. Made at the cell's first paint: a big folder makes a cell for each
    // of its items, most never drawn, and the fonts of the captions cost
    // each cell's making more than all the rest of it.
    struct Captions {
        Caption fitted[kCaptionSlots];
        Caption comment;
        QStringList commentLines;
    };
    Captions& CaptionCache() const;
    mutable std::unique_ptr<Captions> m_captions;
};
