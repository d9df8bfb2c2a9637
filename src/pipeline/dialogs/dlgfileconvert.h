#pragma once
// Asks into which file format, colour depth and compression a picture item is to
// be converted. The data pane's convert command fills in the picture's present
// format, runs the dialog and does the conversion itself with the answers.
#include "platform/ui/dialogbase.h"

class QComboBox;
class QMouseEvent;

// Control ids of the dialog.
enum : int {
    IDC_COMBO_CONVERT_FORMAT = 3151,
    IDC_COMBO_CONVERT_DEPTH = 3152,
    IDC_COMBO_CONVERT_COMPRESS = 3153,
};

class CDlgFileConvert : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 3150 };

    explicit CDlgFileConvert(QWidget* owner = nullptr);

    // DoModal: IDOK (the three results hold the answers) or IDCANCEL.
    bool OnInitDialog() override;
    void OnOK() override;

    // Selection change of the format combo: refills the depth and compression
    // combos for the chosen format.
    void OnSelchangeFormat();

    // Selected entries at OK; -1 until then.
    int m_nDepthSel = -1;
    int m_nCompressSel = -1;
    int m_nFormatSel = -1;
    // In: the picture's present format, and -1 for the other two (no preselection).
    // Out after IDOK: format id, bits per pixel (-1 when the format offers no
    // choice) and quality factor (-1 when the format takes none).
    int m_nFormat = 0;
    int m_nBits = 0;
    int m_nQuality = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The support click offers every save format instead of the common five.
    bool handleDebugClick(QMouseEvent* event);

    QComboBox* m_comboFormat;
    QComboBox* m_comboDepth;
    QComboBox* m_comboCompress;
};
