#pragma once
// Page 1 of the gallery wizard: the title, the layout of the index pages, their
// rows and columns and the size of their small pictures, with a picture of the
// chosen layout.
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class CDlgMakeHTMLWizard;

class CDlgMakeHTMLPage1 : public QWidget
{
    Q_OBJECT
public:
    enum : int {
        IDC_TITLE = 4000,
        IDC_LAYOUT_INDEX = 4001, // 4001 to 4004, one per layout
        IDC_ROWS = 4005,
        IDC_COLS = 4006,
        IDC_INDEX_SIZE = 4007,
        IDC_COLS_LABEL = 1054,
        IDC_COLS_UNIT = 1055,
        IDC_LAYOUT_PICTURE = 1327,
    };

    explicit CDlgMakeHTMLPage1(CDlgMakeHTMLWizard* sheet);

    QString m_strTitle;
    int m_nLayout = -1;
    QString m_strRows;
    QString m_strCols;
    QString m_strIndexImageSize;

    static QString Caption() { return QStringLiteral("HTML出力（1/3）：サムネイル"); }

    // Members into the controls (false) or out of them (true).
    void UpdateData(bool save);
    void OnInitDialog();
    void OnSetActive();
    void OnWizardNext();
    void OnLayoutChanged();

private:
    void ApplyLayout();

    CDlgMakeHTMLWizard* m_sheet;
    QLineEdit* m_title;
    QRadioButton* m_layouts[4];
    QComboBox* m_rows;
    QComboBox* m_cols;
    QComboBox* m_size;
    QLabel* m_colsLabel;
    QLabel* m_colsUnit;
    QLabel* m_picture;
};
