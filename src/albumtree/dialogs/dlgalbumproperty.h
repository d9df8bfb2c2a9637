#pragma once
// "アルバムプロパティ": the place, sizes and counts of an album or of a folder
// with everything below it. In mode 0 it shows the properties and only closes; in
// mode 1 it asks the user to confirm the output size before an album is written
// to CD/DVD, and "CD/DVD出力" (IDOK) goes on.
//
// The caller sets the figures, runs the dialog and reads nothing back. Sizes are
// 64-bit: albums of videos pass 4 GB.
#include "platform/ui/dialogbase.h"

class QLabel;
class QLineEdit;

// The decimal digits with "," before every group of three counted from the
// right; a negative value keeps its sign in front ("-1,234").
QString FormatThousands(qint64 value);
// A size as the dialog shows it: "%.2f GB (%s バイト)" from 1073741824 bytes on,
// "%.2f MB (%s バイト)" from 1048576, "%.2f KB (%s バイト)" from 1024, else
// "%s バイト", %s being the exact count with its thousands separated.
QString FormatAlbumSize(qint64 bytes);

class CDlgAlbumProperty : public CDialogBase
{
    Q_OBJECT
public:
    enum {
        IDD = 425,
        IDC_MESSAGE = 1339,
        IDC_PLACE = 4000,
        IDC_DATA_SIZE = 1340,
        IDC_DB_SIZE = 1342,
        IDC_TOTAL_SIZE = 1343,
        IDC_ITEM_COUNT = 1344,
        IDC_FOLDER_COUNT = 1345,
        IDC_ORIGINAL_SIZE = 1346,
        IDC_CD_NOTE = 1393,
        IDC_TOTAL_LABEL = 1394,
    };

    explicit CDlgAlbumProperty(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    // Moves the texts into the controls (false) or back (true).
    void UpdateData(bool saveAndValidate);

    // In: the album's or folder's disk path, its node kind and the figures.
    QString m_strAlbumPath;
    int m_nNodeKind = 0;
    int m_nMode = 0; // 0 properties, 1 CD/DVD output
    int m_nFolderCount = 0;
    qint64 m_nDataSize = 0;
    int m_nItemCount = 0;
    qint64 m_nDBSize = 0;
    qint64 m_nOriginalSize = 0;

    // The texts of the controls.
    QString m_strMessage;
    QString m_strPlace;
    QString m_strDataSize;
    QString m_strDBSize;
    QString m_strTotalLabel;
    QString m_strTotalSize;
    QString m_strOriginalSize;
    QString m_strItemCount;
    QString m_strFolderCount;

private:
    QLabel* m_message;
    QLineEdit* m_place;
    QLabel* m_dataSize;
    QLabel* m_dbSize;
    QLabel* m_totalLabel;
    QLabel* m_totalSize;
    QLabel* m_originalSize;
    QLabel* m_itemCount;
    QLabel* m_folderCount;
    QLabel* m_cdNote;
    QPushButton* m_output;
    QPushButton* m_close;
};
