#pragma once
// The mosaic dialog ("モザイクダイアログ"): the tile size in pixels (1..999) and
// a preview of the selected part with the mosaic. The size is the canvas's;
// the caller applies the mosaic on OK.
#include "platform/imaging/leadex.h"
#include "platform/ui/dialogbase.h"

class QLineEdit;

// The tile edit's check against the previous value v: true when v changed. An
// empty text or one with anything but digits is put back to v; a value above
// 999 or below 1 becomes that bound (text too).
bool ValidateTileEdit(QString& text, int& v, bool* restored = nullptr);

class CDlgMosaic : public CDialogBase
{
    Q_OBJECT
public:
    enum : int { IDD = 10592, IDC_LABEL = 65535, IDC_TILE = 4000, IDC_PREVIEW = 1227 };

    // tile: the canvas's tile size, read and written by the dialog (its own,
    // starting at 10, when none is given).
    explicit CDlgMosaic(int* tile = nullptr, QWidget* owner = nullptr);
    ~CDlgMosaic() override;

    qint32 m_hBitmap = 0;

    CLeadEx& Preview() { return m_preview; }
    CLeadEx& Unchanged() { return m_unchanged; }
    QLineEdit* TileEdit() const { return m_edit; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnEditChanged();
    void Detach();

    int m_nOwnTile = 10;
    int* m_pTile;
    CLeadEx m_preview;
    CLeadEx m_unchanged;
    QLineEdit* m_edit;
    bool m_bInChange = false;
};
