/*
 * Runs the dialog in which pictures are assigned to 54 playing cards, previewed, saved, loaded and
 * printed. The current filter and row give a card's index as ViewBase(m_filter) + m_currentRow,
 * and m_design.pictures holds the path at that index, empty for a card without a picture. A click
 * or key reaches eventFilter, OnCardClick notes what is to change, and ShowCurrentCard carries it
 * out, draws the card through DrawFront and sets the check boxes from the design. Layout style and
 * back picture live in their controls until OnSave copies them into the design. OnInitDialog must
 * finish before m_opened lets list changes redraw the preview.
 */
#include "print/cards/dlgmaketrump.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "print/cards/cardface.h"
#include "print/cards/cardfile.h"
#include "print/cards/dlgmaketrumpprint.h"
#include "print/pages/printchooser.h"
#include "shell/controls/drophighlightlistctrl.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"
#include "store/system/userfolders.h"

#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimerEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("vorozuza");
const QString kLoadCaption = QStringLiteral("vorozuza - 読み込み");
const QString kSaveCaption = QStringLiteral("vorozuza - 保存");
const QString kFileFilter = QStringLiteral("ﾄﾗﾝﾌﾟﾌｧｲﾙ (*.trp)");

// The preview box: 140 x 220 dialog units of the dialog's font.
const QSize kPreviewBox(210, 330);

// First card and number of cards for each filter: everything, spades 0 to 12, clubs 13 to 25,
// diamonds 26 to 38, hearts 39 to 51, jokers 52 and 53. Row 2 of the hearts view is thus card 39 +
// 2 = 41. Both tables must change together.
constexpr int kViewBase[] = {0, 0, 13, 26, 39, 52};
constexpr int kViewRows[] = {54, 13, 13, 13, 13, 2};

// Filter button ids in the order of the filters.
constexpr int kFilterIds[] = {1206, 1208, 1207, 1209, 1210, 1211};

// The style text stored with the chosen font. Bold begins at weight 600, the same limit
// OnChangeFont uses when it hands the font back to the chooser.
QString StyleName(int weight, bool italic)
{
    const bool bold = weight >= 600;
    if (bold && italic)
        return QStringLiteral("太字 斜体");
    if (bold)
        return QStringLiteral("太字");
    if (italic)
        return QStringLiteral("斜体");
    return QStringLiteral("標準");
}

// Puts the four suit icons into the quarters of a 16 x 16 picture: suit 3 goes to column 3 % 2 = 1
// and row 3 / 2 = 1, at (8, 8).
QIcon AllSuitsIcon()
{
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int s = 0; s < 4; ++s)
        p.drawImage(QRect((s % 2) * 8, (s / 2) * 8, 8, 8), SuitIcon(CardSuit(s)));
    return QIcon(QPixmap::fromImage(icon));
}

// When the desktop's icon theme lacks the name, the button gets the text instead and the returned
// icon is null, so the caller can pass it to setIcon either way.
QIcon ThemeIconOr(const char* name, const QString& fallbackText, QPushButton* button)
{
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (icon.isNull())
        button->setText(fallbackText);
    return icon;
}

} // namespace

// A filter outside 0 to 5, such as the -1 that OnLoad sets, gives base 0 here and no rows in
// ViewRows, so loops over the view do nothing.
int CDlgMakeTrump::ViewBase(int filter)
{
    return filter >= 0 && filter <= 5 ? kViewBase[filter] : 0;
}

int CDlgMakeTrump::ViewRows(int filter)
{
    return filter >= 0 && filter <= 5 ? kViewRows[filter] : 0;
}

// The program folder is joined without a separator and must end in "/". The result ends in one
// too, which BackPicturePath relies on when it appends the file name.
QString CDlgMakeTrump::BackPictureFolder()
{
    return g_ProgramDir + QStringLiteral("TrBkImage/");
}

