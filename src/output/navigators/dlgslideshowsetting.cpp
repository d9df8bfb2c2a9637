/*
 * Lets the user choose how a slideshow runs and writes the choices back into the frame's settings.
 * CSlideShowSettingService::Run copies the settings into the dialog's members, runs it, and copies
 * them back only after OK. Inside the dialog, ShowMembers and ReadControls move values between
 * members and controls, while the effect list is tied to kRows by row number. OnInitDialog makes
 * the preview window and ReleasePreview gives it up; it draws the caller's sample, so the sample
 * has to outlive the dialog.
 */
#include "output/navigators/dlgslideshowsetting.h"

#include "platform/fs/volumes.h"
#include "platform/settings/profile.h"
#include "store/system/userfolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {

const QString kCaption = QStringLiteral("スライドショー設定");

// Rows 0 and 1 share their code and differ in the first parameter only.
const SlideShowEffectRow kRows[] = {
    {2000, u"なし", 1, 50, 1},
    {2000, u"左から右に向かってﾜｲﾌﾟ", 5, 6, 1},
    {2001, u"右から左に向かってﾜｲﾌﾟ", 5, 6, 1},
    {2002, u"上から下に向かってﾜｲﾌﾟ", 5, 6, 1},
    {2003, u"下から上に向かってﾜｲﾌﾟ", 5, 6, 1},
    {3000, u"外側から中央に向かってﾜｲﾌﾟ", 5, 6, 1},
    {3001, u"中央から外側に向かってﾜｲﾌﾟ", 5, 6, 1},
    {7000, u"左-右 ｽｸﾛｰﾙ", 5, 12, 1},
    {7001, u"右-左 ｽｸﾛｰﾙ", 5, 12, 1},
};

// The preview's box in the dialog.
constexpr int kPreviewBoxWidth = 240;
constexpr int kPreviewBoxHeight = 180;

} // namespace

// An index here is also the row number in the effect list, which OnInitDialog fills in this order.
// Row 0 has a special part: it is the fallback when nothing is selected.
const SlideShowEffectRow* SlideShowEffectRows()
{
    return kRows;
}

int SlideShowEffectRowCount()
{
    return int(std::size(kRows));
}

// Skips blanks, takes one optional sign, then digits up to the first other character: " 12abc"
// gives 12, "-5" gives -5, an empty text 0. It reports no error, so callers deal with the range:
// Pos and ReadControls clamp, OnOK refuses.
qint64 ParseIntervalText(const QString& text)
{
    // Large enough for any range a caller checks, small enough never to wrap.
    constexpr qint64 kLimit = std::numeric_limits<qint32>::max();
    int i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    // Clamping after each digit keeps the value at 2147483647 or less, so the next value * 10 + 9
    // still fits in 64 bits however many digits follow.
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = std::min(kLimit, value * 10 + (text.at(i).unicode() - u'0'));
    return negative ? -value : value;
}

// ---- the arrows

CIntervalSpin::CIntervalSpin(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent)
    , m_buddy(buddy)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const int delta : {1, -1}) {
        auto* b = new QToolButton(this);
        b->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        b->setAccessibleName(delta > 0 ? QStringLiteral("増やす") : QStringLiteral("減らす"));
        connect(b, &QToolButton::clicked, this, [this, delta] { Step(delta); });
        layout->addWidget(b);
    }
}

void CIntervalSpin::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
}

// Writes the number without clamping, so ShowMembers shows a stored interval outside the range as
// it is; OnOK then refuses it until it is changed.
void CIntervalSpin::SetPos(int pos)
{
    m_buddy->setText(QString::number(pos));
}

int CIntervalSpin::Pos() const
{
    return int(std::clamp<qint64>(ParseIntervalText(m_buddy->text()), m_lower, m_upper));
}

// Pos has already pulled the number into range, so a step starts from a limit when the text lies
// outside. With 1 to 30, "99" goes down to 29 or stays at 30 going up; an empty edit counts as 1,
// and up makes it 2.
void CIntervalSpin::Step(int delta)
{
    SetPos(std::clamp(Pos() + delta, m_lower, m_upper));
}

