/*
 * Declares a page whose public members are its exchange area with the wizard: they are written
 * before the page is first shown and read once the controls have been copied back by
 * UpdateData(true).
 */
#pragma once
// Page 2 of the gallery wizard: the size of the gallery pictures, annotations,
// whether videos are included and at what size, and the slide show.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class CDlgMakeHTMLWizard;

class CDlgMakeHTMLPage2 : public QWidget
{
    Q_OBJECT
public:
    enum : int {
        IDC_GALLERY_SIZE = 4008,
        IDC_ANNOTATION = 1256,
        IDC_INCLUDE_MOVIE = 4009,
        IDC_MOVIE_SIZE_LABEL = 1049,
        IDC_MOVIE_SIZE = 4010,
        IDC_SLIDESHOW = 4011,
        IDC_INTERVAL_LABEL = 1050,
        // The same number stands for a colour button on page 3, so an id identifies a control
        // within its own page and not across the wizard.
        IDC_INTERVAL = 4022,
    };

    explicit CDlgMakeHTMLPage2(CDlgMakeHTMLWizard* sheet);

    // Sizes and the interval are kept as text because their combos accept free typing.
    QString m_strGalleryImageSize;
    bool m_bAnnotation = false;
    bool m_bIncludeMovie = false;
    QString m_strMovieSize;
    bool m_bSlideShow = false;
    QString m_strSlideInterval;

    static QString Caption() { return QStringLiteral("HTML出力（2/3）：ギャラリー"); }

    // False writes the members into the controls, true reads the controls into the members.
    void UpdateData(bool save);
    void OnInitDialog();
    void OnSetActive();
    void OnWizardBack();
    void OnWizardNext();
    void OnIncludeMovie();
    void OnSlideShow();

private:
    CDlgMakeHTMLWizard* m_sheet;
    QComboBox* m_gallerySize;
    QCheckBox* m_annotation;
    QCheckBox* m_includeMovie;
    QLabel* m_movieSizeLabel;
    QComboBox* m_movieSize;
    QCheckBox* m_slideShow;
    QLabel* m_intervalLabel;
    QComboBox* m_interval;
};
