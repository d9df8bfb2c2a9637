/*
 * Keeps two picture controls for one image: m_ImageFull holds the loaded picture at full size,
 * m_Image shows a scaled version of it. SetImage loads and shares the picture, then FitImage
 * scales it, and a resize calls FitImage again from the full picture, so repeated resizing does
 * not add up losses.
 */
#include "browser/sourceimage/sourceimagepane.h"

#include "platform/imaging/colorref.h"
#include "shell/mainframe/paintgradient.h"
#include "store/services/mainframe.h"

#include <QPainter>
#include <cmath>

CSourceImagePane::CSourceImagePane(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SourceImagePane"));
    // Qt no longer clears the background, so paintEvent has to fill the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    (void)m_Image.CreateImagingControl(this, 2000);
    (void)m_ImageFull.CreateImagingControl(this, 2000);
}

CSourceImagePane::~CSourceImagePane() = default;

void CSourceImagePane::SetImage(const QString& path, bool show)
{
    // The path alone decides; the same path with another value of show changes nothing.
    if (path == m_strPath)
        return;
    m_strPath = path;
    m_bShown = false;
    if (QWidget* w = m_Image.View().GetWindow())
        w->hide();
    m_Image.SetPictureHandle(0);
    m_ImageFull.SetPictureHandle(0);
    if (!show || path.isEmpty())
        return;
    // Only a picture that loaded counts as shown: the fit divides by its size.
    if (m_Image.LoadImageGuarded(path, 0, 1, 1, 1) != 0 || m_Image.PictureWidth() < 1
        || m_Image.PictureHeight() < 1) {
        m_Image.SetPictureHandle(0);
        return;
    }
    m_ImageFull.SetPictureHandle(m_Image.PictureHandle());
    // Set before FitImage, which returns at once while nothing is shown.
    m_bShown = true;
    FitImage();
    if (QWidget* w = m_Image.View().GetWindow())
        w->show();
}

void CSourceImagePane::FitImage()
{
    if (!m_bShown)
        return;
    m_Image.SetPictureHandle(m_ImageFull.PictureHandle());
    const double cw = width(), ch = height();
    const double iw = m_ImageFull.PictureWidth(), ih = m_ImageFull.PictureHeight();
    if (cw < 1 || ch < 1 || iw < 1 || ih < 1)
        return;
    // The smaller ratio wins, so the whole picture fits. A 400x200 picture in a 200x150 pane has
    // rx 0.5 and ry 0.75: the height becomes 100, placed at y 25.
    const double rx = cw / iw, ry = ch / ih;
    QRect target;
    if (ry >= rx) {
        const int h = int(std::trunc(rx * ih));
        target = QRect(0, (int(ch) - h) / 2, int(cw), h);
    } else {
        const int w = int(std::trunc(ry * iw));
        target = QRect((int(cw) - w) / 2, 0, w, int(ch));
    }
    if (QWidget* w = m_Image.View().GetWindow())
        w->setGeometry(target);
    // A very flat or narrow picture can truncate to zero: 1000x2 in a pane 200 wide gives a height
    // of 0.4, hence 0.
    if (target.width() >= 1 && target.height() >= 1)
        (void)m_Image.ResizePicture(float(target.width()), float(target.height()), IMG_RESIZE_RESAMPLE);
}

void CSourceImagePane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitImage();
}

void CSourceImagePane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorOfRef(unsigned(MainFrame().Settings().KankyoColorPreBackColor)));
}
