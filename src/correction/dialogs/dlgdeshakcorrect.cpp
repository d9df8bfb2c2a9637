/*
 * Runs the shake and defocus sliders for a host dialog and works directly on that host's measures
 * and positions. Opening analyses the picture only if the host has no measures yet, then prepares
 * the preview.
 */
#include "correction/dialogs/dlgdeshakcorrect.h"

#include "correction/dialogs/beforeafterpair.h"
#include "platform/imaging/leadex.h"
#include "store/records/records.h"

CDlgDeshakCorrect::CDlgDeshakCorrect(IDeshakCorrectHost& host, QWidget* parent)
    : CDeshakCorrectBase(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("DlgDeshakCorrect"));
    AddButton(MakeButton(QStringLiteral("修整完了"), IDOK));
    AddButton(MakeButton(QStringLiteral("ｷｬﾝｾﾙ"), IDCANCEL));
}

bool CDlgDeshakCorrect::OnInitDialog()
{
    Pair().ShowPicture(m_host.BeforePicture().PictureHandle());
    if (!m_host.Measures().analysed) {
        ItemData item;
        item.ItemNo = m_host.CorrectItemNo();
        if (TakeMeasures(&item) != 0) {
            EndDialog(IDCANCEL);
            return false;
        }
    }
    std::array<int, 4>& remembered = m_host.Positions();
    // The analysed angle is cut to a whole number: 37.8 becomes 37.
    if (remembered[1] == -1)
        remembered[1] = int(m_host.Measures().angle);
    // Taken after the direction is filled in, so a cancel restores the analysed direction and not
    // -1.
    m_opening = remembered;
    Prepare(remembered);
    return true;
}

void CDlgDeshakCorrect::OpeningStopped()
{
    m_host.BringToTop();
    EndDialog(IDCANCEL);
}

void CDlgDeshakCorrect::OnOK()
{
    m_host.TakeAfterPicture(Pair().After());
    EndDialog(IDOK);
}

void CDlgDeshakCorrect::OnCancel()
{
    m_host.Positions() = m_opening;
    EndDialog(IDCANCEL);
}
