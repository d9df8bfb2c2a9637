#pragma once
// The page "余白": the four margins one millimetre above what it shows, the gap
// between parts, and the fixed photo size kept inside the cell.
#include "print/pages/printpage.h"

class QLineEdit;

class CDlgPrintMargin : public CPrintPage
{
    Q_OBJECT
public:
    CDlgPrintMargin(CDlgPrint& dialog, QWidget* parent);
    void UpdateControls() override;
    // The cell's width (0) or height (1) in twips, 0 when negative.
    double GetMaxPhotoSize(int which) const;

    // 0 top, 1 bottom, 2 left, 3 right.
    void OnMargin(int side);
    void OnGap();
    void OnPhotoSize(int which);
    void OnPhotoSizeBox();

private:
    QLineEdit* Edit(int id) const;
    void SetText(int id, int value);
    bool m_guard = false;
    QWidget* m_sizeFrame = nullptr;
};
