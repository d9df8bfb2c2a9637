#pragma once
// The narrow strip at the right of the viewer: one column of the listed items'
// thumbnails with their titles, in the browser's order. A click opens an entry
// in the viewer; the slideshow steps through the same list; titles are renamed in
// place; items the viewer does not show open with their application.
#include "shell/controls/titleedit.h"
#include "store/records/records.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class CBrowserContext;

class CViewerThumbWnd : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 162;
    static constexpr int kBand = 60;
    static constexpr int kUnit = 16;

    struct Entry {
        ItemData item;
        QRect box; // strip coordinates, before scrolling
        QSize thumbSize; // fitted size of the stored thumbnail (empty: none)
        bool loaded = false;
        bool hasThumb = false;
        QByteArray thumbBytes; // the stored thumbnail file
        QImage picture; // decoded at the fitted size on first paint
        QIcon icon;
        int hasText = -1;
        // The item whose thumbnail is drawn: the item itself, or the page a
        // stack is turned to (a stack has no thumbnail of its own).
        qint32 thumbItemNo = 0;
    };

    // The strip follows the browser's list and hands its renames to the
    // browser's context.
    explicit CViewerThumbWnd(CBrowserContext& context, QWidget* parent = nullptr);
    ~CViewerThumbWnd() override;

    // Set by the caller before LoadItems.
    bool m_bSearchResult = false;
    qint32 m_nFolderNo = -1;
    qint32 m_nCurrentItemNo = -1;

    void LoadItems();
    void ClearItems();
    // The next or previous eligible entry (pictures, and videos while videos are
    // not skipped), selected and announced; its item number, -1 when none.
    qint32 NextEntry(bool wrap, bool* isVideo);
    qint32 PreviousEntry(bool wrap, bool* isVideo);
    // Re-reads the entry's record and thumbnail and repaints it.
    void RefreshEntry(qint32 itemNo);
    // The entries of the item take its row as it is now; with picture their
    // thumbnails are read again as well.
    void TakeRow(const ItemData& row, bool picture);
    // The slideshow's place: the current entry's position in the display list.
    void SyncCurrentIndex();

    // "タイトルの変更": the current entry's title edited in place, or for a stack
    // the title change dialog of the document and its pages.
    void RenameCurrent();
    // In-place rename of the current entry's title, and its end.
    void BeginTitleEdit();
    void EndTitleEdit(bool cancelled);
    // Opens the item with its associated application (or the companion viewer
    // for an encrypted file).
    void OpenWithApplication(qint32 itemNo);

    // Announcements to the viewer: open an item (number, type) and re-read one.
    std::function<void(qint32 itemNo, int itemType)> m_openItem;
    std::function<void(qint32 itemNo)> m_itemRenamed;

    // Fits a stored thumbnail size into the column: the longer side at most 158,
    // the shorter at least 3.
    static QSize FitThumbSize(QSize size);
    // The box of an entry: the fitted size raised to 78 on each side; 78 x 78 for
    // none (also a size of 0 or less).
    static QSize BoxSize(bool hasThumb, QSize stored);
    // The database order of a sort mode (1 title ascending ... 6 blur).
    static int SortMask(int sortMode);
    // The sort mode for the list: from the search kind, else from LastSort.
    static int SortModeFor(bool searchResult, int searchProcType, int lastSort);

    const std::vector<Entry*>& DisplayList() const { return m_display; }
    const Entry* CurrentEntry() const { return m_current; }
    int CurrentIndex() const { return m_nCurrentIndex; }
    int ScrollPos() const;
    // The in-place title edit while one is open (null otherwise).
    CTitleEdit* TitleEdit() const { return m_edit; }
    QString StatusText(int pane) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void loadFolder(qint32 folderNo, const ItemFilterData* dayFilter, int& y, std::vector<Entry*>& loaded);
    void sortInto(
        const std::vector<Entry*>& loaded, int sortMode, qint32 folderNo, const ItemFilterData* dayFilter);
    void updateScrollRange();
    void select(Entry* entry, bool announce);
    void scrollIntoView(const Entry* entry);
    qint32 step(int direction, bool wrap, bool* isVideo);
    Entry* entryAt(QPoint viewportPoint, bool titleToo, bool* onTitle) const;
    QString titleText(const Entry& e) const;
    QRect titleRect(const Entry& e) const; // viewport coordinates
    void loadPending();
    void setStatus(int pane, const QString& text);
    void openTitleEdit(const QString& text);

    CBrowserContext& m_context;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<Entry*> m_display;
    Entry* m_current = nullptr;
    int m_nCurrentIndex = 0;
    int m_nMaxScroll = 0;
    QFont m_font, m_fontUnderline, m_fontBold;
    QPointer<CTitleEdit> m_edit;
    QString m_strTitleBefore;
    bool m_loadQueued = false;
    std::map<int, QString> m_status;
};
