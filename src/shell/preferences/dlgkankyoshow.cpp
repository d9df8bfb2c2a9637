/*
 * Edits how thumbnails, movies and previews are displayed, plus a per-folder limit whose field
 * starts hidden. OnInitDialog loads the public members into the controls, OnKillActive checks the
 * two numeric fields, and OnOK converts everything back. Two mouse gestures on the page uncover
 * the limit field through ShowFolderLimit; hidden or not, the field is filled, checked and stored
 * like the others.
 */
#include "shell/preferences/dlgkankyoshow.h"

#include "platform/ui/messagebox.h"
#include "shell/preferences/kankyorules.h"
#include "store/items/debugcommands.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The combination that uncovers the folder limit with a right double click: both
// buttons with Shift and Ctrl.
constexpr unsigned kFolderLimitKeys = MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL;

// The row is returned without a parent and passes to the grid that adds it; the stretch at its end
// keeps the buttons together on the left.
QHBoxLayout* Row(const QList<QAbstractButton*>& buttons)
{
    auto* row = new QHBoxLayout;
    for (QAbstractButton* b : buttons)
        row->addWidget(b);
    row->addStretch();
    return row;
}

} // namespace

CDlgKankyoShow::CDlgKankyoShow(QWidget* parent)
    : CKankyoPage(10125, QStringLiteral("表示"), parent)
{
    m_ext = MakeRadioGroup({{10170, QStringLiteral("表示しない")}, {10171, QStringLiteral("表示する")}});
    m_dateTime = MakeRadioGroup({{1204, QStringLiteral("日時とも")}, {1205, QStringLiteral("日付のみ")},
        {1206, QStringLiteral("時刻のみ")}});
    m_font = new QLineEdit(this);
    SetDlgCtrlID(m_font, 10172);
    // Four characters are enough for the longest valid entry, such as 11.0 here or 2000 in the
    // folder limit.
    m_font->setMaxLength(4);
    m_folderMax = new QLineEdit(this);
    SetDlgCtrlID(m_folderMax, 10173);
    m_folderMax->setMaxLength(4);
    m_folderMaxLabel = new QLabel(QStringLiteral("１フォルダの最大登録可能数"), this);
    SetDlgCtrlID(m_folderMaxLabel, 1000);
    m_expand = new QCheckBox(QStringLiteral("起動時に前回終了時のフォルダを表示する"), this);
    SetDlgCtrlID(m_expand, 1074);
    // The stored movie size is the position in this list: 0 for 50%, 1 for 100%, 2 for 200% and 3
    // for fitting the screen.
    m_movie = MakeCombo(1337,
        {QStringLiteral("50%"), QStringLiteral("100%"), QStringLiteral("200%"),
            QStringLiteral("画面に合わせる")});
    m_limit = new QCheckBox(QStringLiteral("静止画のプレビュー初期サイズは100%を上限に表示する"), this);
    SetDlgCtrlID(m_limit, 1377);
    m_effect = new QCheckBox(QStringLiteral("画像を滑らかに表示する"), this);
    SetDlgCtrlID(m_effect, 1443);
    m_autoReg = new QCheckBox(QStringLiteral("クリック時に表示フォルダを最新の情報に更新"), this);
    SetDlgCtrlID(m_autoReg, 1075);

    auto* titles = new QGroupBox(QStringLiteral("サムネイルの表示"), this);
    auto* grid = new QGridLayout(titles);
    grid->addWidget(new QLabel(QStringLiteral("拡張子"), titles), 0, 0);
    grid->addLayout(Row(m_ext->buttons()), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("撮影日時"), titles), 1, 0);
    grid->addLayout(Row(m_dateTime->buttons()), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("フォントサイズ"), titles), 2, 0);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_font);
    fontRow->addWidget(new QLabel(QStringLiteral("ポイント (2.0～11.0)"), titles));
    fontRow->addStretch();
    grid->addLayout(fontRow, 2, 1);
    grid->addWidget(m_folderMaxLabel, 3, 0);
    grid->addWidget(m_folderMax, 3, 1);
    m_font->setFixedWidth(60);
    m_folderMax->setFixedWidth(60);

    auto* movieRow = new QHBoxLayout;
    movieRow->addWidget(new QLabel(QStringLiteral("動画の表示サイズ"), this));
    movieRow->addWidget(m_movie);
    movieRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titles);
    layout->addWidget(m_expand);
    layout->addLayout(movieRow);
    layout->addWidget(m_limit);
    layout->addWidget(m_effect);
    layout->addWidget(m_autoReg);
    layout->addStretch();

    // Hidden explicitly, label and field together, because IsFolderLimitShown reads this very
    // flag.
    m_folderMax->hide();
    m_folderMaxLabel->hide();
}

