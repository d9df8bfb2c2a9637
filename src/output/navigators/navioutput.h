#pragma once
// "出力ナビ" (printing, saving to files, mail, the word processor), its file
// choice "出力ナビ-ファイルに保存する" (HTML, PDF or files), and "活用ナビ"
// (calendar, playing cards, wallpaper, standby image, icon). Each button checks
// the browser's selection where its feature needs pictures, leaves the
// feature's command for the main frame and closes the navigator.
#include "output/navigators/navidialog.h"
#include "platform/ui/dialogbase.h"

#include <functional>

class CBrowserContext;
class IBrowserFrame;
class IItemBrowser;
class QRadioButton;

// What the navigators' checks read of the selection: unencrypted pictures and
// videos among the selected items.
struct NaviSelection {
    int count = 0;
    bool pictures = false;
    bool videos = false;
    // Exactly one item is selected, and it is an unencrypted picture.
    bool onePicture = false;
};
NaviSelection ReadNaviSelection(const CBrowserContext& context);

// The picture check of the output features: a selection of videos alone is
// refused, videos beside pictures are told to be left out, and with pictures
// the command is posted. The caption names the feature.
void RunPictureCheck(const CBrowserContext& context, const QString& caption, int command,
    const std::function<void(int)>& post);

class CDlgNaviOutput : public CNaviDialog
{
    Q_OBJECT
public:
    enum { IDD = 10596, IDC_PRINT = 1315, IDC_FILE = 1316, IDC_MAIL = 1317, IDC_WORD = 1318 };
    CDlgNaviOutput(IBrowserFrame& frame, IItemBrowser& view, QWidget* owner = nullptr);

    void OnPrint();
    void OnSaveToFile();
    void OnMail();
    void OnWord();

protected:
    void OnButton(int id) override;

private:
    IBrowserFrame& m_frame;
    IItemBrowser& m_view;
};

class CDlgNaviOutputFile : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 398, IDC_HTML = 1204, IDC_PDF = 1205, IDC_FILES = 1206 };
    // post: where the chosen feature's command goes.
    CDlgNaviOutputFile(
        const CBrowserContext& context, std::function<void(int)> post, QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // 0 HTML, 1 PDF, 2 files; -1 while none is checked.
    int m_nChoice = -1;
    QRadioButton* Radio(int index) const { return m_radios[index]; }

private:
    const CBrowserContext& m_context;
    std::function<void(int)> m_post;
    QRadioButton* m_radios[3] = {};
};

class CDlgNaviUse : public CNaviDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 10611,
        IDC_CALENDAR = 1452,
        IDC_CARDS = 1453,
        IDC_WALLPAPER = 1454,
        IDC_STANDBY = 1455,
        IDC_ICON = 1456,
    };
    CDlgNaviUse(IBrowserFrame& frame, IItemBrowser& view, QWidget* owner = nullptr);

    void OnCalendar();
    void OnCards();
    void OnWallpaper();
    void OnStandby();
    void OnIcon();

protected:
    void OnButton(int id) override;

private:
    // The single-picture check: true when the action may run; otherwise the
    // refusal was told and the navigator closed as cancelled.
    bool CheckOnePicture(const QString& caption, const QString& limitLine);

    IBrowserFrame& m_frame;
    IItemBrowser& m_view;
};
