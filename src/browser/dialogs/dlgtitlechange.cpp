/*
 * Edits the titles of a stack and its pages in memory and hands them over for renaming on OK.
 * OnInitDialog reads the stack and its pages; from then on m_pages keeps the stored titles while
 * the list rows hold the new ones, and the checks compare the two. Row r must stay entry r of
 * m_pages, because several checks index it by row. The document title works differently: each
 * accepted text goes into m_stack.Title, which OnOK passes on.
 */
#include "browser/dialogs/dlgtitlechange.h"

#include "browser/dialogs/dlgpagesort.h"
#include "browser/dialogs/dlgrenameall.h"
#include "browser/listpane/itemkindimages.h"
#include "browser/operations/stackops.h"
#include "browser/operations/stacktitles.h"
#include "platform/imaging/formattables.h"
#include "platform/text/cp932.h"
#include "platform/ui/waitcursor.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/services/mainframe.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("タイトル変更");

// Control characters are the codes below 0x20 and 0x7F; tab and line feed are thus refused too.
bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

bool HasExcludedCharacter(const QString& text)
{
    return CheckTitleChars(text) > 0 || HasControlCharacter(text);
}

// The list's label edit: the dialog decides whether the text is taken.
class PageTitleDelegate : public QStyledItemDelegate
{
public:
    // The dialog is the delegate's parent and so destroys it; a view does not take ownership of
    // its delegate.
    explicit PageTitleDelegate(CDlgTitleChange& dlg)
        : QStyledItemDelegate(&dlg)
        , m_dlg(dlg)
    {
    }
    // Nothing is written to the model here. EndPageEdit sets the row's text itself when it accepts
    // the title, so after a refusal the row shows its former text.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            m_dlg.EndPageEdit(index.row(), edit->text());
    }

private:
    CDlgTitleChange& m_dlg;
};

} // namespace

CDlgTitleChange::CDlgTitleChange(QWidget* owner)
    : CDialogBase(owner)
    , m_list(new QTreeWidget(this))
    , m_docTitle(new QLineEdit(this))
{
    setWindowTitle(kCaption);
    SetDlgCtrlID(m_list, IDC_PAGES);
    SetDlgCtrlID(m_docTitle, IDC_DOC_TITLE);
    m_list->setColumnCount(1);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_list->setItemDelegate(new PageTitleDelegate(*this));
    m_list->setMinimumSize(320, 240);
    m_bulk = MakeButton(QStringLiteral("一括変更"), IDC_BULK);
    // An auto-default button can become the one that Enter presses in a dialog; this one stays out
    // of that, so Enter in an edit does not start a bulk change.
    m_bulk->setAutoDefault(false);
    connect(m_bulk, &QPushButton::clicked, this, [this] { BulkChange(); });
    connect(m_docTitle, &QLineEdit::editingFinished, this, [this] { CheckDocumentTitle(); });
    // A click on another row than the last one edits it at once.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // m_nEditRow starts at -1, so the first click on any row opens its editor. A further click
        // on that same row is left to the list's own edit triggers.
        const int row = m_list->indexOfTopLevelItem(item);
        if (row != m_nEditRow) {
            m_nEditRow = row;
            m_list->editItem(item, 0);
        }
    });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("文書タイトル:"), this));
    top->addWidget(m_docTitle, 1);
    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(new QLabel(QStringLiteral("頁タイトル:"), this));
    pagesRow->addStretch(1);
    pagesRow->addWidget(m_bulk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(pagesRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
}

bool CDlgTitleChange::OnInitDialog()
{
    WaitCursor wait;
    CdbDatabase& db = CurrentAlbumAccess(false).db;
    m_stack = ItemData();
    // The item number is the key by which GetItem finds the record, so it is set before the call.
    m_stack.ItemNo = m_nStackNo;
    if (!db.GetItem(m_stack))
        return false;
    (void)itemops::ReadStackPages(db, m_nStackNo, m_stack.PageCount, &m_pages); // none shown when unreadable
    m_docTitle->setText(m_stack.Title);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, m_pages[i].Title);
        item->setIcon(0, ItemKindImage(PageImageOf(m_pages[i])));
        // The index into m_pages, by which OnOK pairs the row with its page.
        item->setData(0, Qt::UserRole, int(i));
        // Tree items are not editable by default; without this flag no editor would open.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    return true;
}

QString CDlgTitleChange::RowText(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? item->text(0) : QString();
}

