#pragma once
// What the input, output and usage navigators share: a picture background with
// large picture buttons that show their "in" picture while the pointer is over
// them (magenta is their key colour), a close button, and the commands the
// navigator hands to the main frame. Those commands run, through the command
// registry, once the navigator has closed, as commands posted to the frame
// would; a button whose commands no feature registered is greyed.
#include "shell/controls/bitmapbkdialog.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

class CImageButton;

// One picture button: its id, its pictures while the pointer is over it and
// otherwise, its place, its caption, the line that explains it on the
// background, and the commands it leads to.
struct NaviButtonDef {
    int id;
    int inBitmap;
    int outBitmap;
    QRect rect;
    const char16_t* caption;
    const char16_t* note;
    std::vector<int> commands;
};

struct NaviLayout {
    int background;
    const char16_t* title;
    const char16_t* lead;
    std::vector<NaviButtonDef> buttons;
};

// The navigators' layouts by background id (312 input, 375 output, 501 usage).
const NaviLayout& NaviLayoutOf(int background);
// The navigators' pictures by bitmap id: the backgrounds and the buttons' two
// pictures (322 and 323 the close button). Null for an unknown id.
QImage NaviBitmap(int bitmapId);
inline constexpr QRgb kNaviKeyColour = 0xFFFF00FF;

class CNaviDialog : public CBitmapBkDialog
{
    Q_OBJECT
public:
    CNaviDialog(int background, QWidget* owner);

    bool OnInitDialog() override;
    // The modal run, then the commands posted while it ran, in order.
    int Run();
    // Runs what the navigator left for after its closing.
    virtual void AfterClose();

    CImageButton* Button(int id) const;
    // A command for the main frame, run after the navigator has closed.
    void Post(int command) { m_posted.push_back(command); }
    const std::vector<int>& Posted() const { return m_posted; }

protected:
    void OnBackgroundDrawn(const QImage& background) override;
    virtual void OnButton(int id) = 0;

private:
    const NaviLayout& m_layout;
    std::vector<int> m_posted;
};
