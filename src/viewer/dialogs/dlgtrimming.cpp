/*
 * Shows a picture centred in a fixed preview area above a question, with OK and Cancel. The caller
 * fills m_hBitmap and m_strQuestion before OnInitDialog, which moves them into the controls.
 * Closing either way clears the preview's picture before the base class handles the button.
 */
#include "viewer/dialogs/dlgtrimming.h"

#include "viewer/dialogs/previewfit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
const QSize kPreviewSize(320, 240);
}

CDlgTrimming::CDlgTrimming(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(QStringLiteral("トリミングダイアログ"));
    auto* layout = new QVBoxLayout(this);
    m_preview.CreateImagingControl(this, IDC_PREVIEW);
    QWidget* view = m_preview.View().GetWindow();
    view->setFixedSize(kPreviewSize);
    view->show();
    m_preview.View().SetScrollBars(false);
    m_preview.SetBackColor(0xF0F0F0);
    layout->addWidget(view, 0, Qt::AlignHCenter);
    m_question = new QLabel(m_strQuestion, this);
    SetDlgCtrlID(m_question, IDC_QUESTION);
    layout->addWidget(m_question);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
}

CDlgTrimming::~CDlgTrimming()
{
    Detach();
}

bool CDlgTrimming::OnInitDialog()
{
    // The label was built with the default question, so a text set after construction is picked up
    // here.
    m_question->setText(m_strQuestion);
    m_preview.SetPictureHandle(m_hBitmap);
    m_hBitmap = 0;
    const QSize picture(int(m_preview.PictureWidth()), int(m_preview.PictureHeight()));
    const QSize shown = FitPreview(kPreviewSize, picture);
    // Half the spare room goes on each side: 100x100 is not enlarged and sits at 110, 70.
    const int x = (kPreviewSize.width() - shown.width()) / 2,
              y = (kPreviewSize.height() - shown.height()) / 2;
    m_preview.View().SetDisplayRect(float(x), float(y), float(shown.width()), float(shown.height()));
    m_preview.View().SetDisplayClipRect(float(x), float(y), float(shown.width()), float(shown.height()));
    return true;
}

void CDlgTrimming::Detach()
{
    // Also called from the destructor, for a dialog that goes away without a button.
    m_preview.SetPictureHandle(0);
}

void CDlgTrimming::OnOK()
{
    Detach();
    CDialogBase::OnOK();
}

void CDlgTrimming::OnCancel()
{
    Detach();
    CDialogBase::OnCancel();
}
