#pragma once
// "フォルダ指定": one folder of an album chosen from the folders its database
// knows, without looking at the disk. The caller sets the album's kind and
// number, runs the dialog and takes m_strResult: the folder below the album with
// a leading "/" (as "/Trip/Day1"), or "" for the album itself, for no choice and
// after Cancel.
#include "platform/ui/dialogbase.h"

#include <QList>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

class CDlgSelectFolder : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgSelectFolder(QWidget* owner = nullptr);

    int m_nDesktopKind = 0;
    int m_nDesktopNo = 0;
    QString m_strResult;

    bool OnInitDialog() override;
    void OnOK() override;
    QTreeWidget* Tree() const { return m_tree; }

private:
    void AddChildFolders(QTreeWidgetItem* parent, const QString& prefix);
    void OnSelChanged(QTreeWidgetItem* current);

    QTreeWidget* m_tree;
    QStringList m_paths; // "/" + each row's path ("/" for the album's own row)
    QList<qint32> m_folderNos; // in the same order
    qint32 m_nSelectedFolderNo = 0;
};
