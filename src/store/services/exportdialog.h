#pragma once
// The export file dialog as the item browser's export runs it, without linking
// the output layer that makes it. The output layer registers its dialog at
// start-up; until then (and in tests of the lower layers) the substitute answers
// every run with a cancel, so an export without the dialog writes nothing.
#include "platform/seams/seams.h"

#include <QString>

class QWidget;

// What the export hands the dialog and what comes back.
struct ExportDialogValues {
    // In.
    int m_nMode = 1; // 1 a picture (the format may change), 2 with the multi-page choice, 3 same format only
    QString m_strFileName; // the suggested target (a full path)
    QString m_strDefaultExt; // the source file's extension, for formats without one
    int m_bSkipEnabled = 1;
    // In and out.
    int m_nFormat = 0; // format id to preselect / chosen (0: the file's own format)
    int m_nDepth = 0; // depth to preselect (-1 none) / chosen
    int m_nCompression = -1; // slider position 0 to 26
    int m_nLongSide = -1; // long side in pixels, -1: no new size
    int m_bAnnotation = 0;
    // Out.
    int m_bMultiPage = 0;
    QString m_strPath; // the full path chosen
    int m_nResult = 0; // -1 skip, -2 save all; 0 otherwise
    QString m_strBatchExt; // after "save all": the extension of the chosen format
};

class IExportDialog
{
public:
    static constexpr const char* kSeamName = "IExportDialog";
    static IExportDialog& Substitute();
    virtual ~IExportDialog() = default;
    // Runs the dialog modally over the owner: IDOK (a path was chosen, or
    // m_nResult says skip or save all) or IDCANCEL.
    virtual int Run(ExportDialogValues& values, QWidget* owner) = 0;
};

// Runs the registered dialog.
int RunExportDialog(ExportDialogValues& values, QWidget* owner);
