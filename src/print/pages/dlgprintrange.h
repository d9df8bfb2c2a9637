#pragma once
// The page "印刷項目": all pages or a range, copies and collation, and the
// simultaneous print that repeats pictures on index sheets.
#include "platform/ui/dialogbase.h"
#include "print/pages/printpage.h"

#include <QImage>
#include <vector>

class QLineEdit;
class QListWidget;

class CDlgPrintRange : public CPrintPage
{
    Q_OBJECT
public:
    CDlgPrintRange(CDlgPrint& dialog, QWidget* parent);
    void UpdateControls() override;
    void ApplyCollate();
    void OnAll();
    void OnRange();
    void OnFirst();
    void OnLast();
    void OnCopies();
    void OnCollate();
    void OnSimulPrint();

    bool m_bAll = true;
    bool m_bCollate = false;
    int m_nFirst = 1;
    int m_nLast = 1;
    int m_nCopies = 1;

private:
    void EnableCollate();
    void Publish();
    bool m_guard = false;
};

// "同時プリント": how many times each selected picture is printed.
class CDlgSimulPrint : public CDialogBase
{
    Q_OBJECT
public:
    CDlgSimulPrint(CDlgPrint& dialog, QWidget* owner);
    // One 96 x 96 icon per run of the work list from the items' stored
    // thumbnails; false when one is missing or does not decode.
    bool MakeThumbnails();
    bool OnInitDialog() override;
    void UpdateButtons();
    void OnPlus();
    void OnMinus();
    QListWidget* List() const { return m_list; }
    int m_nSelected = -1;

private:
    void Relabel(int index);
    CDlgPrint& m_dlg;
    QListWidget* m_list = nullptr;
    std::vector<QImage> m_icons;
    bool m_ready = false;
};