// ---- the dialog

CDlgSlideShowSetting::CDlgSlideShowSetting(QWidget* owner)
    : CDialogBase(owner)
    , m_interval(new QLineEdit(this))
    , m_spin(new CIntervalSpin(m_interval, this))
    , m_repeat(new QCheckBox(QStringLiteral("繰り返し再生する"), this))
    , m_tour(new QCheckBox(QStringLiteral("サブフォルダも巡回する"), this))
    , m_showText(new QCheckBox(QStringLiteral("テキスト情報を表示する"), this))
    , m_skipMovie(new QCheckBox(QStringLiteral("動画をスキップする"), this))
    , m_moviePlay(new QCheckBox(QStringLiteral("動画を再生する"), this))
    , m_waitMovie(new QCheckBox(QStringLiteral("動画の再生が終わるのを待つ"), this))
    , m_movieSizeLabel(new QLabel(QStringLiteral("動画のサイズ"), this))
    , m_movieSize(new QComboBox(this))
    , m_playBgm(new QCheckBox(QStringLiteral("BGMを再生する"), this))
    , m_bgmLabel(new QLabel(QStringLiteral("BGMファイル："), this))
    , m_bgmName(new QLineEdit(this))
    , m_bgmBrowse(new QPushButton(QStringLiteral("参照..."), this))
    , m_effects(new QListWidget(this))
    , m_previewFrame(new QFrame(this))
{
    // The spin above is built from m_interval, so m_interval must stay declared before m_spin in
    // the class: members are initialised in declaration order, not in the order of the list.
    setWindowTitle(kCaption);
    SetDlgCtrlID(m_interval, IDC_INTERVAL);
    SetDlgCtrlID(m_spin, IDC_INTERVAL_SPIN);
    SetDlgCtrlID(m_repeat, IDC_REPEAT);
    SetDlgCtrlID(m_tour, IDC_TOUR);
    SetDlgCtrlID(m_showText, IDC_SHOW_TEXT);
    SetDlgCtrlID(m_skipMovie, IDC_SKIP_MOVIE);
    SetDlgCtrlID(m_moviePlay, IDC_MOVIE_PLAY);
    SetDlgCtrlID(m_waitMovie, IDC_WAIT_MOVIE);
    SetDlgCtrlID(m_movieSize, IDC_MOVIE_SIZE);
    SetDlgCtrlID(m_playBgm, IDC_PLAY_BGM);
    SetDlgCtrlID(m_bgmName, IDC_BGM_NAME);
    SetDlgCtrlID(m_bgmBrowse, IDC_BGM_BROWSE);
    SetDlgCtrlID(m_effects, IDC_EFFECT_LIST);
    SetDlgCtrlID(m_previewFrame, IDC_PREVIEW_FRAME);

    m_interval->setFixedWidth(48);
    m_interval->setAlignment(Qt::AlignRight);
    // An item's index is the value kept in m_nMovieSize, from 0 for 50% to 3 for fitting the
    // screen, so reordering the items changes what stored settings mean.
    m_movieSize->addItems({QStringLiteral("50%"), QStringLiteral("100%"), QStringLiteral("200%"),
        QStringLiteral("画面に合わせる")});
    m_effects->setSelectionMode(QAbstractItemView::SingleSelection);
    m_effects->setMinimumWidth(220);
    // The preview's place; the preview itself is a window of the imaging
    // control, made when the dialog opens.
    m_previewFrame->setFixedSize(kPreviewBoxWidth, kPreviewBoxHeight);
    m_previewFrame->setFrameShape(QFrame::NoFrame);
    m_previewFrame->setAutoFillBackground(true);
    QPalette pal = m_previewFrame->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_previewFrame->setPalette(pal);

    auto* show = new QGroupBox(QStringLiteral("表示"), this);
    auto* showLayout = new QVBoxLayout(show);
    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(new QLabel(QStringLiteral("表示の間隔（秒）："), show));
    intervalRow->addWidget(m_interval);
    intervalRow->addWidget(m_spin);
    intervalRow->addStretch(1);
    showLayout->addLayout(intervalRow);
    showLayout->addWidget(m_repeat);
    showLayout->addWidget(m_tour);
    showLayout->addWidget(m_showText);

    auto* movie = new QGroupBox(QStringLiteral("動画"), this);
    auto* movieLayout = new QVBoxLayout(movie);
    movieLayout->addWidget(m_skipMovie);
    movieLayout->addWidget(m_moviePlay);
    auto* waitRow = new QHBoxLayout;
    waitRow->addSpacing(18);
    waitRow->addWidget(m_waitMovie);
    movieLayout->addLayout(waitRow);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_movieSizeLabel);
    sizeRow->addWidget(m_movieSize);
    sizeRow->addStretch(1);
    movieLayout->addLayout(sizeRow);

    // The music controls are kept with their enabling but never shown: there is
    // no music player behind them.
    auto* bgmRow = new QHBoxLayout;
    bgmRow->addWidget(m_bgmLabel);
    bgmRow->addWidget(m_bgmName, 1);
    bgmRow->addWidget(m_bgmBrowse);
    for (QWidget* w : std::initializer_list<QWidget*>{m_playBgm, m_bgmLabel, m_bgmName, m_bgmBrowse})
        w->hide();

    auto* left = new QVBoxLayout;
    left->addWidget(show);
    left->addWidget(movie);
    left->addWidget(m_playBgm);
    left->addLayout(bgmRow);
    left->addStretch(1);

    auto* effect = new QGroupBox(QStringLiteral("画面切り替え時の効果"), this);
    auto* effectLayout = new QGridLayout(effect);
    effectLayout->addWidget(new QLabel(QStringLiteral("種類"), effect), 0, 0);
    effectLayout->addWidget(new QLabel(QStringLiteral("プレビュー"), effect), 0, 1);
    effectLayout->addWidget(m_effects, 1, 0);
    effectLayout->addWidget(m_previewFrame, 1, 1);
    auto* previewButton = MakeButton(QStringLiteral("プレビューを見る"), IDC_PREVIEW_BUTTON);
    previewButton->setAutoDefault(false);
    effectLayout->addWidget(previewButton, 2, 1, Qt::AlignRight);

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(effect, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("開始"), QStringLiteral("ｷｬﾝｾﾙ")));

    // These use clicked, not toggled, because setChecked does not emit clicked and ShowMembers can
    // set the boxes without starting the handlers. With toggled, a change of m_skipMovie would run
    // ReadControls halfway through and overwrite m_bMoviePlay and later members with old control
    // states.
    connect(m_skipMovie, &QCheckBox::clicked, this, [this] { OnSkipMovie(); });
    connect(m_moviePlay, &QCheckBox::clicked, this, [this] { OnMoviePlay(); });
    connect(m_playBgm, &QCheckBox::clicked, this, [this] { OnPlayBgm(); });
    connect(m_bgmBrowse, &QPushButton::clicked, this, [this] { OnBrowseBgm(); });
    connect(previewButton, &QPushButton::clicked, this, [this] { OnPreview(); });
}

