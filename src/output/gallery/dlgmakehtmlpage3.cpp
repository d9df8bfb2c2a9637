/*
 * Builds the third wizard page, which collects colours, background images and the options for what
 * happens after the gallery is made. Its state lives in three places: check boxes, the writing
 * method and the program path pass through UpdateData, the image choices go straight from the
 * combos into members, and the colours are held by the colour buttons themselves. The click
 * handlers first copy the controls into the members and then set the enabled states from those
 * members, so that order matters in each of them. The two bitmap path functions at the top also
 * serve the other wizard code.
 */
#include "output/gallery/dlgmakehtmlpage3.h"

#include "output/gallery/dlgmakehtmlwizard.h"
#include "platform/imaging/colorref.h"
#include "shell/controls/colorbutton.h"
#include "shell/controls/colordialogcustomize.h"
#include "store/system/userfolders.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {

// The position in this list is the number stored as the image choice, and kPreviewNames is indexed
// by the same number. Both lists must keep the same order and length, or the preview would show
// another image than the one named.
const QStringList kImageNames{QStringLiteral("ブルー"), QStringLiteral("グリーン"),
    QStringLiteral("オレンジ"), QStringLiteral("ピンク"), QStringLiteral("パープル")};
const char* const kPreviewNames[5] = {"blue", "green", "orange", "pink", "purple"};

CColorButton* ColorButton(QWidget* parent, int id)
{
    auto* button = new CColorButton(parent);
    button->setFixedSize(48, 22);
    CDialogBase::SetDlgCtrlID(button, id);
    return button;
}

QLabel* Preview(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    // The fixed size holds the place in the grid even when ShowPreview has cleared the label.
    label->setFixedSize(77, 33);
    CDialogBase::SetDlgCtrlID(label, id);
    return label;
}

QComboBox* ImageList(QWidget* parent, int id)
{
    // Not editable, unlike the combos of the other pages: a choice here is an index and has to be
    // one of the five names.
    auto* combo = new QComboBox(parent);
    combo->addItems(kImageNames);
    CDialogBase::SetDlgCtrlID(combo, id);
    return combo;
}

// Whether the system has disc writing of its own that a gallery can be handed
// to. This one has none: the user's writing program takes the files.
bool SystemDiscWritingAvailable()
{
    return false;
}

} // namespace

// Nothing is put between the two parts, so g_ProgramDir has to end in a separator. Layout 2 gives
// "bitmaps/html_layout2.png" below it. The number is not checked here.
QString GalleryLayoutBitmapPath(int layout)
{
    return g_ProgramDir + QStringLiteral("bitmaps/html_layout%1.png").arg(layout);
}

// The choice indexes a five-entry array without a check, so callers must keep it within 0 to 4, as
// ShowPreview does. Choice 3 gives "bitmaps/html_bg_pink.png".
QString GalleryPreviewBitmapPath(int choice)
{
    return g_ProgramDir + QStringLiteral("bitmaps/html_bg_%1.png").arg(QLatin1String(kPreviewNames[choice]));
}

