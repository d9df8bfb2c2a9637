#pragma once
// The page "レイアウト": paper orientation, print pattern, photos per page, turning
// by the aspect ratio, and the comment boxes' colours, font and text position.
#include "print/pages/printpage.h"

class CPrintKind;
class QButtonGroup;

class CDlgPrintLayout : public CPrintPage
{
    Q_OBJECT
public:
    CDlgPrintLayout(CDlgPrint& dialog, QWidget* parent);
    void UpdateControls() override;

    void OnOrientation(int orientation);
    void OnPattern(int pattern);
    void OnRows(int rows);
    void OnColumns(int columns);
    void OnAutoDirection();
    void OnTextPosition(int index);
    void OnBackColor();
    void OnTextColor();
    void OnFont();

private:
    void CheckOrientation(int orientation);
    void CheckPattern(int pattern);
    // The pattern of the settings, and the rows and columns stored for it.
    const CPrintKind& Kind() const;
    int Rows() const;
    int Columns() const;

    QButtonGroup* m_orientation = nullptr;
    QButtonGroup* m_pattern = nullptr;
    bool m_updating = false;
};
