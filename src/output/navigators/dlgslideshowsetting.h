#pragma once
// "スライドショー設定": how the slideshow runs (interval, repetition, subfolders,
// text, videos, the transition effect) with a preview of the effect on a sample
// picture. The caller fills the members, hands in the sample and runs the
// dialog; on "開始" (OK) the members hold the choices. The dialog reads and
// writes no profile values itself.
//
// The effect comes in as the caller keeps it (first parameter doubled, second
// times four) and goes out as the chosen row's own values.
#include "browser/launch/featureservices.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/dialogbase.h"

#include <QWidget>
#include <cstdint>

class CLead;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The interval's arrows: they step the number in the edit beside them within
// their range, as a spin tied to its edit does.
class CIntervalSpin : public QWidget
{
    Q_OBJECT
public:
    CIntervalSpin(QLineEdit* buddy, QWidget* parent);
    void SetRange(int lower, int upper);
    void SetPos(int pos);
    int Pos() const;
    // One step up (+1) or down (-1) from the edit's number, kept in range.
    void Step(int delta);

private:
    QLineEdit* m_buddy;
    int m_lower = 0;
    int m_upper = 100;
};

// One row of the effect list: its code and its three parameters (delay, grain,
// passes).
struct SlideShowEffectRow {
    std::uint16_t code;
    const char16_t* text;
    std::uint16_t p1, p2, p3;
};
// The nine rows, in list order.
const SlideShowEffectRow* SlideShowEffectRows();
int SlideShowEffectRowCount();

// The interval as typed: the leading decimal number of the text (blanks before
// it and a sign allowed), saturating instead of wrapping; 0 without digits.
qint64 ParseIntervalText(const QString& text);

class CDlgSlideShowSetting : public CDialogBase
{
    Q_OBJECT
public:
    enum {
        IDD = 10585,
        IDC_INTERVAL = 4000,
        IDC_INTERVAL_SPIN = 1057,
        IDC_EFFECT_LIST = 1058,
        IDC_REPEAT = 1059,
        IDC_PREVIEW_BUTTON = 1060,
        IDC_TOUR = 1061,
        IDC_MOVIE_PLAY = 1062,
        IDC_WAIT_MOVIE = 1063,
        IDC_SKIP_MOVIE = 1064,
        IDC_SHOW_TEXT = 1065,
        IDC_PREVIEW_FRAME = 1056,
        IDC_PLAY_BGM = 1309,
        IDC_BGM_NAME = 1310,
        IDC_BGM_BROWSE = 1311,
        IDC_MOVIE_SIZE = 1337,
        IDC_PREVIEW = 2000,
    };
    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 30;

    explicit CDlgSlideShowSetting(QWidget* owner = nullptr);
    ~CDlgSlideShowSetting() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnSkipMovie();
    void OnMoviePlay();
    void OnPlayBgm();
    void OnBrowseBgm();
    void OnPreview();

    // The sample picture the preview shows; the caller keeps it. Null or empty:
    // the preview stays empty.
    void SetSample(const CLead* sample) { m_pSample = sample; }
    CLeadEx& PreviewControl() { return m_preview; }
    int PreviewWidth() const { return m_nPreviewWidth; }
    int PreviewHeight() const { return m_nPreviewHeight; }
    // Where the music file choice starts: the root of the program folder's
    // file system.
    static QString BgmStartFolder();

    std::int16_t m_nInterval = 0;
    bool m_bRepeat = false;
    bool m_bTour = false;
    bool m_bShowText = false;
    bool m_bSkipMovie = false;
    bool m_bMoviePlay = false;
    bool m_bWaitMoviePlay = false;
    int m_nMovieSize = -1;
    bool m_bPlayBgm = false;
    QString m_strBgmName;
    std::uint16_t m_nEffectStyle = 0xFFFF;
    std::uint16_t m_nEffectP1 = 0xFFFF;
    std::uint16_t m_nEffectP2 = 0xFFFF;
    std::uint16_t m_nEffectP3 = 0xFFFF;

private:
    // Controls to members and back.
    void ReadControls();
    void ShowMembers();
    void EnableMovieControls();
    void ReleasePreview();
    void FocusAllText(QLineEdit* edit);

    const CLead* m_pSample = nullptr;
    CLeadEx m_preview;
    int m_nPreviewWidth = 0;
    int m_nPreviewHeight = 0;

    QLineEdit* m_interval;
    CIntervalSpin* m_spin;
    QCheckBox* m_repeat;
    QCheckBox* m_tour;
    QCheckBox* m_showText;
    QCheckBox* m_skipMovie;
    QCheckBox* m_moviePlay;
    QCheckBox* m_waitMovie;
    QLabel* m_movieSizeLabel;
    QComboBox* m_movieSize;
    QCheckBox* m_playBgm;
    QLabel* m_bgmLabel;
    QLineEdit* m_bgmName;
    QPushButton* m_bgmBrowse;
    QListWidget* m_effects;
    QFrame* m_previewFrame;
};

// The dialog as the slideshow command asks for it: the settings in and out as
// the frame keeps them, the switch "image and text", and the program folder's
// "SlideshowSample.bmp" as the sample.
class CSlideShowSettingService final : public ISlideShowSettingDialog
{
public:
    bool IsAvailable() const override { return true; }
    bool Run(QWidget* parent, MainFrameSettings& settings, bool& imageAndText) override;
};