void CDlgKankyoShow::OnInitDialog()
{
    CheckIndex(m_ext, m_nExtMode);
    CheckIndex(m_dateTime, m_nDateTimeMode);
    // The member counts tenths of a point, so its default of 100 stands for 10.0 points and has to
    // be turned into text first.
    m_font->setText(FontSizeText(m_nFontSize));
    m_folderMax->setText(QString::number(m_nFolderMax));
    m_expand->setChecked(m_bExpand != 0);
    m_movie->setCurrentIndex(m_nMovieSize);
    m_limit->setChecked(m_bSImageSizeLimit != 0);
    m_effect->setChecked(m_bEffect != 0);
    m_autoReg->setChecked(m_bAutoReg != 0);
}

// The folder limit is judged first, then the font size, and the first failure shows its message
// and keeps the user on the page. Nothing is stored here; OnOK parses both fields again.
bool CDlgKankyoShow::OnKillActive()
{
    bool ok = false;
    const int folderMax = TrimBlanks(m_folderMax->text()).toInt(&ok);
    // An empty field also ends up here, since toInt fails on empty text. A number such as 5 parses
    // and is refused by the range test below; 10 and 2000 themselves are accepted.
    if (!ok) {
        PageMessage(QStringLiteral("整数を入力してください。"), MB_ICONEXCLAMATION);
        m_folderMax->setFocus();
        return false;
    }
    if (folderMax < 10 || folderMax > 2000) {
        PageMessage(QStringLiteral("10 から 2000 までの整数を入力してください。"), MB_ICONEXCLAMATION);
        m_folderMax->setFocus();
        return false;
    }
    // With nullptr, just the verdict is wanted, not the converted size. The Ok case returns at
    // once, so the code after the switch runs for refused sizes: it selects the whole text so that
    // typing replaces it.
    switch (CheckFontSize(m_font->text(), nullptr)) {
    case FontSizeCheck::Ok:
        return true;
    case FontSizeCheck::NotNumber:
        PageMessage(QStringLiteral("数値を入力してください。"), MB_ICONEXCLAMATION);
        break;
    case FontSizeCheck::OutOfRange:
        PageMessage(QStringLiteral("2 から 11 までの数値を入力してください。"), MB_ICONEXCLAMATION);
        break;
    case FontSizeCheck::TooManyDecimals:
        PageMessage(QStringLiteral("フォントサイズは小数点以下１桁まで有効です。"), MB_ICONEXCLAMATION);
        break;
    }
    m_font->setFocus();
    m_font->selectAll();
    return false;
}

void CDlgKankyoShow::OnOK()
{
    m_nExtMode = CheckedIndex(m_ext);
    m_nDateTimeMode = CheckedIndex(m_dateTime);
    // The converted size lands in a local first and is taken over on Ok alone, so text that does
    // not pass leaves the old size standing.
    int tenths = m_nFontSize;
    if (CheckFontSize(m_font->text(), &tenths) == FontSizeCheck::Ok)
        m_nFontSize = tenths;
    bool ok = false;
    const int folderMax = TrimBlanks(m_folderMax->text()).toInt(&ok);
    // Text that is not an integer leaves the old limit in place. The range was enforced when the
    // page was left, so it is not tested again here.
    if (ok)
        m_nFolderMax = folderMax;
    m_bExpand = m_expand->isChecked() ? 1 : 0;
    m_nMovieSize = m_movie->currentIndex();
    m_bSImageSizeLimit = m_limit->isChecked() ? 1 : 0;
    m_bEffect = m_effect->isChecked() ? 1 : 0;
    m_bAutoReg = m_autoReg->isChecked() ? 1 : 0;
}

// isHidden reports the field's own flag. isVisible would also be false whenever the page lies
// behind another tab or the sheet is not yet on screen.
bool CDlgKankyoShow::IsFolderLimitShown() const
{
    return !m_folderMax->isHidden();
}

void CDlgKankyoShow::ShowFolderLimit()
{
    m_folderMax->show();
    m_folderMaxLabel->show();
}

// A right press with the key state that IsDebugClickAlt accepts uncovers the limit, and the event
// stops here. Other presses go on to the base class.
void CDlgKankyoShow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && IsDebugClickAlt(MouseKeyState(*event))) {
        ShowFolderLimit();
        event->accept();
        return;
    }
    CKankyoPage::mousePressEvent(event);
}

void CDlgKankyoShow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Comparing the masked state with the full mask demands all four bits at once while tolerating
    // extra ones. A right double click with Shift and Ctrl but no left button therefore falls
    // through to the base class.
    if (event->button() == Qt::RightButton
        && (MouseKeyState(*event) & kFolderLimitKeys) == kFolderLimitKeys) {
        ShowFolderLimit();
        event->accept();
        return;
    }
    CKankyoPage::mouseDoubleClickEvent(event);
}
