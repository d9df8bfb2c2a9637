/*
 * Runs the three maker dialogs for callers that know just the IMakerDialogs interface. The
 * arguments are copied into the dialog's fields before DoModal, since OnInitDialog shows them from
 * there.
 */
#include "viewer/makers/makerdialogservice.h"

#include "viewer/makers/dlgmakeicon.h"
#include "viewer/makers/dlgmakestandbyimage.h"
#include "viewer/makers/dlgmakewallpaper.h"

bool CMakerDialogService::StandbyImage(
    QWidget* parent, int& carrierNo, QString& modelName, int& width, int& height)
{
    CDlgMakeStandbyImage dlg(parent);
    dlg.m_nCarrierNo = carrierNo;
    dlg.m_strModelName = modelName;
    dlg.m_nWidth = width;
    dlg.m_nHeight = height;
    // After a cancel the caller's variables stay untouched, although the dialog's own fields may
    // have changed.
    if (dlg.DoModal() != IDOK)
        return false;
    carrierNo = dlg.m_nCarrierNo;
    modelName = dlg.m_strModelName;
    width = dlg.m_nWidth;
    height = dlg.m_nHeight;
    return true;
}

bool CMakerDialogService::Icon(QWidget* parent, int& width, int& height)
{
    CDlgMakeIcon dlg(parent);
    dlg.m_nWidth = width;
    dlg.m_nHeight = height;
    if (dlg.DoModal() != IDOK)
        return false;
    width = dlg.m_nWidth;
    height = dlg.m_nHeight;
    return true;
}

bool CMakerDialogService::Wallpaper(
    QWidget* parent, int position, const QString& name, const QString& picturePath)
{
    CDlgMakeWallpaper dlg(parent);
    dlg.m_nPosition = position;
    dlg.m_strName = name;
    dlg.m_strSourcePath = picturePath;
    // True means that the picture file was written, even if the desktop background could not be
    // set.
    return dlg.DoModal() == IDOK;
}