CDlgSlideShowSetting::~CDlgSlideShowSetting()
{
    ReleasePreview();
}

void CDlgSlideShowSetting::ShowMembers()
{
    m_spin->SetPos(m_nInterval);
    m_repeat->setChecked(m_bRepeat);
    m_tour->setChecked(m_bTour);
    m_showText->setChecked(m_bShowText);
    m_skipMovie->setChecked(m_bSkipMovie);
    m_moviePlay->setChecked(m_bMoviePlay);
    m_waitMovie->setChecked(m_bWaitMoviePlay);
    // A size outside the list leaves the box without a selection. ReadControls then stores that -1
    // unless the user picks an entry.
    m_movieSize->setCurrentIndex(
        m_nMovieSize >= 0 && m_nMovieSize < m_movieSize->count() ? m_nMovieSize : -1);
    m_playBgm->setChecked(m_bPlayBgm);
    m_bgmName->setText(m_strBgmName);
}

// Leaves out the effect list, whose row OnOK turns into the m_nEffect members. The checkbox
// handlers call this too, so members change before the user presses OK.
void CDlgSlideShowSetting::ReadControls()
{
    // Limits the number to what int16 holds, so "40000" becomes 32767 instead of wrapping to a
    // negative value. The range of 1 to 30 is not applied here; OnOK checks it on the text.
    m_nInterval = std::int16_t(std::clamp<qint64>(ParseIntervalText(m_interval->text()), 0, 0x7FFF));
    m_bRepeat = m_repeat->isChecked();
    m_bTour = m_tour->isChecked();
    m_bShowText = m_showText->isChecked();
    m_bSkipMovie = m_skipMovie->isChecked();
    m_bMoviePlay = m_moviePlay->isChecked();
    m_bWaitMoviePlay = m_waitMovie->isChecked();
    m_nMovieSize = m_movieSize->currentIndex();
    m_bPlayBgm = m_playBgm->isChecked();
    m_strBgmName = m_bgmName->text();
}

