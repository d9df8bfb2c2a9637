#pragma once
// The rows of the list view: each carries the index of its entry of g_ItemArray,
// and rows are found by that index, never by their position. A row keeps the
// texts written into it, as a list control's row does.
#include <QAbstractItemModel>
#include <QIcon>
#include <QStringList>
#include <array>
#include <unordered_map>
#include <vector>

class CDataListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    // The item data of a row: its g_ItemArray index.
    static constexpr int IndexRole = Qt::UserRole + 1;
    // The image number of a row (0 to 10).
    static constexpr int ImageRole = Qt::UserRole + 2;

    explicit CDataListModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Clear();
    // The row whose item data is the index, -1 when none.
    int FindRow(int itemIndex) const;
    // Appends an empty row for the index when it has none, then writes its texts
    // and image from the entry; the row.
    int UpdateRow(int itemIndex, bool showExtension);
    int ItemIndexOfRow(int row) const;
    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);
    // Removes the row of the index and lowers every greater item data by one.
    void RemoveItemIndex(int itemIndex);
    // Entries were inserted before itemIndex: every item data from it up rises
    // by count.
    void ShiftItemIndices(int itemIndex, int count);
    // The entries were put in a new order: each row's item data becomes
    // newIndexOf[old item data].
    void RemapItemIndices(const std::vector<int>& newIndexOf);
    // Puts the rows in a new order, given as old row numbers; persistent indexes
    // (the selection) follow their rows.
    void Reorder(const std::vector<int>& oldRows);

    // The image of an entry's row.
    static int ImageOf(int itemType, const QString& ext);

private:
    struct Row {
        int itemIndex = -1;
        int image = 8;
        std::array<QString, kColumns> texts;
    };
    void Reindex();

    std::vector<Row> m_rows;
    // The row of each item data, kept with the rows.
    std::unordered_map<int, int> m_rowOf;
};
