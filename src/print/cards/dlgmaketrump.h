#pragma once
// The card maker's design dialog "vorozuza": the albums and their pictures on
// the left, the 54 cards with their filters in the middle, the back pictures,
// the rank font, the layout style and the card preview on the right; the design
// is saved to and loaded from card files. It leaves nothing behind but a saved
// file; while it runs it switches the current album freely (the caller reopens
// the main window's album afterwards).
#include "platform/ui/dialogbase.h"
#include "print/cards/cardalbums.h"
#include "print/cards/carddesign.h"
#include "store/records/records.h"

#include <QImage>
#include <array>
#include <functional>

class CDropHighlightListCtrl;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class CDlgMakeTrump : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgMakeTrump(QWidget* owner = nullptr);
    ~CDlgMakeTrump() override;

    // Card filters (views).
    enum Filter : int { FilterAll = 0, FilterSpade, FilterClub, FilterDiamond, FilterHeart, FilterJoker };

    // What the printing reads.
    const CardDesign& Design() const { return m_design; }
    // The layout style in effect: read from the style buttons.
    int LayoutStyle() const;
    // The full path of the chosen back picture; empty when none is chosen.
    QString BackPicturePath() const;

    // The state the tests and the screenshots look at.
    QImage PreviewImage() const { return m_preview; }
    QSize PreviewSize() const { return m_cardSize; }
    int CurrentFilter() const { return m_filter; }
    int CurrentRow() const { return m_currentRow; }
    int SelectedPicture() const { return m_selectedPicture; }
    const QStringList& PicturePaths() const { return m_picturePaths; }
    CardDesign& MutableDesign() { return m_design; }
    // The folder of the back pictures (the program folder's "TrBkImage").
    static QString BackPictureFolder();

    // Card numbers of a view: its first card and its row count.
    static int ViewBase(int filter);
    static int ViewRows(int filter);

    bool OnInitDialog() override;
    // "印刷" and Enter: the card printing dialog, modal; the design stays open.
    void OnOK() override;

    // Asks for the card file to save to (save true) or to load; "" when
    // cancelled. The tests answer it.
    std::function<QString(QWidget* parent, bool save)> m_chooseCardFile;

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- building ----
    void BuildControls();
    // ---- album tree and picture list ----
    bool BuildTree();
    void SelectMainWindowAlbum(int kind, const QString& text, const QString& relPath);
    void OnTreeSelectionChanged();
    void LoadSelectedNode();
    void ClearPictureList();
    void FillPicturesFromFolder();
    void FillPicturesWithMark(int mark);
    void AddPicture(const QString& path, qint32 itemNo);
    void ShowPictureTiles();
    void OnFavorite(int index);
    void SelectPicture(int index);
    void SetFavoritesEnabled(bool enabled);
    QTreeWidgetItem* AlbumNodeOf(QTreeWidgetItem* item) const;
    // ---- cards ----
    void ShowView(int filter, bool force = false);
    void FillCardList();
    void SyncChecks();
    void SelectRowsOfPicture();
    void OnCardClick(int row, int column, bool mouse);
    void ShowCurrentCard(bool redrawOnly = false);
    void OnAutoRegister();
    void OnClearView();
    void OnChangeFont();
    void OnSave();
    void OnLoad();
    void ShowBack();
    // ---- preview ----
    void DrawFront(int card);
    bool DrawCardPictureOf(int card);
    void PaintPreview();
    // Puts the selected folder in front of the relative card paths.
    void RepairRelativePaths(QStringList& paths);
    bool FindPictureAlbum(const QString& path, bool* removable, QString* label);
    bool PictureExists(int index);

    CardDesign m_design;
    std::array<int, kCardCount> m_checkMemory{};

    // Albums.
    CardAlbumLists m_albums;
    QString m_documents;
    bool m_busy = false;
    QString m_selAlbumText;
    int m_selKind = 0;
    int m_selNumber = 0;
    QString m_selRelPath;
    FolderData m_selFolder;
    QString m_selFolderPath;
    // Pictures.
    QStringList m_picturePaths;
    QList<QImage> m_tiles;
    int m_selectedPicture = -1;
    int m_favMode = 0;
    // Cards.
    int m_filter = -1;
    int m_currentRow = -1;
    int m_lastColumn = -1;
    bool m_pending = false;
    bool m_noPicture = false;
    bool m_loadFailed = false;
    bool m_keyboardMoved = false;
    bool m_opened = false;
    int m_timer = 0;
    QStringList m_backNames;
    // Preview.
    QSize m_cardSize;
    QImage m_preview;

    // Controls.
    QTreeWidget* m_tree = nullptr;
    std::array<QPushButton*, 6> m_favButtons{};
    CDropHighlightListCtrl* m_pictureList = nullptr;
    std::array<QPushButton*, 6> m_filterButtons{};
    QPushButton* m_autoButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QTreeWidget* m_cardList = nullptr;
    QListWidget* m_backList = nullptr;
    QLineEdit* m_fontName = nullptr;
    std::array<QRadioButton*, 4> m_styles{};
    QPushButton* m_frontButton = nullptr;
    QPushButton* m_backButton = nullptr;
    QLabel* m_previewLabel = nullptr;
    QPushButton* m_printButton = nullptr;
};