// Works on a copy of the page, so that a proposed title can be tried without changing m_pages.
QString CDlgTitleChange::PagePath(const ItemData& page, const QString& title) const
{
    ItemData named = page;
    named.Title = title;
    return ItemFilePath(m_strDir, named);
}

// Looks at the file under its stored title, the name it still has on disk whatever the row shows
// by now. A missing file does not count as read-only. The row must exist, as at() throws
// otherwise.
bool CDlgTitleChange::IsPageReadOnly(int row) const
{
    const ItemData& page = m_pages.at(size_t(row));
    // The file's own write permission, as the user set it: the super-user could
    // write the file all the same.
    const QFileInfo file(PagePath(page, page.Title));
    return file.exists() && !(file.permissions() & QFileDevice::WriteOwner);
}

bool CDlgTitleChange::NameFree(const QString& title, const QString& ext) const
{
    bool found = false;
    int itemNo = 0;
    if (!CurrentAlbumAccess(false).db.FindItemByName(m_stack.FolderNo, title, ext, found, itemNo))
        return false;
    ItemData named;
    named.Title = title;
    named.Ext = ext;
    const QString path = ItemFilePath(m_strDir, named);
    return !found && !path.isEmpty() && CheckPathExists(path) != 0;
}

// Tests a title against the other rows, then the album, then the disk. The rows come first because
// they hold the names the pages are about to get, which neither the album nor the disk knows yet.
// A failed lookup in the album counts as taken.
bool CDlgTitleChange::IsUniquePageTitle(int row, const QString& title) const
{
    for (int r = 0; r < m_list->topLevelItemCount(); ++r) {
        if (r == row)
            continue;
        // ASCII letters without case, as the album compares names.
        if (RowText(r).compare(title, Qt::CaseInsensitive) == 0)
            return false;
    }
    const ItemData& page = m_pages.at(size_t(row));
    bool found = false;
    int itemNo = 0;
    if (!CurrentAlbumAccess(false).db.FindItemByName(m_stack.FolderNo, title, page.Ext, found, itemNo))
        return false;
    const QString path = PagePath(page, title);
    // An empty path counts as an existing file, so a title for which no path can be built is
    // refused unless the album lookup below accepts it.
    const bool file = path.isEmpty() || CheckPathExists(path) == 0;
    // The page's own stored name is free to it, although its file is there: a renamed row can be
    // set back.
    if (found && itemNo == page.ItemNo)
        return true;
    // A name stored for another page of this stack is free as well, since the loop above showed
    // that no other row still wants it. With pages A and B stored and the first row changed to C,
    // the second may become A.
    if (found) {
        for (const ItemData& other : m_pages)
            if (other.ItemNo == itemNo)
                return true;
        return false;
    }
    // The album does not know the name, but a file outside it may still occupy it.
    return !file;
}

bool CDlgTitleChange::EndPageEdit(int row, const QString& text)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return false;
    // Trimming comes before the tests, so a title of blanks only is refused as empty.
    const QString title = text.trimmed();
    // The first test that fails gives the message. Folder and title together may take 250 CP932
    // bytes: a folder of 200 bytes leaves 50, or 25 kanji. An unchanged title skips the search for
    // duplicates.
    QString refusal;
    if (IsPageReadOnly(row))
        refusal = QStringLiteral("この頁は書き込み禁止になっています。");
    else if (cp932::byteLength(m_strDir) + cp932::byteLength(title) > 250)
        refusal = QStringLiteral("頁名が長すぎます。");
    else if (title.isEmpty())
        refusal = QStringLiteral("頁名を入力してください。");
    else if (HasExcludedCharacter(title))
        refusal = QStringLiteral("%1%2の文字はタイトルには使用できません。")
                      .arg(CDlgRenameAll::ExcludedCharacters(), QString());
    else if (title != item->text(0) && !IsUniquePageTitle(row, title))
        refusal = QStringLiteral("同名のタイトルが存在します。");
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, kCaption, MB_OK);
        return false;
    }
    item->setText(0, title);
    return true;
}

