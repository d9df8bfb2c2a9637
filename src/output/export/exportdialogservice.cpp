/*
 * Carries the caller's values into a fresh CDlgExport2, runs it and copies the choices back.
 */
#include "output/export/exportdialogservice.h"

#include "output/export/dlgexport2.h"

int ExportDialogService::Run(ExportDialogValues& values, QWidget* owner)
{
    CDlgExport2 dlg(values.m_strFileName, owner);
    dlg.m_nMode = values.m_nMode;
    dlg.m_nFormat = values.m_nFormat;
    dlg.m_nDepth = values.m_nDepth;
    dlg.m_nCompression = values.m_nCompression;
    dlg.m_nLongSide = values.m_nLongSide;
    dlg.m_bAnnotation = values.m_bAnnotation;
    dlg.m_strDefaultExt = values.m_strDefaultExt;
    dlg.m_bSkipEnabled = values.m_bSkipEnabled;
    const int answer = dlg.DoModal();
    // Copied even on Cancel, where it is still 0, the same as after OK, so callers must look at
    // the returned answer first.
    values.m_nResult = dlg.m_nResult;
    // On Cancel the caller's other values stay unchanged.
    if (answer != IDOK)
        return answer;
    values.m_nFormat = dlg.m_nFormat;
    values.m_nDepth = dlg.m_nDepth;
    values.m_nCompression = dlg.m_nCompression;
    values.m_nLongSide = dlg.m_nLongSide;
    values.m_bAnnotation = dlg.m_bAnnotation;
    values.m_bMultiPage = dlg.m_bMultiPage;
    values.m_strPath = dlg.m_strPath;
    values.m_strBatchExt = dlg.m_strBatchExt;
    return answer;
}
