/*
 * Edits a comma-separated list of file-name patterns through two lists, the kinds on offer and the
 * patterns chosen. The text in m_strExtensions is split into the chosen list when the dialog
 * starts, changed by adding and removing rows, and joined again on OK. Both m_nMode and
 * m_strExtensions have to be set before the dialog runs, because the lists are filled from them
 * once.
 */
#include "search/dialogs/dlgextensionlist.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The items of the list text: blanks before an item dropped; a quoted item runs
// to the next quote (or to the end without one) and the rest goes on after the
// next comma; every item becomes a pattern "*.ext".
QStringList SplitExtensions(const QString& text)
{
    // For example, the text doc, "a,b" x, .txt gives *.doc, *.a,b and *.txt: the comma inside the
    // quotes belongs to the item, and the x between the closing quote and the next comma is
    // dropped. A comma at the very end starts no further item.
    QStringList out;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && text[i] == u' ')
            ++i;
        if (i >= n)
            break;
        QString item;
        if (text[i] == u'"') {
            const int close = int(text.indexOf(u'"', i + 1));
            if (close < 0) {
                item = text.mid(i + 1);
                i = n;
            } else {
                item = text.mid(i + 1, close - i - 1);
                const int comma = int(text.indexOf(u',', close + 1));
                i = comma < 0 ? n : comma + 1;
            }
        } else {
            const int comma = int(text.indexOf(u',', i));
            item = comma < 0 ? text.mid(i) : text.mid(i, comma - i);
            i = comma < 0 ? n : comma + 1;
        }
        item = item.trimmed();
        // A bare "txt" gets "*." and ".txt" gets "*", while "*.txt" stays as it is.
        if (!item.startsWith(QStringLiteral("*.")))
            item = (item.startsWith(u'.') ? QStringLiteral("*") : QStringLiteral("*.")) + item;
        out << item;
    }
    return out;
}

// The current row after a removal at `row`: the same place, or the one before
// when the last was removed.
void SelectAfterRemoval(QListWidget* list, int row)
{
    if (list->count() == 0)
        return;
    // With three rows left, removing row 1 selects the new row 1; removing row 3, the last of
    // four, selects row 2.
    list->setCurrentRow(qMin(row, list->count() - 1));
}

} // namespace

// The patterns of a row must be separated by commas, since OnAdd() splits them there. Any mode but
// 1 to 3 gives no rows, which leaves the dialog with nothing to add.
std::vector<CDlgExtensionList::KindRow> CDlgExtensionList::Rows(int mode)
{
    static const KindRow bmp{"ビットマップ (*.bmp)", "*.bmp"};
    static const KindRow tif{"TIFF (*.tif)", "*.tif"};
    static const KindRow jpg{"JPEG (*.jpg)", "*.jpg"};
    static const KindRow txt{"テキスト (*.txt)", "*.txt"};
    static const KindRow word{"Word (*.doc, *.rtf)", "*.doc, *.rtf"};
    static const KindRow excel{"Excel (*.xls, *.xlb)", "*.xls, *.xlb"};
    static const KindRow ichitaro{
        "一太郎 (*.jsw, *.jaw, *.jbw, *.jfw, *.jtd)", "*.jsw, *.jaw, *.jbw, *.jfw, *.jtd"};
    static const KindRow html{
        "HTML (*.html, *.htm, *.mht, *.mhtml, *.eml)", "*.html, *.htm, *.mht, *.mhtml, *.eml"};
    static const KindRow pdf{"PDF (*.pdf)", "*.pdf"};
    switch (mode) {
    case 1:
        return {bmp, tif, jpg, txt, word, excel, ichitaro, html, pdf};
    case 2:
        return {txt, word, excel, pdf};
    case 3:
        return {word, excel, pdf};
    default:
        return {};
    }
}