CDlgMakeTrump::CDlgMakeTrump(QWidget* owner)
    : CDialogBase(owner)
{
    setObjectName(QStringLiteral("DlgMakeTrump"));
    setWindowTitle(kCaption);
    // Asks for a card file to save or load. An empty string means that nothing was chosen, and
    // both OnSave and OnLoad stop on it.
    m_chooseCardFile = [](QWidget* parent, bool save) {
        CDialogT<QFileDialog> dialog(parent);
        dialog.setWindowTitle(save ? kSaveCaption : kLoadCaption);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // A name typed without an extension gets ".trp", which LoadCardFile demands.
        dialog.setDefaultSuffix(QStringLiteral("trp"));
        dialog.setNameFilter(kFileFilter);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.DoModal() != IDOK || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    BuildControls();
}

CDlgMakeTrump::~CDlgMakeTrump() = default;

// Builds the three columns and connects their signals. Widgets get the dialog or a group box as
// parent, so Qt deletes them with it. The lists are filled later, in OnInitDialog.
void CDlgMakeTrump::BuildControls()
{
    auto* top = new QHBoxLayout(this);

    // Left: albums, favourites, pictures.
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("フォルダ選択"), this));
    m_tree = new QTreeWidget(this);
    SetDlgCtrlID(m_tree, 1500);
    m_tree->setHeaderHidden(true);
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    m_tree->setMinimumWidth(260);
    left->addWidget(m_tree, 2);
    auto* favRow = new QHBoxLayout;
    const std::array<QString, 6> favNames = MainFrame().Settings().KankyoTagName;
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(QStringLiteral("★%1").arg(i + 1), this);
        SetDlgCtrlID(b, 1514 + i);
        b->setCheckable(true);
        b->setToolTip(favNames[size_t(i)]);
        connect(b, &QPushButton::clicked, this, [this, i] { OnFavorite(i); });
        m_favButtons[size_t(i)] = b;
        favRow->addWidget(b);
    }
    left->addLayout(favRow);
    left->addWidget(new QLabel(QStringLiteral("画像プレビュー"), this));
    m_pictureList = new CDropHighlightListCtrl(this);
    SetDlgCtrlID(m_pictureList, 1504);
    m_pictureList->setViewMode(QListView::IconMode);
    m_pictureList->setIconSize(QSize(kPictureTile, kPictureTile));
    m_pictureList->setGridSize(QSize(123, 135));
    m_pictureList->setResizeMode(QListView::Adjust);
    m_pictureList->setMovement(QListView::Static);
    m_pictureList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pictureList->setUniformItemSizes(true);
    left->addWidget(m_pictureList, 3);
    top->addLayout(left, 3);

    // Middle: filters and the card list.
    auto* middle = new QHBoxLayout;
    auto* filters = new QVBoxLayout;
    static const char* const kFilterTips[] = {"全表示", "スペードのみ表示", "クローバのみ表示",
        "ダイアのみ表示", "ハートのみ表示", "ジョーカーのみ表示"};
    for (int f = 0; f < 6; ++f) {
        auto* b = new QPushButton(this);
        // The ids do not rise in step with the filters, so they come from a table and not from a
        // sum.
        SetDlgCtrlID(b, kFilterIds[f]);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        // Filter 0 shows every suit; from 1 up, the suit is the filter minus one. DrawFront uses
        // the same relation.
        b->setIcon(f == 0 ? AllSuitsIcon() : QIcon(QPixmap::fromImage(SuitIcon(CardSuit(f - 1)))));
        b->setToolTip(QString::fromUtf8(kFilterTips[f]));
        b->setFixedSize(32, 32);
        connect(b, &QPushButton::clicked, this, [this, f] { ShowView(f); });
        m_filterButtons[size_t(f)] = b;
        filters->addWidget(b);
    }
    filters->addSpacing(12);
    m_autoButton = new QPushButton(this);
    SetDlgCtrlID(m_autoButton, 1498);
    m_autoButton->setIcon(ThemeIconOr("list-add", QStringLiteral("自動"), m_autoButton));
    m_autoButton->setToolTip(QStringLiteral("自動登録"));
    m_autoButton->setFixedSize(32, 32);
    connect(m_autoButton, &QPushButton::clicked, this, &CDlgMakeTrump::OnAutoRegister);
    filters->addWidget(m_autoButton);
    m_clearButton = new QPushButton(this);
    SetDlgCtrlID(m_clearButton, 1499);
    m_clearButton->setIcon(ThemeIconOr("edit-clear-all", QStringLiteral("解除"), m_clearButton));
    m_clearButton->setToolTip(QStringLiteral("登録の一括解除"));
    m_clearButton->setFixedSize(32, 32);
    connect(m_clearButton, &QPushButton::clicked, this, &CDlgMakeTrump::OnClearView);
    filters->addWidget(m_clearButton);
    filters->addStretch(1);
    middle->addLayout(filters);
    auto* cardColumn = new QVBoxLayout;
    cardColumn->addWidget(new QLabel(QStringLiteral("登録リスト"), this));
    m_cardList = new QTreeWidget(this);
    SetDlgCtrlID(m_cardList, 1513);
    m_cardList->setColumnCount(2);
    m_cardList->setHeaderLabels({QString(), QStringLiteral("カード名")});
    m_cardList->setRootIsDecorated(false);
    m_cardList->setUniformRowHeights(true);
    // The view has to allow several selected rows because SelectRowsOfPicture marks every card
    // that carries the selected picture.
    m_cardList->setSelectionMode(QAbstractItemView::MultiSelection);
    m_cardList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_cardList->header()->setStretchLastSection(false);
    m_cardList->setColumnWidth(0, 44);
    m_cardList->setColumnWidth(1, 120);
    m_cardList->setMinimumWidth(190);
    // Mouse presses arrive at the viewport, keys and focus at the list itself, so eventFilter has
    // to watch both.
    m_cardList->viewport()->installEventFilter(this);
    m_cardList->installEventFilter(this);
    cardColumn->addWidget(m_cardList);
    middle->addLayout(cardColumn);
    top->addLayout(middle, 2);

    // Right: back pictures, font, style, preview, files, print.
    auto* right = new QVBoxLayout;
    auto* rightTop = new QHBoxLayout;
    auto* settings = new QVBoxLayout;
    settings->addWidget(new QLabel(QStringLiteral("背面画像リスト"), this));
    m_backList = new QListWidget(this);
    SetDlgCtrlID(m_backList, 1501);
    m_backList->setSortingEnabled(true);
    m_backList->setMaximumHeight(90);
    m_backList->installEventFilter(this);
    // While OnInitDialog fills the list, m_opened holds this back; otherwise choosing the first
    // back picture would replace the front in the preview.
    connect(m_backList, &QListWidget::currentRowChanged, this, [this](int) {
        if (m_opened)
            ShowBack();
    });
    settings->addWidget(m_backList);
    auto* fontGroup = new QGroupBox(QStringLiteral("数字部分のフォント"), this);
    auto* fontRow = new QHBoxLayout(fontGroup);
    m_fontName = new QLineEdit(fontGroup);
    SetDlgCtrlID(m_fontName, 4000);
    m_fontName->setReadOnly(true);
    auto* change = new QPushButton(QStringLiteral("変更"), fontGroup);
    SetDlgCtrlID(change, 1506);
    connect(change, &QPushButton::clicked, this, &CDlgMakeTrump::OnChangeFont);
    fontRow->addWidget(m_fontName, 1);
    fontRow->addWidget(change);
    settings->addWidget(fontGroup);
    auto* styleGroup = new QGroupBox(QStringLiteral("画像配置スタイル"), this);
    auto* styleGrid = new QGridLayout(styleGroup);
    // The group makes the four style buttons exclusive and includes the hidden one, so checking
    // that one clears the three visible styles.
    auto* styleButtons = new QButtonGroup(this);
    static const char* const kStyleTips[] = {"上下に配置", "90°回転して配置", "幅にあわせて配置"};
    // Button 0 stays hidden and stands for no style: OnLoad checks it when the file's style is not
    // 1 to 3, and LayoutStyle then returns 0.
    for (int s = 0; s < 4; ++s) {
        auto* b = new QRadioButton(
            s == 0 ? QStringLiteral("Style1") : QStringLiteral("スタイル%1").arg(s), styleGroup);
        SetDlgCtrlID(b, s == 0 ? 1213 : 1213 + s);
        styleButtons->addButton(b, s);
        m_styles[size_t(s)] = b;
        if (s == 0) {
            b->hide();
            continue;
        }
        b->setToolTip(QString::fromUtf8(kStyleTips[s - 1]));
        styleGrid->addWidget(b, 0, s - 1);
        // A small sample of the style under its button.
        QImage sample(36, 52, QImage::Format_RGB32);
        sample.fill(Qt::white);
        {
            // The inner block ends the painter before the image is made into a pixmap.
            QPainter p(&sample);
            p.setPen(QColor(120, 120, 120));
            p.drawRect(0, 0, 35, 51);
            const QColor pic(90, 140, 200);
            // Style 1 shows two pictures one above the other, style 2 a tall one turned by 90
            // degrees, style 3 a wide one fitted to the card's width.
            if (s == 1) {
                p.fillRect(8, 5, 20, 18, pic);
                p.fillRect(8, 29, 20, 18, pic.darker(130));
            } else if (s == 2) {
                p.fillRect(10, 8, 16, 36, pic);
            } else {
                p.fillRect(3, 16, 30, 20, pic);
            }
        }
        auto* picture = new QLabel(styleGroup);
        picture->setPixmap(QPixmap::fromImage(sample));
        picture->setAlignment(Qt::AlignCenter);
        styleGrid->addWidget(picture, 1, s - 1);
        // A new style needs a redraw only; true keeps ShowCurrentCard from assigning the selected
        // picture to the card.
        connect(b, &QRadioButton::clicked, this, [this] { ShowCurrentCard(true); });
    }
    settings->addWidget(styleGroup);
    auto* sideRow = new QHBoxLayout;
    m_frontButton = new QPushButton(QStringLiteral("表面"), this);
    SetDlgCtrlID(m_frontButton, 1204);
    m_backButton = new QPushButton(QStringLiteral("背面"), this);
    SetDlgCtrlID(m_backButton, 1205);
    for (QPushButton* b : {m_frontButton, m_backButton}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setAutoDefault(false);
        sideRow->addWidget(b);
    }
    connect(m_frontButton, &QPushButton::clicked, this, [this] { ShowCurrentCard(true); });
    connect(m_backButton, &QPushButton::clicked, this, &CDlgMakeTrump::ShowBack);
    settings->addLayout(sideRow);
    settings->addStretch(1);
    rightTop->addLayout(settings);

    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(new QLabel(QStringLiteral("プレビュー"), this));
    m_previewLabel = new QLabel(this);
    SetDlgCtrlID(m_previewLabel, 1505);
    m_previewLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_previewLabel->setFixedSize(kPreviewBox + QSize(4, 4));
    m_previewLabel->setAlignment(Qt::AlignCenter);
    previewColumn->addWidget(m_previewLabel);
    previewColumn->addStretch(1);
    rightTop->addLayout(previewColumn);
    right->addLayout(rightTop, 1);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    SetDlgCtrlID(save, 1324);
    connect(save, &QPushButton::clicked, this, &CDlgMakeTrump::OnSave);
    auto* load = new QPushButton(QStringLiteral("読み込み"), this);
    SetDlgCtrlID(load, 1325);
    connect(load, &QPushButton::clicked, this, &CDlgMakeTrump::OnLoad);
    // With auto-default off, a button that gets the focus does not take over the Enter key.
    for (QPushButton* b : {save, load})
        b->setAutoDefault(false);
    buttons->addWidget(save);
    buttons->addWidget(load);
    buttons->addStretch(1);
    // The print button carries IDOK, so pressing it ends in OnOK, which opens the print dialog.
    m_printButton = MakeButton(QStringLiteral("印刷"), IDOK);
    buttons->addWidget(m_printButton);
    QPushButton* cancel = MakeButton(QStringLiteral("ｷｬﾝｾﾙ"), IDCANCEL);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    top->addLayout(right, 4);

    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CDlgMakeTrump::OnTreeSelectionChanged);
    // A click on the node that is already selected changes no selection, so itemSelectionChanged
    // stays silent; these two connections load the node all the same.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] { LoadSelectedNode(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { LoadSelectedNode(); });
    m_pictureList->viewport()->installEventFilter(this);
    m_pictureList->installEventFilter(this);
    // Catches moves by keyboard. The comparison skips a row that is already the selected picture,
    // as when OnAutoRegister sets m_selectedPicture first and the current row after it.
    connect(m_pictureList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_selectedPicture)
            SelectPicture(row);
    });
    resize(1240, 660);
}