void CDlgSlideShowSetting::EnableMovieControls()
{
    const bool skip = m_skipMovie->isChecked();
    m_moviePlay->setEnabled(!skip);
    m_waitMovie->setEnabled(!skip && m_moviePlay->isChecked());
    m_movieSize->setEnabled(!skip);
    m_movieSizeLabel->setEnabled(!skip);
}

// The caller must have set the members and the sample before this runs. The enabled states come
// after ShowMembers because they depend on the ticks it sets.
bool CDlgSlideShowSetting::OnInitDialog()
{
    m_spin->SetRange(kMinInterval, kMaxInterval);
    ShowMembers();
    EnableMovieControls();
    m_bgmName->setEnabled(m_bPlayBgm);
    m_bgmBrowse->setEnabled(m_bPlayBgm);

    // Every row of the stored code is selected as it is added, so the last such
    // row stays; the first row shares its code with the second and wins only by
    // its (stored, doubled) first parameter.
    m_effects->clear();
    for (int row = 0; row < SlideShowEffectRowCount(); ++row) {
        m_effects->addItem(QString::fromUtf16(kRows[row].text));
        if (kRows[row].code == m_nEffectStyle)
            m_effects->setCurrentRow(row);
    }
    // "なし" is stored with a delay of 2 (1 doubled), the wipe in row 1 with 10 (5 doubled). For
    // code 2000 the loop ends on row 1, and only a delay of 2 moves the selection back to row 0.
    if (m_nEffectStyle == kRows[0].code && m_nEffectP1 == 2 * kRows[0].p1)
        m_effects->setCurrentRow(0);

    // The sample at its own size, or reduced to fit the box, centred in it.
    m_nPreviewWidth = m_nPreviewHeight = 0;
    if (m_pSample && m_pSample->PictureHandle() != 0) {
        const double w = m_pSample->PictureWidth();
        const double h = m_pSample->PictureHeight();
        if (w >= 1 && h >= 1) {
            const double fx = kPreviewBoxWidth < w ? kPreviewBoxWidth / w : 1.0;
            const double fy = kPreviewBoxHeight < h ? kPreviewBoxHeight / h : 1.0;
            // The smaller factor keeps the proportions and fits both sides. A 480 x 180 sample
            // gives 0.5 and 1.0, so it becomes 240 x 90 and is placed at (0, 45).
            const double factor = std::min(fx, fy);
            m_nPreviewWidth = int(factor * w);
            m_nPreviewHeight = int(factor * h);
        }
    }
    // Truncation can bring a narrow side to 0: a 1 x 400 sample is scaled by 0.45 to width 0, and
    // no window is made.
    if (m_nPreviewWidth > 0 && m_nPreviewHeight > 0) {
        const QRect place((kPreviewBoxWidth - m_nPreviewWidth) / 2,
            (kPreviewBoxHeight - m_nPreviewHeight) / 2, m_nPreviewWidth, m_nPreviewHeight);
        m_preview.View().CreateControlWindow(m_previewFrame, IDC_PREVIEW, place, true);
        if (QWidget* window = m_preview.View().GetWindow())
            SetDlgCtrlID(window, IDC_PREVIEW);
        m_preview.SetPictureHandle(m_pSample->PictureHandle());
        (void)m_preview.ResizePicture(float(m_nPreviewWidth), float(m_nPreviewHeight), 0);
        m_preview.View().SetScrollBars(false);
    }
    CenterOver(GetOwner());
    return true;
}

