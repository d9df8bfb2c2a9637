/*
 * Builds the second wizard page and moves its values between the public members and the controls.
 * The members must be filled before OnInitDialog, which writes them into the controls; later
 * transfers run the other way, on activation, on Back or Next and on a click of either group's
 * check box. Those two check boxes also decide which size and interval fields are enabled, and the
 * enabling reads the members, so UpdateData(true) has to run first.
 */
#include "output/gallery/dlgmakehtmlpage2.h"

#include "output/gallery/dlgmakehtmlwizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QComboBox* EditableCombo(QWidget* parent, const QStringList& items, int id)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // Keeps a typed size or interval out of the list; the text is still there for currentText() to
    // read.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setMinimumWidth(70);
    CDialogBase::SetDlgCtrlID(combo, id);
    return combo;
}

} // namespace

CDlgMakeHTMLPage2::CDlgMakeHTMLPage2(CDlgMakeHTMLWizard* sheet)
    : QWidget(sheet)
    , m_sheet(sheet)
{
    auto* layout = new QVBoxLayout(this);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("ギャラリーの画像サイズ："), this));
    // The listed sizes are suggestions, as the combo is editable: UpdateData takes whatever text
    // stands in it.
    m_gallerySize = EditableCombo(this,
        {QStringLiteral("320"), QStringLiteral("480"), QStringLiteral("640"), QStringLiteral("800"),
            QStringLiteral("1024")},
        IDC_GALLERY_SIZE);
    sizeRow->addWidget(m_gallerySize);
    sizeRow->addWidget(new QLabel(QStringLiteral("ピクセル"), this));
    sizeRow->addStretch(1);
    layout->addLayout(sizeRow);
    m_annotation = new QCheckBox(QStringLiteral("アノテーションを付ける"), this);
    CDialogBase::SetDlgCtrlID(m_annotation, IDC_ANNOTATION);
    layout->addWidget(m_annotation);

    auto* movie = new QGroupBox(QStringLiteral("動画"), this);
    auto* movieGrid = new QGridLayout(movie);
    m_includeMovie = new QCheckBox(QStringLiteral("動画を含む"), movie);
    CDialogBase::SetDlgCtrlID(m_includeMovie, IDC_INCLUDE_MOVIE);
    movieGrid->addWidget(m_includeMovie, 0, 0, 1, 3);
    m_movieSizeLabel = new QLabel(QStringLiteral("動画のフレームサイズ："), movie);
    CDialogBase::SetDlgCtrlID(m_movieSizeLabel, IDC_MOVIE_SIZE_LABEL);
    movieGrid->addWidget(m_movieSizeLabel, 1, 0);
    m_movieSize = EditableCombo(movie,
        {QStringLiteral("96"), QStringLiteral("128"), QStringLiteral("160"), QStringLiteral("200"),
            QStringLiteral("320"), QStringLiteral("640")},
        IDC_MOVIE_SIZE);
    movieGrid->addWidget(m_movieSize, 1, 1);
    movieGrid->addWidget(new QLabel(QStringLiteral("ピクセル"), movie), 1, 2);
    // Column 3 holds nothing and takes up the spare width, so the label, the combo and the unit
    // stay together at the left.
    movieGrid->setColumnStretch(3, 1);
    layout->addWidget(movie);

    auto* show = new QGroupBox(QStringLiteral("スライドショー"), this);
    auto* showGrid = new QGridLayout(show);
    m_slideShow = new QCheckBox(QStringLiteral("スライドショーにする"), show);
    CDialogBase::SetDlgCtrlID(m_slideShow, IDC_SLIDESHOW);
    showGrid->addWidget(m_slideShow, 0, 0, 1, 3);
    m_intervalLabel = new QLabel(QStringLiteral("スライドショーの間隔："), show);
    CDialogBase::SetDlgCtrlID(m_intervalLabel, IDC_INTERVAL_LABEL);
    showGrid->addWidget(m_intervalLabel, 1, 0);
    QStringList seconds;
    // Twenty entries, "1" to "20", in the seconds named by the label beside the combo.
    for (int i = 1; i <= 20; ++i)
        seconds << QString::number(i);
    m_interval = EditableCombo(show, seconds, IDC_INTERVAL);
    showGrid->addWidget(m_interval, 1, 1);
    showGrid->addWidget(new QLabel(QStringLiteral("秒"), show), 1, 2);
    showGrid->setColumnStretch(3, 1);
    layout->addWidget(show);
    layout->addStretch(1);

    // Connected to clicked and not to toggled: setChecked in UpdateData(false) would send toggled
    // and copy back controls that are not yet filled.
    connect(m_includeMovie, &QCheckBox::clicked, this, [this] { OnIncludeMovie(); });
    connect(m_slideShow, &QCheckBox::clicked, this, [this] { OnSlideShow(); });
}

// Disabled fields are transferred like enabled ones, so clearing the video or slide show box does
// not lose its size or interval. With "320" in the movie size and the box cleared, m_strMovieSize
// still becomes "320" and is shown again when the box is ticked.
void CDlgMakeHTMLPage2::UpdateData(bool save)
{
    if (save) {
        m_strGalleryImageSize = m_gallerySize->currentText();
        m_bAnnotation = m_annotation->isChecked();
        m_bIncludeMovie = m_includeMovie->isChecked();
        m_strMovieSize = m_movieSize->currentText();
        m_bSlideShow = m_slideShow->isChecked();
        m_strSlideInterval = m_interval->currentText();
        return;
    }
    m_gallerySize->setEditText(m_strGalleryImageSize);
    m_annotation->setChecked(m_bAnnotation);
    m_includeMovie->setChecked(m_bIncludeMovie);
    m_movieSize->setEditText(m_strMovieSize);
    m_slideShow->setChecked(m_bSlideShow);
    m_interval->setEditText(m_strSlideInterval);
}

// The enabled states are set here as well because setChecked sends no clicked signal, so the two
// click handlers do not run for the initial values.
void CDlgMakeHTMLPage2::OnInitDialog()
{
    UpdateData(false);
    m_movieSizeLabel->setEnabled(m_bIncludeMovie);
    m_movieSize->setEnabled(m_bIncludeMovie);
    m_intervalLabel->setEnabled(m_bSlideShow);
    m_interval->setEnabled(m_bSlideShow);
}

// The transfer refreshes m_bIncludeMovie from the box just clicked; without it the fields would
// follow the state before the click.
void CDlgMakeHTMLPage2::OnIncludeMovie()
{
    UpdateData(true);
    m_movieSizeLabel->setEnabled(m_bIncludeMovie);
    m_movieSize->setEnabled(m_bIncludeMovie);
}

// Works as OnIncludeMovie does, for the interval label and its combo.
void CDlgMakeHTMLPage2::OnSlideShow()
{
    UpdateData(true);
    m_intervalLabel->setEnabled(m_bSlideShow);
    m_interval->setEnabled(m_bSlideShow);
}

// Runs after OnInitDialog on the first visit, so this transfer reads back what was just written.
// Called before it, it would replace the filled members with the contents of blank controls.
void CDlgMakeHTMLPage2::OnSetActive()
{
    UpdateData(true);
    m_sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

void CDlgMakeHTMLPage2::OnWizardBack()
{
    UpdateData(true);
}

void CDlgMakeHTMLPage2::OnWizardNext()
{
    UpdateData(true);
}