// Prepares the album tree, a fresh design, the card view and the back pictures, in that order.
// Without an album to choose from, the dialog says so, ends with IDCANCEL and returns false.
bool CDlgMakeTrump::OnInitDialog()
{
    WaitCursor wait;
    m_documents = CardDocumentsFolder();
    // The main window's album and folder, read before the tree opens other albums.
    int mainKind = 0, mainNumber = 0;
    g_DesktopManager.GetCurrentDesktop(&mainKind, &mainNumber);
    FolderData mainNode;
    g_DesktopManager.GetSelection(&mainNode, nullptr);
    // The main window may have no entry for its current album; the text is then empty.
    const DesktopEntry* mainEntry = g_DesktopManager.GetDesktopEntry(mainKind, mainNumber);
    const QString mainText = mainEntry ? AlbumNodeText(mainEntry->Volume, m_documents) : QString();
    if (!BuildTree()) {
        ShowMessage(
            QStringLiteral("画像を選択するアルバムが存在しません。\nアルバム登録の追加をしてください。"),
            kCaption, MB_OK | MB_ICONEXCLAMATION);
        EndDialog(IDCANCEL);
        return false;
    }
    SelectMainWindowAlbum(mainKind, mainText, mainNode.Path);

    m_design = CardDesign();
    m_checkMemory.fill(0);
    // Forced, so the list is filled even if the filter already has this value. With m_opened still
    // unset, ShowView leaves the preview alone for this filter; it is drawn below, once a style is
    // checked for LayoutStyle to find.
    ShowView(FilterAll, true);
    m_currentRow = 0;
    m_frontButton->setChecked(true);
    m_styles[1]->setChecked(true);
    m_fontName->setText(RankFontOf(m_design).face);
    ShowCurrentCard(true);

    const QDir backs(BackPictureFolder());
    m_backNames = backs.exists()
        ? backs.entryList({QStringLiteral("*.bmp")}, QDir::Files | QDir::Readable, QDir::Name)
        : QStringList();
    // A missing folder and a folder without readable bitmaps are treated alike: the user is told,
    // and the dialog still opens with an empty list.
    if (m_backNames.isEmpty())
        ShowMessage(QStringLiteral("背面画像フォルダが無いか、フォルダ内に画像ファイルがありません。\n"
                                   "インストールしなおしてください"),
            kCaption, MB_OK | MB_ICONEXCLAMATION);
    m_backList->addItems(m_backNames);
    if (!m_backNames.isEmpty())
        m_backList->setCurrentRow(0);

    // Set after the lists are filled, so their first row changes did not touch the preview.
    m_opened = true;
    m_timer = startTimer(100);
    return true;
}

