#pragma once
// "修整ナビ": the picture-led way into the corrections. Four picture buttons
// start the automatic run (colour or shake and defocus), the manual
// correction, the おまかせ correction of one picture and the special effects
// over the pictures selected in the browser; the browser is brought up to
// date once after each.
#include "browser/operations/itemchanges.h"
#include "platform/ui/dialogbase.h"
#include "shell/controls/bitmapbkdialog.h"

class CImageButton;
class IItemBrowser;
class QRadioButton;

class CDlgNaviRetouch : public CBitmapBkDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 10597,
        IDC_AUTO = 1319,
        IDC_MANUAL = 1320,
        IDC_EFFECTS = 1321,
        IDC_OMAKASE = 1322,
    };

    CDlgNaviRetouch(IItemBrowser& browser, QWidget* owner = nullptr);

    bool OnInitDialog() override;

    void OnAutoCorrect();
    void OnManualCorrect();
    void OnSpecialEffect();
    void OnOmakaseCorrect();
    // The browser whose selected pictures the corrections take.
    IItemBrowser& Browser() const { return m_browser; }

    // The choice of the manual command's dialog: 0 colour, 1 shake and defocus.
    int m_bShakeDefocus = 0;

    CImageButton* Button(int id) const;

protected:
    void OnBackgroundDrawn(const QImage& background) override;

private:
    // The manual and effect commands' common course.
    void RunWorkListDialog(bool manual);
    // The shown list and the preview after a correction.
    void RefreshBrowser(const ItemChanges& changes);

    IItemBrowser& m_browser;
};

// "修整ナビ-自動で画像を修整する" and "修整ナビ-手動で画像を修整する": two
// choices each; the automatic one runs the correction from its OK while it is
// still open.
class CDlgNaviRetouchChoice : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD_AUTO = 10608, IDD_MANUAL = 10610 };
    // auto: the automatic choice dialog (run on OK), else the manual one.
    CDlgNaviRetouchChoice(bool automatic, CDlgNaviRetouch& navigator);

    bool OnInitDialog() override;
    void OnOK() override;

    int m_nChoice = -1;
    QRadioButton* Radio(int index) const { return m_radios[index]; }

private:
    bool m_bAuto;
    CDlgNaviRetouch& m_navigator;
    QRadioButton* m_radios[2] = {};
};
