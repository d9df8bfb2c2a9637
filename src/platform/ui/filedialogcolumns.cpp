#include "platform/ui/filedialogcolumns.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

namespace {

void FitDetails(QTreeView* details)
{
    for (int column = 1; column < details->header()->count(); ++column)
        details->resizeColumnToContents(column);
}

} // namespace

void FitFileDialogColumns(QFileDialog& dialog)
{
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!model || !details || dialog.property("orrindaColumnsFitted").toBool())
        return;
    dialog.setProperty("orrindaColumnsFitted", true);
    // The model lists a folder on a thread of its own and says when it is done.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, details, [details] { FitDetails(details); });
    FitDetails(details);
}