// The sixteen custom colours start out white. OnInitDialog fills entries 1 to 15 and PickColor
// sets entry 0, so the vector must have its full size from here on.
CDlgMakeHTMLPage3::CDlgMakeHTMLPage3(CDlgMakeHTMLWizard* sheet)
    : QWidget(sheet)
    , m_acrCustomColors(16, QColor(255, 255, 255))
    , m_sheet(sheet)
{
    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QHBoxLayout;
    layout->addLayout(boxes);

    auto* index = new QGroupBox(QStringLiteral("サムネイルの配色"), this);
    auto* ig = new QGridLayout(index);
    ig->addWidget(new QLabel(QStringLiteral("背景色："), index), 0, 0);
    m_btnIndexBackColor = ColorButton(index, IDC_INDEX_BACK_COLOR);
    ig->addWidget(m_btnIndexBackColor, 0, 1, Qt::AlignLeft);
    m_useIndexImage = new QCheckBox(QStringLiteral("背景画像を使う"), index);
    CDialogBase::SetDlgCtrlID(m_useIndexImage, IDC_INDEX_USE_IMAGE);
    ig->addWidget(m_useIndexImage, 1, 0, 1, 3);
    m_indexImageLabel = new QLabel(QStringLiteral("背景画像："), index);
    CDialogBase::SetDlgCtrlID(m_indexImageLabel, IDC_INDEX_IMAGE_LABEL);
    ig->addWidget(m_indexImageLabel, 2, 0);
    m_cbIndexBackImage = ImageList(index, IDC_INDEX_IMAGE);
    ig->addWidget(m_cbIndexBackImage, 2, 1);
    m_indexPreview = Preview(index, IDC_INDEX_PREVIEW);
    ig->addWidget(m_indexPreview, 2, 2);
    ig->addWidget(new QLabel(QStringLiteral("文字色："), index), 3, 0);
    m_btnIndexTextColor = ColorButton(index, IDC_INDEX_TEXT_COLOR);
    ig->addWidget(m_btnIndexTextColor, 3, 1, Qt::AlignLeft);
    ig->setRowStretch(4, 1);
    boxes->addWidget(index);

    auto* gallery = new QGroupBox(QStringLiteral("ギャラリーの配色"), this);
    auto* gg = new QGridLayout(gallery);
    m_sameAsIndex = new QCheckBox(QStringLiteral("サムネイルと同じ設定"), gallery);
    CDialogBase::SetDlgCtrlID(m_sameAsIndex, IDC_SAME_AS_INDEX);
    gg->addWidget(m_sameAsIndex, 0, 0, 1, 3);
    m_galleryBackLabel = new QLabel(QStringLiteral("背景色："), gallery);
    CDialogBase::SetDlgCtrlID(m_galleryBackLabel, IDC_GALLERY_BACK_LABEL);
    gg->addWidget(m_galleryBackLabel, 1, 0);
    m_btnGalleryBackColor = ColorButton(gallery, IDC_GALLERY_BACK_COLOR);
    gg->addWidget(m_btnGalleryBackColor, 1, 1, Qt::AlignLeft);
    m_useGalleryImage = new QCheckBox(QStringLiteral("背景画像を使う"), gallery);
    CDialogBase::SetDlgCtrlID(m_useGalleryImage, IDC_GALLERY_USE_IMAGE);
    gg->addWidget(m_useGalleryImage, 2, 0, 1, 3);
    m_galleryImageLabel = new QLabel(QStringLiteral("背景画像："), gallery);
    CDialogBase::SetDlgCtrlID(m_galleryImageLabel, IDC_GALLERY_IMAGE_LABEL);
    gg->addWidget(m_galleryImageLabel, 3, 0);
    m_cbGalleryBackImage = ImageList(gallery, IDC_GALLERY_IMAGE);
    gg->addWidget(m_cbGalleryBackImage, 3, 1);
    m_galleryPreview = Preview(gallery, IDC_GALLERY_PREVIEW);
    gg->addWidget(m_galleryPreview, 3, 2);
    m_galleryTextLabel = new QLabel(QStringLiteral("文字色："), gallery);
    CDialogBase::SetDlgCtrlID(m_galleryTextLabel, IDC_GALLERY_TEXT_LABEL);
    gg->addWidget(m_galleryTextLabel, 4, 0);
    m_btnGalleryTextColor = ColorButton(gallery, IDC_GALLERY_TEXT_COLOR);
    gg->addWidget(m_btnGalleryTextColor, 4, 1, Qt::AlignLeft);
    boxes->addWidget(gallery);

    m_openInBrowser = new QCheckBox(QStringLiteral("作成後、ブラウザで開く"), this);
    CDialogBase::SetDlgCtrlID(m_openInBrowser, IDC_OPEN_BROWSER);
    layout->addWidget(m_openInBrowser);
    m_writeCD = new QCheckBox(QStringLiteral("CDに出力"), this);
    CDialogBase::SetDlgCtrlID(m_writeCD, IDC_WRITE_CD);
    layout->addWidget(m_writeCD);
    auto* methods = new QGridLayout;
    methods->setContentsMargins(20, 0, 0, 0);
    methods->addWidget(new QLabel(QStringLiteral("ライティングの方法："), this), 0, 0, 1, 3);
    m_methodSystem = new QRadioButton(QStringLiteral("システムのCDライティング機能を利用する"), this);
    CDialogBase::SetDlgCtrlID(m_methodSystem, IDC_METHOD_SYSTEM);
    methods->addWidget(m_methodSystem, 1, 0, 1, 3);
    m_methodProgram = new QRadioButton(QStringLiteral("ライティングソフトを利用する"), this);
    CDialogBase::SetDlgCtrlID(m_methodProgram, IDC_METHOD_PROGRAM);
    methods->addWidget(m_methodProgram, 2, 0, 1, 3);
    // The group makes the two methods exclude each other; its ids match the values of
    // m_nCDWriteMethod, 0 for the system and 1 for a program.
    auto* group = new QButtonGroup(this);
    group->addButton(m_methodSystem, 0);
    group->addButton(m_methodProgram, 1);
    m_program = new QLineEdit(this);
    CDialogBase::SetDlgCtrlID(m_program, IDC_PROGRAM);
    methods->addWidget(m_program, 3, 0, 1, 2);
    m_browse = new QPushButton(QStringLiteral("参照..."), this);
    CDialogBase::SetDlgCtrlID(m_browse, IDC_BROWSE);
    methods->addWidget(m_browse, 3, 2);
    methods->setColumnStretch(1, 1);
    layout->addLayout(methods);
    layout->addStretch(1);

    // Each lambda holds its own copy of the button pointer. Capturing b by reference would leave
    // it referring to a loop variable that is gone by the time of the click.
    for (CColorButton* b :
        {m_btnIndexBackColor, m_btnIndexTextColor, m_btnGalleryBackColor, m_btnGalleryTextColor})
        connect(b, &QPushButton::clicked, this, [this, b] { PickColor(b); });
    // activated is sent for the user's choice and not for setCurrentIndex, so the initial
    // selection in OnInitDialog does not pass through here. This handler and the next are where
    // the image members change on this page, as UpdateData leaves them out.
    connect(m_cbIndexBackImage, &QComboBox::activated, this, [this](int i) {
        m_nIndexBackImage = i;
        ShowPreview(m_indexPreview, i);
    });
    connect(m_cbGalleryBackImage, &QComboBox::activated, this, [this](int i) {
        m_nGalleryBackImage = i;
        ShowPreview(m_galleryPreview, i);
    });
    connect(m_useIndexImage, &QCheckBox::clicked, this, [this] { OnUseIndexImage(); });
    connect(m_sameAsIndex, &QCheckBox::clicked, this, [this] { OnSameAsIndex(); });
    connect(m_useGalleryImage, &QCheckBox::clicked, this, [this] { OnUseGalleryImage(); });
    connect(m_writeCD, &QCheckBox::clicked, this, [this] { OnWriteCD(); });
    connect(m_methodSystem, &QRadioButton::clicked, this, [this] { OnCDWriteMethod(); });
    connect(m_methodProgram, &QRadioButton::clicked, this, [this] { OnCDWriteMethod(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowseCDWriteProgram(); });
}

// Leaves out the colours, which stay in the buttons, and the two image choices, which their combo
// handlers store directly. A new check box or text field on this page needs a line in both halves.
void CDlgMakeHTMLPage3::UpdateData(bool save)
{
    if (save) {
        m_bUseIndexBackImage = m_useIndexImage->isChecked();
        m_bSameAsIndex = m_sameAsIndex->isChecked();
        m_bUseGalleryBackImage = m_useGalleryImage->isChecked();
        m_bOpenInBrowser = m_openInBrowser->isChecked();
        m_bWriteCD = m_writeCD->isChecked();
        // With neither button checked the former value is kept, so a transfer does not turn an
        // unset choice into method 0.
        m_nCDWriteMethod = m_methodProgram->isChecked() ? 1
            : m_methodSystem->isChecked()               ? 0
                                                        : m_nCDWriteMethod;
        m_strCDWriteProgram = m_program->text();
        return;
    }
    m_useIndexImage->setChecked(m_bUseIndexBackImage);
    m_sameAsIndex->setChecked(m_bSameAsIndex);
    m_useGalleryImage->setChecked(m_bUseGalleryBackImage);
    m_openInBrowser->setChecked(m_bOpenInBrowser);
    m_writeCD->setChecked(m_bWriteCD);
    m_methodSystem->setChecked(m_nCDWriteMethod == 0);
    m_methodProgram->setChecked(m_nCDWriteMethod == 1);
    m_program->setText(m_strCDWriteProgram);
}

// Runs once, after the wizard has filled the members and the colour buttons. The members go into
// the controls first; the enabled states, the selections and the previews are then derived from
// the members, since setting controls from code does not run the click handlers.
void CDlgMakeHTMLPage3::OnInitDialog()
{
    UpdateData(false);
    m_sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    m_cbIndexBackImage->setEnabled(m_bUseIndexBackImage);
    m_indexImageLabel->setEnabled(m_bUseIndexBackImage);
    m_indexPreview->setEnabled(m_bUseIndexBackImage);
    m_btnIndexBackColor->setEnabled(!m_bUseIndexBackImage);
    EnableGallery();
    // Has to follow UpdateData(false), which would check the button for the stored method, and
    // precede EnableWriting, which reads the method. A stored 0 becomes 1 here, and the wizard
    // hands that 1 back in its settings.
    if (!SystemDiscWritingAvailable()) {
        m_nCDWriteMethod = 1;
        m_methodProgram->setChecked(true);
    }
    EnableWriting();
    // An index outside 0 to 4 shows an empty selection. The member itself is not corrected, so it
    // goes back to the settings unchanged unless the user picks an image.
    m_cbIndexBackImage->setCurrentIndex(
        m_nIndexBackImage >= 0 && m_nIndexBackImage <= 4 ? m_nIndexBackImage : -1);
    m_cbGalleryBackImage->setCurrentIndex(
        m_nGalleryBackImage >= 0 && m_nGalleryBackImage <= 4 ? m_nGalleryBackImage : -1);
    ShowPreview(m_indexPreview, m_nIndexBackImage);
    ShowPreview(m_galleryPreview, m_nGalleryBackImage);
    // Fills entries 1 to 15 with greys that get lighter by 8 a step: k = 0 gives 0x868686, k = 1
    // gives 0x8E8E8E and k = 14 gives 0xF6F6F6. No byte passes 0xFF, so nothing carries into its
    // neighbour. Entry 0 is left for PickColor.
    for (int k = 0; k < 15; ++k)
        m_acrCustomColors[k + 1] = ColorOfRef(0x868686u + quint32(k) * 0x080808u);
}

// Two conditions combine: the gallery needs settings of its own, and then the background is either
// a colour or an image. With m_bSameAsIndex false and m_bUseGalleryBackImage true, the combo, its
// label and the preview are enabled while the background colour is not; the text colour depends on
// the first condition alone. Call it after the two members have been refreshed.
void CDlgMakeHTMLPage3::EnableGallery()
{
    const bool own = !m_bSameAsIndex;
    m_btnGalleryBackColor->setEnabled(own && !m_bUseGalleryBackImage);
    m_galleryBackLabel->setEnabled(own && !m_bUseGalleryBackImage);
    m_btnGalleryTextColor->setEnabled(own);
    m_galleryTextLabel->setEnabled(own);
    m_useGalleryImage->setEnabled(own);
    m_cbGalleryBackImage->setEnabled(own && m_bUseGalleryBackImage);
    m_galleryImageLabel->setEnabled(own && m_bUseGalleryBackImage);
    m_galleryPreview->setEnabled(own && m_bUseGalleryBackImage);
}

// The path and the browse button need both the CD option and method 1. The system method stays
// disabled as long as SystemDiscWritingAvailable returns false, whatever the CD option says.
void CDlgMakeHTMLPage3::EnableWriting()
{
    m_methodSystem->setEnabled(SystemDiscWritingAvailable() && m_bWriteCD);
    m_methodProgram->setEnabled(m_bWriteCD);
    m_program->setEnabled(m_nCDWriteMethod == 1 && m_bWriteCD);
    m_browse->setEnabled(m_nCDWriteMethod == 1 && m_bWriteCD);
}

void CDlgMakeHTMLPage3::ShowPreview(QLabel* preview, int choice)
{
    // This check protects the array lookup in GalleryPreviewBitmapPath. Any other number, such as
    // the initial -1, empties the label so that no earlier image remains.
    if (choice >= 0 && choice <= 4)
        preview->setPixmap(QPixmap(GalleryPreviewBitmapPath(choice)));
    else
        preview->clear();
}

// The background colour and the background image exclude each other, so one side is enabled as the
// other is disabled. The text colour is not touched because it applies in both cases.
void CDlgMakeHTMLPage3::OnUseIndexImage()
{
    UpdateData(true);
    m_btnIndexBackColor->setEnabled(!m_bUseIndexBackImage);
    m_cbIndexBackImage->setEnabled(m_bUseIndexBackImage);
    m_indexImageLabel->setEnabled(m_bUseIndexBackImage);
    m_indexPreview->setEnabled(m_bUseIndexBackImage);
}

void CDlgMakeHTMLPage3::OnSameAsIndex()
{
    UpdateData(true);
    EnableGallery();
}

// Goes through EnableGallery and not its own list of controls, because the result also depends on
// whether the gallery follows the index settings.
void CDlgMakeHTMLPage3::OnUseGalleryImage()
{
    UpdateData(true);
    EnableGallery();
}

void CDlgMakeHTMLPage3::OnWriteCD()
{
    UpdateData(true);
    EnableWriting();
}

// Leaves out the CD option that EnableWriting tests: the method buttons are enabled only while
// that option is on, so a click here implies it.
void CDlgMakeHTMLPage3::OnCDWriteMethod()
{
    UpdateData(true);
    m_program->setEnabled(m_nCDWriteMethod == 1);
    m_browse->setEnabled(m_nCDWriteMethod == 1);
}

void CDlgMakeHTMLPage3::PickColor(CColorButton* button)
{
    // Entry 0 shows the button's present colour among the custom colours and is overwritten on
    // each call. It has to be set before SetCustomColors passes the list on, and that in turn
    // comes before the dialog is built.
    m_acrCustomColors[0] = button->m_color;
    CColorDialogCustomize::SetCustomColors(m_acrCustomColors);
    CColorDialogCustomize dlg(button->m_color, this);
    dlg.SetColorToSelect(button->m_color);
    // On cancel the button keeps its colour; nothing else on the page has to be restored.
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The button is the store for the chosen colour, which the wizard later reads from m_color.
    // Assigning the field does not repaint by itself here, hence the update() that follows.
    button->m_color = dlg.selectedColor();
    button->update();
}

void CDlgMakeHTMLPage3::OnBrowseCDWriteProgram()
{
    // The search starts at the top of the file system that holds the program.
    CDialogT<QFileDialog> dlg(this);
    dlg.setWindowTitle(QStringLiteral("CDライティングソフトの登録"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ (*)"));
    // AllDirs lists folders whatever the name filter says, so the user can still move down from
    // the root; files are narrowed to executable ones.
    dlg.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    dlg.setDirectory(QStorageInfo(g_ProgramDir).rootPath());
    if (dlg.DoModal() == IDOK && !dlg.selectedFiles().isEmpty()) {
        // The transfer must come before the new path is stored. After it, UpdateData would read
        // the old text from m_program and overwrite the selected file.
        UpdateData(true);
        m_strCDWriteProgram = dlg.selectedFiles().first();
        m_program->setText(m_strCDWriteProgram);
    }
    // Done after a cancel too: the field gets the focus with its text selected, so typing replaces
    // the path.
    m_program->setFocus();
    m_program->selectAll();
}

// On the first visit this follows OnInitDialog directly, so the members already hold the corrected
// writing method and the controls agree with them.
void CDlgMakeHTMLPage3::OnSetActive()
{
    UpdateData(true);
    m_sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

void CDlgMakeHTMLPage3::OnWizardBack()
{
    UpdateData(true);
}

void CDlgMakeHTMLPage3::OnWizardFinish()
{
    // The run hands the method and program on to the disc output itself.
    UpdateData(true);
}