void CDlgSlideShowSetting::OnSkipMovie()
{
    ReadControls();
    EnableMovieControls();
}

// Skipping needs no test here: the play box can be clicked only while enabled, and
// EnableMovieControls enables it only when skipping is off.
void CDlgSlideShowSetting::OnMoviePlay()
{
    ReadControls();
    m_waitMovie->setEnabled(m_bMoviePlay);
}

void CDlgSlideShowSetting::OnPlayBgm()
{
    ReadControls();
    m_bgmName->setEnabled(m_bPlayBgm);
    m_bgmBrowse->setEnabled(m_bPlayBgm);
}

QString CDlgSlideShowSetting::BgmStartFolder()
{
    const std::optional<VolumeInfo> volume = Volumes().volumeOf(g_ProgramDir);
    return volume && !volume->rootPath.isEmpty() ? volume->rootPath : QStringLiteral("/");
}

void CDlgSlideShowSetting::OnBrowseBgm()
{
    const QString chosen
        = QFileDialog::getOpenFileName(this, QStringLiteral("BGMファイルの登録"), BgmStartFolder());
    // An empty name means the user cancelled, and nothing changes. Otherwise the controls are read
    // first, because ShowMembers rewrites them from the members and would undo edits not yet read.
    if (!chosen.isEmpty()) {
        ReadControls();
        m_strBgmName = chosen;
        ShowMembers();
    }
    FocusAllText(m_bgmName);
}

// Plays the selected effect once, from a white area to the sample. The order matters: white fill,
// repaint off, effect and parameters, picture, and only then repaint on.
void CDlgSlideShowSetting::OnPreview()
{
    if (!m_preview.View().GetWindow() || !m_pSample || m_pSample->PictureHandle() == 0)
        return;
    const int current = m_effects->currentRow();
    const SlideShowEffectRow& row = kRows[current >= 0 ? current : 0];
    (void)m_preview.Fill(0xFFFFFF);
    m_preview.View().SetAutoRepaint(false);
    m_preview.View().SetPaintEffect(short(row.code));
    m_preview.View().SetEffectDelay(short(row.p1));
    m_preview.View().SetEffectGrain(short(row.p2));
    m_preview.View().SetEffectMaxPass(short(row.p3));
    m_preview.SetPictureHandle(m_pSample->PictureHandle());
    (void)m_preview.ResizePicture(float(m_nPreviewWidth), float(m_nPreviewHeight), 0);
    // Switching the repaint on shows the new picture with the effect.
    m_preview.View().SetAutoRepaint(true);
    // Back to no effect, so that later repaints of the window do not play the transition again.
    m_preview.View().SetPaintEffect(IMG_EFFECT_NONE);
}

void CDlgSlideShowSetting::FocusAllText(QLineEdit* edit)
{
    edit->setFocus();
    edit->selectAll();
}

// Clears the sample's handle before the window goes. The destructor calls this again after OnOK or
// OnCancel, so it must cope with running twice and with no window ever made.
void CDlgSlideShowSetting::ReleasePreview()
{
    m_preview.SetPictureHandle(0);
    m_preview.View().DestroyWindow();
}

void CDlgSlideShowSetting::OnOK()
{
    // The whole number is checked: a text of "65537" is no short way to 1.
    const qint64 interval = ParseIntervalText(m_interval->text());
    // A refused interval leaves the dialog open with members and preview as they were. An empty
    // text reads as 0 and is refused.
    if (interval < kMinInterval || interval > kMaxInterval) {
        ShowMessage(QString::asprintf(
                        "表示の間隔は、%d秒～%d秒の範囲で設定してください。", kMinInterval, kMaxInterval),
            kCaption, MB_OK);
        FocusAllText(m_interval);
        return;
    }
    ReleasePreview();
    // No row is selected only when the stored code was in none: that gives the
    // first row, "なし".
    const int current = m_effects->currentRow();
    const SlideShowEffectRow& row = kRows[current >= 0 ? current : 0];
    // The row's own values replace all four effect members, so the scaled values that came in are
    // not scaled a second time when Run multiplies them on the way out.
    m_nEffectStyle = row.code;
    m_nEffectP1 = row.p1;
    m_nEffectP2 = row.p2;
    m_nEffectP3 = row.p3;
    ReadControls();
    EndDialog(IDOK);
}

