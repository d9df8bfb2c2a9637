/*
 * Declares a page whose state is split between plain members, filled from outside before
 * OnInitDialog, and colour buttons that hold their colours themselves. The wizard therefore needs
 * access to the buttons as well as to the members, while the other controls stay private.
 */
#pragma once
// Page 3 of the gallery wizard: the colours and background images of the index
// and gallery pages, opening the result in the browser, and handing it to a
// disc-writing program.
#include <QColor>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CColorButton;
class CDlgMakeHTMLWizard;

class CDlgMakeHTMLPage3 : public QWidget
{
    Q_OBJECT
public:
    enum : int {
        IDC_INDEX_BACK_COLOR = 4015,
        IDC_GALLERY_BACK_COLOR = 4016,
        IDC_INDEX_USE_IMAGE = 4017,
        IDC_GALLERY_USE_IMAGE = 4018,
        IDC_INDEX_TEXT_COLOR = 4021,
        IDC_GALLERY_TEXT_COLOR = 4022,
        IDC_OPEN_BROWSER = 4025,
        IDC_WRITE_CD = 4028,
        IDC_SAME_AS_INDEX = 1042,
        IDC_INDEX_IMAGE_LABEL = 1043,
        IDC_GALLERY_BACK_LABEL = 1044,
        IDC_GALLERY_IMAGE_LABEL = 1045,
        IDC_GALLERY_TEXT_LABEL = 1046,
        IDC_INDEX_IMAGE = 1335,
        IDC_INDEX_PREVIEW = 1336,
        IDC_GALLERY_IMAGE = 1337,
        IDC_GALLERY_PREVIEW = 1338,
        IDC_METHOD_SYSTEM = 1458,
        IDC_METHOD_PROGRAM = 1459,
        IDC_PROGRAM = 1460,
        IDC_BROWSE = 1461,
    };

    explicit CDlgMakeHTMLPage3(CDlgMakeHTMLWizard* sheet);

    // Public because the wizard reads and writes m_color on the four buttons directly; they have
    // no matching colour members on the page.
    CColorButton* m_btnIndexBackColor;
    CColorButton* m_btnIndexTextColor;
    CColorButton* m_btnGalleryBackColor;
    CColorButton* m_btnGalleryTextColor;
    QComboBox* m_cbIndexBackImage;
    QComboBox* m_cbGalleryBackImage;
    bool m_bUseIndexBackImage = false;
    // Index into the five background images, 0 to 4; -1 stands for no choice and shows an empty
    // preview. m_nGalleryBackImage follows the same rule.
    int m_nIndexBackImage = -1;
    bool m_bSameAsIndex = false;
    bool m_bUseGalleryBackImage = false;
    int m_nGalleryBackImage = -1;
    bool m_bOpenInBrowser = false;
    bool m_bWriteCD = false;
    // 0 hands the gallery to the system's disc writing, 1 to the program in m_strCDWriteProgram.
    // OnInitDialog sets it to 1 when the system offers no writing.
    int m_nCDWriteMethod = 0;
    QString m_strCDWriteProgram;
    // Sixteen entries: the first takes the colour of the button being edited, the other fifteen
    // are greys set in OnInitDialog.
    QVector<QColor> m_acrCustomColors;

    static QString Caption() { return QStringLiteral("HTML出力（3/3）：配色・デザイン"); }

    // False writes to the controls, true reads from them. Colours and image choices are not part
    // of it.
    void UpdateData(bool save);
    void OnInitDialog();
    void OnSetActive();
    void OnWizardBack();
    void OnWizardFinish();
    void PickColor(CColorButton* button);
    void OnBrowseCDWriteProgram();
    void OnCDWriteMethod();

private:
    void OnUseIndexImage();
    void OnSameAsIndex();
    void OnUseGalleryImage();
    void OnWriteCD();
    // EnableGallery and EnableWriting read the members and not the controls, so UpdateData(true)
    // has to precede them after a click.
    void EnableGallery();
    void EnableWriting();
    void ShowPreview(QLabel* preview, int choice);

    // Kept for SetWizardButtons; the page does not own it.
    CDlgMakeHTMLWizard* m_sheet;
    QCheckBox* m_useIndexImage;
    QLabel* m_indexImageLabel;
    QLabel* m_indexPreview;
    QCheckBox* m_sameAsIndex;
    QLabel* m_galleryBackLabel;
    QCheckBox* m_useGalleryImage;
    QLabel* m_galleryImageLabel;
    QLabel* m_galleryPreview;
    QLabel* m_galleryTextLabel;
    QCheckBox* m_openInBrowser;
    QCheckBox* m_writeCD;
    QRadioButton* m_methodSystem;
    QRadioButton* m_methodProgram;
    QLineEdit* m_program;
    QPushButton* m_browse;
};

// The wizard's pictures, drawn at build time into the program folder: the
// layouts (0 to 3) and the background previews (0 to 4).
QString GalleryLayoutBitmapPath(int layout);
QString GalleryPreviewBitmapPath(int choice);
