/*
 * Runs the PDF conversion from the window's own thread while the window stays usable. The first
 * showEvent queues OnConvert, which copies the public members into a job, so they have to be
 * filled by then. ConvertPicturesToPdf gets two callbacks: one shows the progress, the other pumps
 * the window's messages and reports a cancel. OnCancel and OnConvert work together through
 * m_bConverting and m_bCancel.
 */
#include "output/pdf/dlgpdfconvert.h"

#include "output/pdf/pdfconversion.h"
#include "shell/progress/progressdialogbase.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

CDlgPdfConvert::CDlgPdfConvert(QWidget* owner)
    : CDialogBase(owner)
    , m_progress(new QLabel(this))
    , m_bar(new QProgressBar(this))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    SetDlgCtrlID(m_progress, 1002);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setWordWrap(true);
    SetDlgCtrlID(m_bar, 1003);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    QPushButton* cancel = MakeButton(QStringLiteral("キャンセル"), IDCANCEL);
    cancel->setAutoDefault(false);
    // A frame of its own: the window has none.
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(m_progress);
    inner->addWidget(m_bar);
    inner->addWidget(cancel, 0, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    setFixedSize(360, 150);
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
    // Queued, so that showEvent returns before the long run begins. m_bStarted keeps a later show
    // from starting a second conversion.
    QMetaObject::invokeMethod(
        this, [this] { OnConvert(); }, Qt::QueuedConnection);
}

void CDlgPdfConvert::ShowProgress(const QString& title)
{
    m_strProgress = QStringLiteral("PDFに変換中です。\n%1 処理中･･･").arg(title);
    m_progress->setText(m_strProgress);
    // The bar is set before the count goes up: with three pictures it stands at 0, 1 and 2 while
    // the first, second and third are in work.
    m_bar->setValue(m_nDone++);
}

void CDlgPdfConvert::OnCancel()
{
    // Ending the dialog here would close it while OnConvert is still running. The flag is seen at
    // the next poll, and OnConvert then ends the dialog itself.
    if (m_bConverting) {
        m_bCancel = true;
        return;
    }
    CDialogBase::OnCancel();
}

void CDlgPdfConvert::OnConvert()
{
    PdfConversionJob job;
    job.itemNos = m_dwItemNos;
    job.paths = m_strPaths;
    job.outPath = m_strOutPath;
    job.scale = m_dScale;
    job.annotation = m_bAnnotation;
    // Keeps this value when the conversion throws, so an exception takes the failure path below
    // with its own text.
    PdfConversionResult result = PDF_FAILED;
    QString failure = QStringLiteral("ファイルの作成に失敗しました。\n処理を中止します。");
    m_nDone = 0;
    // Items that the conversion passes over are counted here too, so the bar can end well short of
    // full.
    m_bar->setRange(0, int(std::min(m_dwItemNos.size(), size_t(m_strPaths.size()))));
    m_bConverting = true;
    m_bCancel = false;
    // Called after both flags are set, so a cancel made in here is kept and seen at the first
    // poll.
    if (m_onStart)
        m_onStart(*this);
    try {
        result = ConvertPicturesToPdf(
            job, [this](const QString& title) { ShowProgress(title); },
            [this] {
                // A waiting click on Cancel is delivered by this call, so the flag is read after
                // it.
                PumpDialogMessages(this);
                return m_bCancel;
            });
    } catch (const std::exception&) {
        failure = QStringLiteral("エラーが発生しました。\n処理を中止します。");
    }
    m_bConverting = false;
    if (result == PDF_CANCELLED) {
        EndDialog(IDCANCEL);
        return;
    }
    if (result == PDF_FAILED) {
        ShowMessage(failure, QString(), MB_OK);
        // Left open the window would look hung; the caller opens nothing.
        EndDialog(IDCANCEL);
        return;
    }
    EndDialog(IDOK);
}