// Fires once, about 100 ms after opening: the timer is killed at its first tick, then the window
// and the current card are drawn again.
void CDlgMakeTrump::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer) {
        killTimer(m_timer);
        m_timer = 0;
        update();
        ShowCurrentCard(true);
    }
}

// Does not end this dialog: after the print dialog closes, the user is back in the design with
// everything kept.
void CDlgMakeTrump::OnOK()
{
    CDlgMakeTrumpPrint print(*this);
    print.DoModal();
}

int CDlgMakeTrump::LayoutStyle() const
{
    for (int s = 1; s <= 3; ++s)
        if (m_styles[size_t(s)]->isChecked())
            return s;
    return 0;
}

// Empty when no row is current, as after loading a file whose back picture number is not in the
// list.
QString CDlgMakeTrump::BackPicturePath() const
{
    const QListWidgetItem* item = m_backList->currentItem();
    return item ? BackPictureFolder() + item->text() : QString();
}

// ---- cards ----

void CDlgMakeTrump::ShowView(int filter, bool force)
{
    // A click on the filter already shown keeps its button down and leaves list, row and selection
    // as they are.
    if (filter == m_filter && !force) {
        m_filterButtons[size_t(filter)]->setChecked(true);
        return;
    }
    m_filter = filter;
    m_filterButtons[size_t(filter)]->setChecked(true);
    FillCardList();
    m_currentRow = 0;
    // NoUpdate moves the current cell without changing the selection, which FillCardList has just
    // set to the cards of the selected picture.
    if (QTreeWidgetItem* first = m_cardList->topLevelItem(0))
        m_cardList->setCurrentItem(first, 1, QItemSelectionModel::NoUpdate);
    if (filter != FilterAll || m_opened)
        ShowCurrentCard();
}

