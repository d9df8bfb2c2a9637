#pragma once
// The plain Qt way to show an album folder's stored thumbnails, shared by the
// reference program plainthumblist and the in-process scroll benchmark: one
// select-join of the folder's items with their thumbnail bytes, a list model
// whose pictures are decoded when the view first asks for them (kept in the
// pixmap cache), and a QListView in icon mode with the titles as captions.
#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QPixmapCache>
#include <sqlite3.h>
#include <vector>

namespace plainthumbs {

struct Row {
    qint64 itemNo = 0;
    QString title;
    QByteArray thumb;
};

// The top-level items of a folder with their thumbnail bytes, in item order.
inline bool ReadFolder(sqlite3* db, qint64 folderNo, std::vector<Row>* rows)
{
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT ItemMST.ItemNo, ItemMST.Title, ThumbMST.ThumbData FROM ItemMST "
                      "LEFT JOIN ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo "
                      "WHERE ItemMST.FolderNo = ? AND ItemMST.MotherItemNo = 0 ORDER BY ItemMST.ItemNo";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int64(st, 1, folderNo);
    int rc = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Row row;
        row.itemNo = sqlite3_column_int64(st, 0);
        row.title = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        row.thumb
            = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 2)), sqlite3_column_bytes(st, 2));
        rows->push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

class ThumbModel final : public QAbstractListModel
{
public:
    explicit ThumbModel(std::vector<Row> rows)
        : m_rows(std::move(rows))
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Row& row = m_rows[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return row.title;
        if (role != Qt::DecorationRole)
            return {};
        const QString key = QString::number(row.itemNo);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            QImage image;
            if (!image.loadFromData(row.thumb))
                return {};
            pixmap = QPixmap::fromImage(
                image.scaled(QSize(98, 74), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            QPixmapCache::insert(key, pixmap);
        }
        return pixmap;
    }

private:
    std::vector<Row> m_rows;
};

// Icon mode with a grid about the size of the program's cells.
inline void SetUpView(QListView& view)
{
    view.setViewMode(QListView::IconMode);
    view.setMovement(QListView::Static);
    view.setResizeMode(QListView::Adjust);
    view.setUniformItemSizes(true);
    view.setIconSize(QSize(98, 74));
    view.setGridSize(QSize(110, 110));
}

} // namespace plainthumbs
