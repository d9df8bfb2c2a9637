/*
 * Lets the user type a tile size and shows its mosaic on a scaled preview. OnInitDialog takes the
 * picture from m_hBitmap, which must be set before it runs, and gives it to both the preview and
 * m_unchanged. Each accepted edit then reloads the preview from m_unchanged, applies the new size
 * and writes it through m_pTile. Closing the dialog either way clears both pictures first.
 */
#include "viewer/dialogs/dlgmosaic.h"

#include "viewer/dialogs/previewfit.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
const QSize kPreviewSize(320, 240);
}

bool ValidateTileEdit(QString& text, int& v, bool* restored)
{
    if (restored)
        *restored = false;
    if (text == QString::number(v))
        return false;
    bool digits = !text.isEmpty();
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            digits = false;
    if (!digits) {
        text = QString::number(v);
        if (restored)
            *restored = true;
        return false;
    }
    // Long digit strings are above the bound whatever their value.
    const QString trimmed = text.size() > 9 ? QStringLiteral("999999999") : text;
    // toInt gives 0 for a number too big for int, which would end as 1; the nine nines parse and
    // end as 999.
    const int value = trimmed.toInt();
    const int bound = value > 999 ? 999 : value < 1 ? 1 : value;
    // With v at 10, "1500" becomes "999" and returns true; typed again with v at 999, the text is
    // put back but the result is false.
    if (bound != value) {
        text = QString::number(bound);
        if (restored)
            *restored = true;
        if (bound == v)
            return false;
        v = bound;
        return true;
    }
    v = value;
    return true;
}

// The caller's tile is kept by pointer, so it must outlive the dialog's use of it.
CDlgMosaic::CDlgMosaic(int* tile, QWidget* owner)
    : CDialogBase(owner)
    , m_pTile(tile ? tile : &m_nOwnTile)
{
    setWindowTitle(QStringLiteral("モザイクダイアログ"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("タイルの一辺の長さを指定してください。（ピクセル単位）"), this);
    SetDlgCtrlID(label, IDC_LABEL);
    layout->addWidget(label);
    m_edit = new QLineEdit(this);
    SetDlgCtrlID(m_edit, IDC_TILE);
    m_edit->setAlignment(Qt::AlignRight);
    m_edit->setMaximumWidth(80);
    layout->addWidget(m_edit);
    m_preview.CreateImagingControl(this, IDC_PREVIEW);
    QWidget* view = m_preview.View().GetWindow();
    view->setFixedSize(kPreviewSize);
    view->show();
    m_preview.View().SetScrollBars(false);
    m_preview.SetBackColor(0xF0F0F0);
    layout->addWidget(view, 0, Qt::AlignHCenter);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnEditChanged(); });
}

CDlgMosaic::~CDlgMosaic()
{
    Detach();
}

bool CDlgMosaic::OnInitDialog()
{
    m_preview.SetPictureHandle(m_hBitmap);
    // Cleared once handed over, so the field no longer refers to a picture the preview now holds.
    m_hBitmap = 0;
    const QSize picture(int(m_preview.PictureWidth()), int(m_preview.PictureHeight()));
    const QSize shown = FitPreview(kPreviewSize, picture);
    // Centres the picture: 640x240 is shown as 320x120, at x 0 and y 60.
    const int x = (kPreviewSize.width() - shown.width()) / 2,
              y = (kPreviewSize.height() - shown.height()) / 2;
    m_preview.View().SetDisplayRect(float(x), float(y), float(shown.width()), float(shown.height()));
    m_preview.View().SetDisplayClipRect(float(x), float(y), float(shown.width()), float(shown.height()));
    // setText emits textChanged; the flag keeps OnEditChanged from treating the first fill as an
    // edit.
    m_bInChange = true;
    m_edit->setText(QString::number(*m_pTile));
    m_bInChange = false;
    // Must come before the first Mosaic call, so that m_unchanged is given the picture without
    // tiles.
    m_unchanged.SetPictureHandle(m_preview.PictureHandle());
    if (m_preview.PictureHandle() != 0)
        m_preview.Mosaic(short(std::clamp(*m_pTile, 1, 999)));
    return true;
}

void CDlgMosaic::OnEditChanged()
{
    if (m_bInChange)
        return;
    m_bInChange = true;
    QString text = m_edit->text();
    int v = *m_pTile;
    bool restored = false;
    const bool changed = ValidateTileEdit(text, v, &restored);
    if (restored) {
        m_edit->setText(text);
        m_edit->selectAll();
    }
    if (changed && m_unchanged.PictureHandle() != 0) {
        // Starting from the unchanged picture keeps one mosaic from being laid over another.
        m_preview.SetPictureHandle(m_unchanged.PictureHandle());
        m_preview.Mosaic(short(v));
    }
    // Written at once, not on OK; OnCancel does not put the earlier size back.
    if (changed)
        *m_pTile = v;
    m_bInChange = false;
}

void CDlgMosaic::Detach()
{
    // Runs on OK or Cancel and again in the destructor, so it must stay harmless when repeated.
    m_preview.SetPictureHandle(0);
    m_unchanged.SetPictureHandle(0);
}

void CDlgMosaic::OnOK()
{
    Detach();
    CDialogBase::OnOK();
}

void CDlgMosaic::OnCancel()
{
    Detach();
    CDialogBase::OnCancel();
}