// Rebuilds the rows for the current filter. m_filter must be set before, since the base, the
// number of rows and the joker names depend on it.
void CDlgMakeTrump::FillCardList()
{
    m_cardList->clear();
    const int base = ViewBase(m_filter);
    for (int r = 0; r < ViewRows(m_filter); ++r) {
        const int card = base + r;
        const QIcon icon(QPixmap::fromImage(SuitIcon(CardSuitOf(card))));
        // The joker view numbers its two rows from 1; the other views take the name from the
        // card's index.
        const QString name
            = m_filter == FilterJoker ? QStringLiteral("ＪＯＫＥＲ%1").arg(r + 1) : CardListName(card);
        auto* row = new QTreeWidgetItem(m_cardList);
        row->setIcon(0, icon);
        row->setIcon(1, icon);
        row->setText(1, name);
        // The rows are not user-checkable, so Qt does not toggle a box by itself; SyncChecks sets
        // them from the design.
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    SyncChecks();
    SelectRowsOfPicture();
}

// The design decides and the boxes follow: a box is checked when its card has a path. Call it
// after any change to m_design.pictures in the current view.
void CDlgMakeTrump::SyncChecks()
{
    const int base = ViewBase(m_filter);
    for (int r = 0; r < m_cardList->topLevelItemCount(); ++r) {
        const bool has = !m_design.pictures[size_t(base + r)].isEmpty();
        m_cardList->topLevelItem(r)->setCheckState(0, has ? Qt::Checked : Qt::Unchecked);
    }
}

// One picture may be on several cards, and all their rows in the view are selected. With no
// picture selected the comparison is skipped, or the cards without a picture would match the empty
// path.
void CDlgMakeTrump::SelectRowsOfPicture()
{
    const QString picture = m_selectedPicture >= 0 && m_selectedPicture < m_picturePaths.size()
        ? m_picturePaths[m_selectedPicture]
        : QString();
    const int base = ViewBase(m_filter);
    for (int r = 0; r < m_cardList->topLevelItemCount(); ++r)
        m_cardList->topLevelItem(r)->setSelected(
            !picture.isEmpty() && m_design.pictures[size_t(base + r)] == picture);
}

// Notes a click for ShowCurrentCard to carry out. Column 0 toggles the card's picture, column 1
// shows the card. Example: row 2 of the hearts view is card 41; if it is empty and a picture is
// selected, m_checkMemory[2] becomes 0 and the picture is stored; a second click remembers 1 and
// clears it.
void CDlgMakeTrump::OnCardClick(int row, int column, bool mouse)
{
    Q_UNUSED(mouse);
    if (row < 0 || row >= m_cardList->topLevelItemCount())
        return;
    const int card = ViewBase(m_filter) + row;
    m_currentRow = row;
    m_lastColumn = column;
    QTreeWidgetItem* item = m_cardList->topLevelItem(row);
    m_cardList->setCurrentItem(item, column, QItemSelectionModel::NoUpdate);
    const bool checked = !m_design.pictures[size_t(card)].isEmpty();
    // The state before the click, kept by row of the view and not by card index.
    m_checkMemory[size_t(row)] = checked ? 1 : 0;
    m_noPicture = false;
    // With no picture selected, a click on the box can only clear the card; on an empty card the
    // user is told that a picture is missing.
    if (m_selectedPicture < 0 && column == 0) {
        if (!checked)
            ShowMessage(QStringLiteral("画像が選択されていません。"), kCaption, MB_OK | MB_ICONEXCLAMATION);
        m_noPicture = true;
    }
    if (column == 0) {
        m_cardList->clearSelection();
        item->setSelected(true);
        m_pending = true;
    }
    ShowCurrentCard();
}

// Carries out a pending click and draws the current card's front. With redrawOnly the selected
// picture is not assigned or toggled, so that calls from the timer, the style buttons or a loaded
// file cannot alter the card that way.
void CDlgMakeTrump::ShowCurrentCard(bool redrawOnly)
{
    // The row is -1 after a click below the last card. A redraw then shows a plain face; any other
    // call leaves the preview as it is.
    if (m_currentRow < 0 || m_currentRow >= ViewRows(m_filter)) {
        if (redrawOnly) {
            // No card row: the plain face.
            m_preview = CardFrontImage(m_cardSize.isValid() ? m_cardSize : kCardFaceSize);
            PaintPreview();
        }
        return;
    }
    const int card = ViewBase(m_filter) + m_currentRow;
    // An arrow key merely moves to another card, so it must not assign anything there.
    if (m_pending && !m_keyboardMoved) {
        if (m_noPicture)
            m_design.pictures[size_t(card)].clear();
        else if (m_selectedPicture >= 0 && m_selectedPicture < m_picturePaths.size() && !redrawOnly) {
            // The click toggles: a card that had a picture loses it, an empty one gets the
            // selected picture.
            if (m_checkMemory[size_t(m_currentRow)])
                m_design.pictures[size_t(card)].clear();
            else
                m_design.pictures[size_t(card)] = m_picturePaths[m_selectedPicture];
        }
    }
    // The three marks hold for one call; left set, they would change the next card shown.
    m_pending = false;
    m_keyboardMoved = false;
    m_noPicture = false;
    DrawFront(card);
    m_frontButton->setChecked(true);
    // Comes after DrawFront, which may empty the card when its picture cannot be loaded; the box
    // then shows that.
    SyncChecks();
}

// Gives the empty cards of the current view the folder's pictures in order and starts over when
// they run out. With three pictures and 13 empty spades the indexes run 0, 1, 2, 0 and so on, and
// the last card gets 12 % 3 = 0. Cards that have a picture are kept and use none up.
void CDlgMakeTrump::OnAutoRegister()
{
    m_cardList->clearSelection();
    if (m_picturePaths.isEmpty()) {
        ShowMessage(
            QStringLiteral("選択フォルダ内に画像がありません。"), kCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const int base = ViewBase(m_filter);
    int p = 0;
    for (int r = 0; r < ViewRows(m_filter); ++r) {
        QString& card = m_design.pictures[size_t(base + r)];
        if (!card.isEmpty())
            continue;
        // The first picture that cannot be found ends the run. Cards filled before it keep their
        // pictures, so their boxes are set before returning.
        if (!PictureExists(p)) {
            if (m_selKind == NK_LOCAL_ALBUM)
                ShowMessage(
                    QStringLiteral("%1\nがありません。\n画像を登録できませんでした。").arg(m_picturePaths[p]),
                    kCaption, MB_OK | MB_ICONEXCLAMATION);
            else if (m_selKind == NK_REMOVABLE_ALBUM)
                ShowMessage(QStringLiteral("画像がありません。\n画像を登録できませんでした。\n"
                                           "ラベル%1のメディアを挿入または接続してください。")
                                .arg(m_selAlbumText),
                    kCaption, MB_OK | MB_ICONEXCLAMATION);
            SyncChecks();
            return;
        }
        card = m_picturePaths[p];
        // If no picture was selected, the first one assigned becomes the selection, and its cards
        // are marked below.
        if (m_selectedPicture < 0)
            m_selectedPicture = p;
        p = (p + 1) % int(m_picturePaths.size());
    }
    SyncChecks();
    m_pictureList->setFocus();
    if (m_selectedPicture >= 0)
        m_pictureList->setCurrentRow(m_selectedPicture);
    SelectRowsOfPicture();
    ShowCurrentCard();
}

// Looks for the file and, failing that, asks for the folder's path again, completes relative paths
// if the album is on a removable medium, and looks once more. The index must lie within
// m_picturePaths.
bool CDlgMakeTrump::PictureExists(int index)
{
    if (IsRegularFile(m_picturePaths[index]))
        return true;
    (void)g_DesktopManager.GetFolderPath(m_selFolder, &m_selFolderPath, false);
    if (m_selKind == NK_REMOVABLE_ALBUM)
        RepairRelativePaths(m_picturePaths);
    return IsRegularFile(m_picturePaths[index]);
}

void CDlgMakeTrump::OnClearView()
{
    if (ShowMessage(QStringLiteral("現在表示されているリストの登録をすべて解除します。\nよろしいですか？"),
            kCaption, MB_OKCANCEL | MB_ICONQUESTION)
        != IDOK)
        return;
    // Clears the cards of the current view alone: in the hearts view that is 39 to 51, and the
    // other suits keep their pictures.
    const int base = ViewBase(m_filter);
    for (int r = 0; r < ViewRows(m_filter); ++r)
        m_design.pictures[size_t(base + r)].clear();
    SyncChecks();
    m_cardList->clearSelection();
    ShowCurrentCard();
}

// Offers the chosen font, or a bold 20 point default, and stores the answer in the design. Sizes
// are kept there in tenths of a point: 105 is handed to the chooser as 10.5.
void CDlgMakeTrump::OnChangeFont()
{
    PrintFont font;
    if (m_design.FontFlg == 1) {
        font.name = m_design.FontName;
        font.size = m_design.FontSize / 10.0;
        font.italic = m_design.FontItalic != 0;
        font.weight = m_design.FontBold >= 600 ? 700 : 400;
    } else {
        font.name = QStringLiteral("ＭＳ ゴシック");
        font.size = 20;
        font.weight = 700;
    }
    font.charset = 128;
    // The flag is off while the chooser is open; on cancel, fontChosenOnce decides whether it
    // comes back on.
    m_design.FontFlg = 0;
    if (!ChoosePrintFont(this, font)) {
        m_design.FontFlg = m_design.fontChosenOnce ? 1 : 0;
        return;
    }
    m_design.FontFlg = 1;
    m_design.fontChosenOnce = true;
    m_design.FontName = font.name;
    m_design.FontItalic = font.italic ? 1 : 0;
    // The conversion cuts off what is below a tenth, then the size is held within the limits:
    // 10.56 points become 105.
    m_design.FontSize = std::clamp(int(font.size * 10), kMinFontSize, kMaxFontSize);
    m_design.FontBold = font.weight;
    m_design.FontCharSet = quint8(font.charset & 0xFF);
    m_design.FontStyle = StyleName(font.weight, font.italic);
    ShowCurrentCard(true);
}

void CDlgMakeTrump::OnSave()
{
    const QString path = m_chooseCardFile(this, true);
    if (path.isEmpty())
        return;
    // Style and back picture are kept in their controls, so they must be copied before writing.
    // BkImage is a row of the list, 0 for the first and -1 for none.
    m_design.SetImaStyle = LayoutStyle();
    m_design.BkImage = m_backList->currentRow();
    if (!WriteCardFile(path, m_design))
        ShowMessage(QStringLiteral("保存処理を行うことができませんでした。"), kSaveCaption,
            MB_OK | MB_ICONEXCLAMATION);
}

void CDlgMakeTrump::OnLoad()
{
    if (ShowMessage(QStringLiteral("読み込みをすると現在の登録情報は失われます。\nよろしいですか？"),
            kLoadCaption, MB_OKCANCEL)
        != IDOK)
        return;
    const QString path = m_chooseCardFile(this, false);
    if (path.isEmpty())
        return;
    // Reading into a separate design keeps the current one whole when the file is refused.
    CardDesign loaded;
    QStringList missing;
    const CardFileStatus status = LoadCardFile(path, &loaded, &missing);
    if (status != CardFileStatus::Ok) {
        // An unreadable file has no message, so the load then ends without one.
        const QString message = CardFileMessage(status);
        if (!message.isEmpty())
            ShowMessage(message, kLoadCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_design = loaded;
    // A style other than 1 to 3 selects the hidden button 0. Setting a button from code emits no
    // clicked signal, so nothing is drawn yet.
    const int style = m_design.SetImaStyle >= 1 && m_design.SetImaStyle <= 3 ? m_design.SetImaStyle : 0;
    m_styles[size_t(style)]->setChecked(true);
    // A changed row runs ShowBack through the list's signal; the ShowCurrentCard call further down
    // brings the front back.
    if (m_design.BkImage >= 0 && m_design.BkImage < m_backList->count())
        m_backList->setCurrentRow(m_design.BkImage);
    else
        m_backList->setCurrentRow(-1);
    for (const QString& gone : missing)
        ShowMessage(gone + QStringLiteral("が見つかりません。"), kLoadCaption, MB_OK | MB_ICONEXCLAMATION);
    // No view is current until ShowView fills the list from the loaded design.
    m_filter = -1;
    ShowView(FilterAll, true);
    m_currentRow = 0;
    ShowCurrentCard(true);
    m_fontName->setText(m_design.FontName);
}

void CDlgMakeTrump::ShowBack()
{
    m_backButton->setChecked(true);
    // Until DrawFront has fitted the card into the preview box, the full face size is used.
    m_preview = CardBackImage(BackPicturePath(), m_cardSize.isValid() ? m_cardSize : kCardFaceSize);
    PaintPreview();
}

// ---- preview ----

void CDlgMakeTrump::DrawFront(int card)
{
    // The size is worked out at the first drawing and kept, since the preview box is fixed.
    if (!m_cardSize.isValid())
        m_cardSize = FitCardInBox(QRect(QPoint(0, 0), kPreviewBox), kCardFaceSize).size();
    // Drawn from the bottom up: empty face, picture, suit marks, rank marks. The marks thus lie
    // over the picture.
    m_preview = CardFrontImage(m_cardSize);
    m_loadFailed = false;
    if (!m_design.pictures[size_t(card)].isEmpty())
        DrawCardPictureOf(card);
    // In a single suit's view the filter gives the suit: filter 4, hearts, is suit 3. In the full
    // view it follows from the card's index.
    const CardSuit suit = m_filter >= FilterSpade ? CardSuit(m_filter - 1) : CardSuitOf(card);
    DrawSuitMarks(m_preview, SuitMarkBitmap(suit), suit == SuitJoker);
    if (suit != SuitJoker) {
        const int n = m_currentRow + 1;
        // Counted from 1, rows 27 to 52 of the full view are cards 26 to 51, the diamonds and
        // hearts.
        const bool red = m_filter == FilterDiamond || m_filter == FilterHeart
            || (m_filter == FilterAll && n >= 27 && n <= 52);
        const RankFont font = RankFontOf(m_design);
        DrawRankMarks(m_preview, RankOfRow(n), red, font);
        // Shows the face the marks were drawn with.
        m_fontName->setText(font.face);
    }
    PaintPreview();
}

// Loads the card's picture and draws it on the preview in the current style. If it cannot be
// loaded even after the paths are completed, m_loadFailed is set, the user is told when the
// picture's album is known, and the result is false.
bool CDlgMakeTrump::DrawCardPictureOf(int card)
{
    // A reference into the design: it sees the repaired path when the load is tried again, and
    // clearing it empties the card.
    QString& path = m_design.pictures[size_t(card)];
    QImage picture = LoadCardPicture(path);
    if (picture.isNull()) {
        (void)g_DesktopManager.GetFolderPath(m_selFolder, &m_selFolderPath, false);
        if (m_selKind == NK_REMOVABLE_ALBUM) {
            // Every card's path is completed, not just this one's, since others may come from the
            // same medium. The copy is needed because the repair works on a string list.
            QStringList cards(m_design.pictures.begin(), m_design.pictures.end());
            RepairRelativePaths(cards);
            for (int n = 0; n < kCardCount; ++n)
                m_design.pictures[size_t(n)] = cards[n];
            picture = LoadCardPicture(path);
        }
    }
    if (picture.isNull()) {
        m_loadFailed = true;
        bool removable = false;
        QString label;
        if (FindPictureAlbum(path, &removable, &label)) {
            // A last click in the box column counts as assigning, and the failed card is then
            // emptied. Otherwise the user was looking at the card, and it keeps its path, so that
            // it can be shown once the medium is back.
            const bool registering = m_lastColumn == 0 && !m_picturePaths.isEmpty();
            const QString shown
                = registering && m_selectedPicture >= 0 && m_selectedPicture < m_picturePaths.size()
                ? m_picturePaths[m_selectedPicture]
                : path;
            QString text;
            if (!removable)
                text = registering
                    ? QStringLiteral("%1\nがありません。\n画像を登録できませんでした。").arg(shown)
                    : QStringLiteral("%1\nがありません。\n画像をプレビューできませんでした。").arg(path);
            else
                text = registering ? QStringLiteral("%1\nがありません。\n画像を登録できませんでした。\n"
                                                    "ラベル%2のメディアを挿入または接続してください。")
                                         .arg(shown, label)
                                   : QStringLiteral("%1\nがありません。\n画像をプレビューできませんでした。\n"
                                                    "ラベル %2 のメディアを挿入または接続してください。")
                                         .arg(path, label);
            ShowMessage(text, kCaption, MB_OK | MB_ICONEXCLAMATION);
            if (registering)
                path.clear();
        }
        return false;
    }
    DrawCardPicture(m_preview, picture, LayoutStyle());
    return true;
}

void CDlgMakeTrump::RepairRelativePaths(QStringList& paths)
{
    // A path from a medium may have been stored without its mount point; an
    // absolute path is never touched, or every other card would be rewritten.
    if (m_selFolderPath.isEmpty())
        return;
    // Slashes at the end are cut so the join adds exactly one, but a lone "/" is kept.
    QString folder = m_selFolderPath;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    for (QString& path : paths) {
        if (path.isEmpty() || path.startsWith(u'/') || path.startsWith(folder))
            continue;
        // With the folder "/media/card", "trip/a.jpg" becomes "/media/card/trip/a.jpg". Running
        // this again changes nothing, as the path is then absolute.
        path = folder + u'/' + path;
    }
}

void CDlgMakeTrump::PaintPreview()
{
    m_previewLabel->setPixmap(QPixmap::fromImage(m_preview));
}

// Handles the input of the card, back and picture lists. True consumes an event, so the list
// itself does not see it; false lets the list act on it as well.
bool CDlgMakeTrump::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The second press of a fast pair arrives as a double click; taking both makes two quick
    // clicks toggle a box twice.
    if (watched == m_cardList->viewport()
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            return false;
        const QPoint pos = mouse->position().toPoint();
        // The list's own left edge is no cell.
        if (pos.x() < 5)
            return true;
        const QModelIndex index = m_cardList->indexAt(pos);
        if (!index.isValid()) {
            // No row is current now, so the arrow keys do nothing until a row is chosen or the
            // list gets the focus again.
            m_currentRow = -1;
            return true;
        }
        // The focus goes first: its FocusIn branch may select row 0 and redraw, and the clicked
        // row must have the last word.
        m_cardList->setFocus();
        OnCardClick(index.row(), index.column(), true);
        return true;
    }
    if (watched == m_cardList && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int rows = m_cardList->topLevelItemCount();
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            const int next = m_currentRow + (key->key() == Qt::Key_Up ? -1 : 1);
            // At either end of the view the key is swallowed and the row stays: Down on row 12 of
            // a suit would be row 13, beyond the last.
            if (m_currentRow >= 0 && next >= 0 && next < rows) {
                m_currentRow = next;
                m_keyboardMoved = true;
                m_cardList->setCurrentItem(m_cardList->topLevelItem(next), 1, QItemSelectionModel::NoUpdate);
                ShowCurrentCard();
            }
            return true;
        }
        if (key->key() == Qt::Key_Space) {
            // Space acts as a click on the box of the current row.
            const QModelIndex current = m_cardList->currentIndex();
            if (current.isValid())
                OnCardClick(current.row(), 0, false);
            return true;
        }
        return false;
    }
    if (watched == m_cardList && type == QEvent::FocusIn) {
        const QModelIndex current = m_cardList->currentIndex();
        if ((!current.isValid() || current.row() == 0) && m_cardList->topLevelItemCount() > 0) {
            m_cardList->setCurrentItem(m_cardList->topLevelItem(0), 1, QItemSelectionModel::NoUpdate);
            m_cardList->topLevelItem(0)->setSelected(true);
            // A row of -1 would give an index before the view's first card in the next test.
            if (m_currentRow < 0)
                m_currentRow = 0;
            // After a failed load the card is not drawn again merely because the focus returns to
            // the list.
            if (m_design.pictures[size_t(ViewBase(m_filter) + m_currentRow)].isEmpty() && !m_loadFailed)
                ShowCurrentCard(true);
        }
        return false;
    }
    // Entering the list shows the back even if its row does not change and so sends no signal.
    if (watched == m_backList && type == QEvent::FocusIn && m_opened) {
        ShowBack();
        return false;
    }
    if (watched == m_pictureList->viewport()
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QListWidgetItem* item = m_pictureList->itemAt(mouse->position().toPoint());
        // A press beside the pictures passes -1, and the list still handles the press itself.
        SelectPicture(item ? m_pictureList->row(item) : -1);
        return false;
    }
    if (watched == m_pictureList && type == QEvent::FocusIn) {
        // Entering the list without a selected picture takes the first, so a card can be filled at
        // once from the keyboard.
        if (m_pictureList->count() > 0 && m_selectedPicture < 0)
            SelectPicture(0);
        return false;
    }
    return CDialogBase::eventFilter(watched, event);
}
