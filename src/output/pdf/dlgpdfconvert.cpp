#include "output/pdf/dlgpdfconvert.h"

#include "output/pdf/pdfconversion.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>

CDlgPdfConvert::CDlgPdfConvert(QWidget* owner)
    : CDialogBase(owner)
    , m_progress(new QLabel(this))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    SetDlgCtrlID(m_progress, 1002);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setWordWrap(true);
    // A frame of its own: the window has none.
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(m_progress);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    setFixedSize(360, 110);
}

bool CDlgPdfConvert::OnInitDialog()
{
    m_progress->setText(m_strProgress);
    CenterOver(GetOwner());
    return true;
}

void CDlgPdfConvert::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    if (m_bStarted)
        return;
    m_bStarted = true;
    QMetaObject::invokeMethod(
        this, [this] { OnConvert(); }, Qt::QueuedConnection);
}

void CDlgPdfConvert::ShowProgress(const QString& title)
{
    m_strProgress = QStringLiteral("PDFに変換中です。\n%1 処理中･･･").arg(title);
    m_progress->setText(m_strProgress);
    m_progress->repaint();
}

void CDlgPdfConvert::OnConvert()
{
    PdfConversionJob job;
    job.itemNos = m_dwItemNos;
    job.paths = m_strPaths;
    job.outPath = m_strOutPath;
    job.scale = m_dScale;
    job.annotation = m_bAnnotation;
    PdfConversionResult result = PDF_FAILED;
    QString failure = QStringLiteral("ファイルの作成に失敗しました。\n処理を中止します。");
    try {
        result = ConvertPicturesToPdf(job, [this](const QString& title) { ShowProgress(title); });
    } catch (const std::exception&) {
        failure = QStringLiteral("エラーが発生しました。\n処理を中止します。");
    }
    if (result == PDF_FAILED) {
        ShowMessage(failure, QString(), MB_OK);
        // Left open the window would look hung; the caller opens nothing.
        EndDialog(IDCANCEL);
        return;
    }
    EndDialog(IDOK);
}