CDlgExtensionList::CDlgExtensionList(QWidget* owner)
    : CDialogBase(owner)
{
    setObjectName(QStringLiteral("DlgExtensionList"));
    setWindowTitle(QStringLiteral("拡張子の指定"));
    m_offered = new QListWidget(this);
    SetDlgCtrlID(m_offered, 10112);
    m_chosen = new QListWidget(this);
    SetDlgCtrlID(m_chosen, 10111);
    m_add = MakeButton(QStringLiteral("追加"), 10113);
    m_remove = MakeButton(QStringLiteral("削除"), 10114);
    m_remove->setEnabled(false);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ファイルの種類"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("検索する拡張子"), this), 0, 2);
    grid->addWidget(m_offered, 1, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_chosen, 1, 2);
    m_offered->setMinimumWidth(300);
    m_chosen->setMinimumWidth(140);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));

    connect(m_add, &QPushButton::clicked, this, &CDlgExtensionList::OnAdd);
    connect(m_offered, &QListWidget::itemDoubleClicked, this, &CDlgExtensionList::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &CDlgExtensionList::OnRemove);
    // This only ever switches the button on; OnInitDialog() and OnRemove() switch it off.
    connect(m_chosen, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            m_remove->setEnabled(true);
    });
}

bool CDlgExtensionList::OnInitDialog()
{
    m_chosen->clear();
    m_chosen->addItems(SplitExtensions(m_strExtensions));
    m_remove->setEnabled(false);
    m_offered->clear();
    const std::vector<KindRow> rows = Rows(m_nMode);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(rows[i].label), m_offered);
        // The index into Rows() is kept with the item, because rows leave the offered list as they
        // are added and the list position then no longer tells the kind.
        item->setData(Qt::UserRole, int(i));
    }
    if (m_offered->count() > 0)
        m_offered->setCurrentRow(0);
    m_add->setEnabled(m_offered->count() > 0);
    return true;
}

void CDlgExtensionList::OnAdd()
{
    const int row = m_offered->currentRow();
    if (row < 0)
        return;
    const std::vector<KindRow> rows = Rows(m_nMode);
    const int index = m_offered->item(row)->data(Qt::UserRole).toInt();
    if (index < 0 || index >= int(rows.size()))
        return;
    // One kind can bring several patterns: "*.doc, *.rtf" adds two rows. A pattern already chosen
    // is passed over whatever its case, so *.DOC keeps *.doc out.
    for (QString pattern : QString::fromUtf8(rows[size_t(index)].patterns).split(u',')) {
        pattern = pattern.trimmed();
        bool held = false;
        for (int i = 0; i < m_chosen->count() && !held; ++i)
            held = m_chosen->item(i)->text().compare(pattern, Qt::CaseInsensitive) == 0;
        if (held)
            continue;
        m_chosen->addItem(pattern);
        m_chosen->setCurrentRow(m_chosen->count() - 1);
    }
    m_remove->setEnabled(true);
    // takeItem() hands the item over to the caller, hence the delete. The kind is gone from the
    // offer even if its patterns are removed again later; only a new OnInitDialog() brings it
    // back.
    delete m_offered->takeItem(row);
    if (m_offered->count() == 0) {
        m_chosen->setFocus();
        m_add->setEnabled(false);
    } else {
        SelectAfterRemoval(m_offered, row);
    }
}

void CDlgExtensionList::OnRemove()
{
    const int row = m_chosen->currentRow();
    if (row < 0)
        return;
    delete m_chosen->takeItem(row);
    if (m_chosen->count() == 0) {
        // The focus goes to the list first, since a disabled button cannot keep it.
        m_chosen->setFocus();
        m_remove->setEnabled(false);
    } else {
        SelectAfterRemoval(m_chosen, row);
    }
}

void CDlgExtensionList::OnOK()
{
    QStringList patterns;
    for (int i = 0; i < m_chosen->count(); ++i)
        patterns << m_chosen->item(i)->text();
    // The separator is one that SplitExtensions() reads back. The member is written before the
    // base class handles OK, so that Edit() finds the new list after DoModal().
    m_strExtensions = patterns.join(QStringLiteral(", "));
    CDialogBase::OnOK();
}

bool CExtensionListService::Edit(QWidget* parent, int mode, QString& extensions)
{
    CDlgExtensionList dlg(parent);
    dlg.m_nMode = mode;
    dlg.m_strExtensions = extensions;
    // The caller's text is replaced after OK only; a cancel leaves it untouched.
    if (dlg.DoModal() != IDOK)
        return false;
    extensions = dlg.m_strExtensions;
    return true;
}