// The checkbox handlers may already have changed members, so the caller must not use them after
// IDCANCEL; Run returns without copying them.
void CDlgSlideShowSetting::OnCancel()
{
    ReleasePreview();
    EndDialog(IDCANCEL);
}

// ---- the service

bool CSlideShowSettingService::Run(QWidget* parent, MainFrameSettings& s, bool& imageAndText)
{
    // Declared before the dialog so that it is destroyed after it: the dialog keeps a pointer to
    // the sample, and its preview is given the sample's handle.
    CLeadEx sample;
    // A missing sample leaves the preview empty; the settings still work.
    (void)sample.LoadImageGuarded(g_ProgramDir + QStringLiteral("SlideshowSample.bmp"), 0, 1, 1, 1);

    CDlgSlideShowSetting dlg(parent);
    dlg.m_nInterval = s.SlideShowInterval;
    dlg.m_bRepeat = s.SlideShowRepeat != 0;
    dlg.m_bTour = s.SlideShowTour != 0;
    dlg.m_bShowText = imageAndText;
    dlg.m_bSkipMovie = s.SlideShowSkipMovie != 0;
    dlg.m_bMoviePlay = s.SlideShowMoviePlay != 0;
    dlg.m_bWaitMoviePlay = s.SlideShowWaitMoviePlay != 0;
    dlg.m_nMovieSize = s.SlideShowMovieSize;
    dlg.m_bPlayBgm = s.SlideShowPlayBGM != 0;
    dlg.m_strBgmName = s.SlideShowBGMName;
    // The casts bring the stored values into the members' unsigned type; a stored -1 becomes
    // 65535, a code that no row has.
    dlg.m_nEffectStyle = std::uint16_t(s.SlideShowEffectStyle);
    dlg.m_nEffectP1 = std::uint16_t(s.SlideShowEffectDelay);
    dlg.m_nEffectP2 = std::uint16_t(s.SlideShowEffectGrain);
    dlg.m_nEffectP3 = std::uint16_t(s.SlideShowEffectMaxPass);
    dlg.SetSample(&sample);
    if (dlg.DoModal() != IDOK)
        return false;
    s.SlideShowInterval = dlg.m_nInterval;
    s.SlideShowRepeat = dlg.m_bRepeat ? 1 : 0;
    s.SlideShowTour = dlg.m_bTour ? 1 : 0;
    imageAndText = dlg.m_bShowText;
    s.SlideShowSkipMovie = dlg.m_bSkipMovie ? 1 : 0;
    s.SlideShowMoviePlay = dlg.m_bMoviePlay ? 1 : 0;
    s.SlideShowWaitMoviePlay = dlg.m_bWaitMoviePlay ? 1 : 0;
    s.SlideShowMovieSize = dlg.m_nMovieSize;
    s.SlideShowPlayBGM = dlg.m_bPlayBgm ? 1 : 0;
    s.SlideShowBGMName = dlg.m_strBgmName;
    // Kept as the slideshow uses them: the delay doubled, the grain times four.
    s.SlideShowEffectStyle = std::int16_t(dlg.m_nEffectStyle);
    // A wipe (5, 6) is stored as 10 and 24, "なし" (1, 50) as 2 and 200. OnInitDialog relies on the
    // doubled delay to tell rows 0 and 1 apart, so both places must change together.
    s.SlideShowEffectDelay = std::int16_t(dlg.m_nEffectP1 * 2);
    s.SlideShowEffectGrain = std::int16_t(dlg.m_nEffectP2 * 4);
    s.SlideShowEffectMaxPass = std::int16_t(dlg.m_nEffectP3);
    return true;
}
