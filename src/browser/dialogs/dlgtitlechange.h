#pragma once
// "タイトル変更": the title of a stack and the titles of all its pages, edited in
// one list. Nothing reaches the disk or the album until OK; then the stack
// titles operation moves each page's file to its new name first, and its row
// follows only once the file is there.
#include "browser/operations/stacktitles.h"
#include "platform/ui/dialogbase.h"
#include "store/records/records.h"

#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CDlgTitleChange : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 10520, IDC_DOC_TITLE = 1000, IDC_PAGES = 10082, IDC_BULK = 10083 };

    explicit CDlgTitleChange(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // The end of a page's label edit with that text: true when the row took it
    // (every refusal is said).
    bool EndPageEdit(int row, const QString& text);
    // The document title's edit lost the focus.
    void CheckDocumentTitle();
    // "一括変更": names the document and every page after a base title.
    void BulkChange();

    QTreeWidget* Pages() const { return m_list; }
    QString RowText(int row) const;
    const ItemData& Stack() const { return m_stack; }

    // Set by the caller.
    qint32 m_nStackNo = -1;
    // After OK: the stack's and the pages' rows as stored now, and the pages
    // that kept their names.
    ItemChanges m_changes;
    QString m_strDir; // the stack's folder, without a trailing "/"

private:
    bool IsUniquePageTitle(int row, const QString& title) const;
    bool IsPageReadOnly(int row) const;
    QString PagePath(const ItemData& page, const QString& title) const;
    bool NameFree(const QString& title, const QString& ext) const;

    QTreeWidget* m_list;
    QLineEdit* m_docTitle;
    QPushButton* m_bulk;
    ItemData m_stack;
    std::vector<ItemData> m_pages;
    int m_nEditRow = -1;
    bool m_bChecking = false;
};