void CDlgTitleChange::CheckDocumentTitle()
{
    if (m_bChecking)
        return;
    // The message box takes the focus from the edit, which can emit editingFinished again; the
    // flag stops a second check and a second message.
    m_bChecking = true;
    const QString text = m_docTitle->text();
    QString refusal;
    if (text.isEmpty()) {
        refusal = QStringLiteral("文書タイトルが入力されていません。");
    } else if (HasExcludedCharacter(text)) {
        refusal = QStringLiteral("%1%2の文字は文書タイトルには使用できません。")
                      .arg(CDlgRenameAll::ExcludedCharacters(), QString());
    } else {
        bool found = false;
        int other = 0;
        if (CurrentAlbumAccess(false).db.FindItemByTitle(m_stack.FolderNo, text, found, other) && found
            && other != m_stack.ItemNo)
            refusal = QStringLiteral("フォルダ内に同名の文書タイトルが存在します。");
    }
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, kCaption, MB_OK);
        // Back to the last accepted title, which may be one set earlier in this dialog and not yet
        // stored.
        m_docTitle->setText(m_stack.Title);
    } else {
        m_stack.Title = text;
    }
    m_bChecking = false;
}

void CDlgTitleChange::BulkChange()
{
    CDlgRenameAll rename(this);
    // The base shares its limit with the folder: a folder of 40 bytes leaves 200 for the base.
    rename.m_nMaxTitleBytes = 240 - int(cp932::byteLength(m_strDir));
    if (rename.DoModal() != IDOK)
        return;
    // The sub-dialog returns its base through the settings, which its OnOK has just written.
    const QString base = MainFrame().Settings().RenameAllStr;
    setWindowTitle(QStringLiteral("タイトル変更(競合チェック中････)"));
    WaitCursor wait;
    CdbDatabase& db = CurrentAlbumAccess(false).db;

    QString docTitle = base;
    // Tries the plain base, then the base with その2, その3 and so on, until no other item of the
    // folder has the title. The stack's own present title is no clash.
    for (int n = 2;; ++n) {
        bool found = false;
        int other = 0;
        if (!db.FindItemByTitle(m_stack.FolderNo, docTitle, found, other) || !found
            || other == m_stack.ItemNo)
            break;
        docTitle = QStringLiteral("%1その%2").arg(base).arg(n);
    }
    m_docTitle->setText(docTitle);
    // Set by hand, because setText does not emit editingFinished and CheckDocumentTitle therefore
    // does not run.
    m_stack.Title = docTitle;

    bool readOnlyMet = false;
    std::vector<int> marked;
    // Names a row by its position: the third row becomes "Xの3頁目", or "Xの3頁目その2" when that is
    // taken. The result depends on what the other rows show at that moment.
    auto nameRow = [&](int row, bool mark) {
        const int k = row + 1;
        QString title = QStringLiteral("%1の%2頁目").arg(base).arg(k);
        bool suffixed = false;
        for (int n = 2; !IsUniquePageTitle(row, title); ++n) {
            title = QStringLiteral("%1の%2頁目その%3").arg(base).arg(k).arg(n);
            suffixed = true;
        }
        m_list->topLevelItem(row)->setText(0, title);
        // The second pass gives false for mark, which also keeps the vector from growing while
        // that loop walks through it.
        if (mark && suffixed)
            marked.push_back(row);
    };
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        // A read-only page keeps its title but still uses up its number: if row 2 is skipped, the
        // next row is still page 3.
        if (IsPageReadOnly(row)) {
            readOnlyMet = true;
            continue;
        }
        nameRow(row, true);
    }
    // Rows named later may have freed a plain name.
    for (const int row : marked)
        nameRow(row, false);
    if (readOnlyMet)
        ShowMessage(QStringLiteral("書き込み禁止により、\n変更できない頁がありました。"), kCaption, MB_OK);
    setWindowTitle(kCaption);
}

// Passes every row on, changed or not, with its stored record beside the new title. The dialog
// closes whatever the outcome; the caller learns from m_changes which pages kept their names.
void CDlgTitleChange::OnOK()
{
    setWindowTitle(QStringLiteral("タイトル変更(タイトル変更中････)"));
    WaitCursor wait;
    std::vector<itemops::PageTitle> pages;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        pages.push_back(
            {m_pages.at(size_t(m_list->topLevelItem(row)->data(0, Qt::UserRole).toInt())), RowText(row)});
    // The pages are renamed in the stack's own folder.
    AlbumAccess album = CurrentAlbumAccess(false);
    // Replaces the folder lookup in this local AlbumAccess: whatever folder number is asked for,
    // the answer is m_strDir with the "/" it lacks. The lambda uses this dialog, which outlives
    // the call below.
    album.folderDir = [this](qint32, QString* dir) {
        *dir = m_strDir + u'/';
        return true;
    };
    m_changes = itemops::ChangeStackTitles(album, m_stack, pages);
    CDialogBase::OnOK();
}
