/*
 * Shows and controls one movie at a time through a media player that is made when a movie opens
 * and dropped when it closes. Open probes the file at once, OpenInBackground does so on a pool
 * thread, and both end in OpenProbed, which sets up the controls, hands the file to the player and
 * starts or pauses it. Frames come back through a listener and are painted into the rectangle that
 * Layout works out. A ticket number discards background results that have been overtaken. The play
 * state lives in one of two fields, chosen by the file's extension, and SetPlayerState reports its
 * changes to the state listener.
 */
#include "output/movieplayer/movieplayerwnd.h"

#include "browser/context/browsercontext.h"
#include "output/movieplayer/movieprobe.h"
#include "platform/fs/regularfile.h"
#include "platform/ui/messagebox.h"
#include "platform/video/mediamodule.h"
#include "shell/mainframe/toolbarimages.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QThreadPool>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

const QColor kBackground(192, 192, 255);
constexpr int kStripHeight = 20;
constexpr int kControlsHeight = 65;

// x is the button's left edge, which Layout uses as it stands. SP_CustomBase as the fallback means
// that the style has no picture to offer, and the caption is shown when the theme has none either.
struct ButtonSpec {
    int id;
    const char* caption; // the button's accessible name, and its text when no icon is found
    const char* tip;
    int x;
    const char* icon; // icon-theme name
    QStyle::StandardPixmap fallback;
};
// In the order of the window's button array.
const ButtonSpec kButtons[6] = {
    {CMoviePlayerWnd::IDC_PLAY, "Play", "再生", 7, "media-playback-start", QStyle::SP_MediaPlay},
    {CMoviePlayerWnd::IDC_STOP, "Stop", "停止", 159, "media-playback-stop", QStyle::SP_MediaStop},
    {CMoviePlayerWnd::IDC_PAUSE, "Pause", "一時停止", 83, "media-playback-pause", QStyle::SP_MediaPause},
    {CMoviePlayerWnd::IDC_VOLUME, "♪", "ボリューム調整", 257, "audio-volume-high", QStyle::SP_MediaVolume},
    {CMoviePlayerWnd::IDC_EXTRACT, "抽出", "画像抽出", 355, "insert-image", QStyle::SP_CustomBase},
    {CMoviePlayerWnd::IDC_THUMBNAIL, "ｻﾑﾈｲﾙ", "現在のフレームをサムネイルに設定する", 431, "view-preview",
        QStyle::SP_CustomBase},
};

// The picture of a button as on every other bar: the icon theme's, else the
// style's own where it has one; null leaves the caption as the button's text.
QIcon ButtonIcon(const ButtonSpec& spec, const QStyle* style)
{
    UseIconTheme();
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(spec.icon));
    if (icon.isNull() && spec.fallback != QStyle::SP_CustomBase && style)
        icon = style->standardIcon(spec.fallback);
    return icon;
}

// Expects the extension without its dot, in any case: "MP4" matches, ".mp4" does not. The answer
// decides which of the two state fields the window uses.
bool IsMovieExtension(const QString& ext)
{
    for (const char* e : {"mov", "3gp", "3g2", "mp4"})
        if (ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

CMoviePlayerWnd::CMoviePlayerWnd(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(this);
        const QString caption = QString::fromUtf8(kButtons[i].caption);
        const QIcon icon = ButtonIcon(kButtons[i], style());
        if (icon.isNull()) {
            b->setText(caption);
        } else {
            b->setIcon(icon);
            b->setIconSize(QSize(24, 24));
        }
        // Set even when an icon replaces the text, so that the button can still be named by
        // assistive tools.
        b->setAccessibleName(caption);
        b->setToolTip(QString::fromUtf8(kButtons[i].tip));
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("controlId", kButtons[i].id);
        m_buttons[i] = b;
    }
    connect(GetButton(IDC_PLAY), &QPushButton::clicked, this, [this] { Play(); });
    connect(GetButton(IDC_STOP), &QPushButton::clicked, this, [this] { Stop(); });
    connect(GetButton(IDC_PAUSE), &QPushButton::clicked, this, [this] { Pause(); });
    connect(GetButton(IDC_VOLUME), &QPushButton::clicked, this, &CMoviePlayerWnd::ShowVolume);
    connect(GetButton(IDC_EXTRACT), &QPushButton::clicked, this, [this] { ExtractPicture(); });
    connect(GetButton(IDC_THUMBNAIL), &QPushButton::clicked, this, [this] { SetFrameAsThumbnail(); });

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setTickPosition(QSlider::NoTicks);
    m_slider->setFocusPolicy(Qt::NoFocus);
    // valueChanged is left unconnected on purpose of order: the position timer sets the slider's
    // value ten times a second, and a seek on every change of value would send the playing movie
    // back to where it already was.
    connect(m_slider, &QSlider::actionTriggered, this, &CMoviePlayerWnd::OnSliderAction);
    connect(m_slider, &QSlider::sliderPressed, this, &CMoviePlayerWnd::OnSliderPressed);
    connect(m_slider, &QSlider::sliderMoved, this, &CMoviePlayerWnd::OnSliderMoved);
    connect(m_slider, &QSlider::sliderReleased, this, &CMoviePlayerWnd::OnSliderReleased);

    // Movements over the picture bring back the hidden full-screen bar.
    setMouseTracking(true);
    m_runMenu = [](QMenu& menu, const QPoint& at) { menu.exec(at); };
    m_positionTimer.setInterval(100);
    connect(&m_positionTimer, &QTimer::timeout, this, &CMoviePlayerWnd::OnPositionTimer);
    Layout(width(), height());
}

// Gives the current player and makes one when there is none; null means that the media module
// could not be loaded. The listeners hold a plain pointer to this window, so the player must not
// outlive it, which the destructor sees to.
IMediaPlayback* CMoviePlayerWnd::Media() const
{
    // The media back end (its module, plug-in, codec list and sound device) is
    // loaded with the first movie, not with every window that may show one.
    if (!m_player) {
        IMediaModule* module = LoadMediaModule();
        if (!module)
            return nullptr;
        auto* self = const_cast<CMoviePlayerWnd*>(this);
        m_player = module->CreateFramePlayer();
        // The level is kept in the window and not in the player, so it carries over when the next
        // movie gets a new player.
        m_player->SetVolume(m_fVolume);
        m_player->SetFrameListener([self](const QImage& frame) { self->OnFrame(frame); });
        m_player->SetStatusListener([self](IMediaPlayback::Status status) {
            if (status == IMediaPlayback::Status::EndOfMedia)
                self->OnEndOfMedia();
            // A seek asked for while the movie was still loading is made now.
            if ((status == IMediaPlayback::Status::Loaded || status == IMediaPlayback::Status::Buffered)
                && self->m_pendingSeekMs >= 0) {
                // Taken and cleared before the seek, so that a further status report, Buffered
                // after Loaded for example, does not make the same seek twice.
                const qint64 ms = self->m_pendingSeekMs;
                self->m_pendingSeekMs = -1;
                self->m_player->SetPosition(ms);
            }
        });
    }
    return m_player.get();
}

CMoviePlayerWnd::~CMoviePlayerWnd()
{
    // Dropped first, so that nothing done while the window is being destroyed calls back into its
    // owner.
    m_stateListener = nullptr;
    if (m_player)
        m_player->Stop();
    ReleaseSource();
    m_player.reset();
}

void CMoviePlayerWnd::ReleaseSource()
{
    // The player goes with its movie: it lets go of the file on its own
    // thread, after an open that may still be going on there, and the next
    // movie gets a player of its own. Nothing here waits for the old one.
    m_player.reset();
}

QPushButton* CMoviePlayerWnd::GetButton(int id) const
{
    for (int i = 0; i < 6; ++i)
        if (kButtons[i].id == id)
            return m_buttons[i];
    return nullptr;
}

int CMoviePlayerWnd::DisplaySizeFor(int movieSize)
{
    switch (movieSize) {
    case 0:
        return DS_HALF;
    case 1:
        return DS_NATURAL;
    case 2:
        return DS_DOUBLE;
    case 3:
        return DS_FIT;
    default:
        return DS_FULLSCREEN;
    }
}

// Gives the scale in thousandths, rounded down, or 0 when the natural size is not known. A movie
// of 640 by 480 in an area of 400 by 299 has sx = 625 and sy = 622.9, so natural size gives 622
// and half size gives 500. Full screen measures against the screen and ignores the window.
int CMoviePlayerWnd::FitScale(int displaySize, int cx, int availHeight, QSize natural, QSize screen)
{
    if (natural.isEmpty())
        return 0;
    const double sx = double(cx) / natural.width() * 1000.0;
    const double sy = double(availHeight) / natural.height() * 1000.0;
    double s;
    switch (displaySize) {
    case DS_NATURAL:
        s = std::min({sx, sy, 1000.0});
        break;
    case DS_HALF:
        s = std::min({sx, sy, 500.0});
        break;
    case DS_DOUBLE:
        s = std::min({sx, sy, 2000.0});
        break;
    case DS_FULLSCREEN:
        s = std::min(double(screen.width()) / natural.width() * 1000.0,
            double(screen.height()) / natural.height() * 1000.0);
        break;
    default:
        s = std::min(sx, sy);
        break;
    }
    return std::max(0, int(s));
}

// Returns the window to holding no movie. The emptied path also makes OnFrame drop late frames.
// The play state is not touched here: Close resets and reports it, which is why the open path
// calls Close before this.
bool CMoviePlayerWnd::Reset()
{
    if (m_player)
        m_player->Stop();
    ReleaseSource();
    m_pendingSeekMs = -1;
    m_nStillPositionMs = 0;
    m_positionTimer.stop();
    for (QPushButton* b : m_buttons)
        b->setEnabled(false);
    m_slider->setEnabled(false);
    m_strPath.clear();
    m_strFileName.clear();
    m_bFailed = false;
    m_bMovieBranch = false;
    m_naturalSize = QSize();
    m_movieRect = QRect();
    m_frame = QImage();
    m_dDuration = 0.0;
    update();
    return true;
}

bool CMoviePlayerWnd::ExtractAllowed() const
{
    if (MainFrame().Settings().m_bCalendarView)
        return false;
    int kind = 0;
    int number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    if (kind == NK_REMOVABLE_ALBUM || kind == NK_REMOVABLE_FOLDER) {
        // The album's entry is looked up for a folder of the album too, under the same number,
        // because the read-only mark is taken from there.
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, number);
        if (entry && entry->ReadOnly)
            return false;
    }
    return true;
}

// The waiting form: the probe runs on the calling thread. The -1 says that no descriptor was
// opened ahead, so OpenProbed opens the file itself.
bool CMoviePlayerWnd::Open(
    const QString& path, const QString& extension, bool autoPlay, bool doubleClickPlays)
{
    ++m_nOpenTicket; // a movie still being read in the background is not opened
    m_strOpeningPath.clear();
    MovieProbe probe;
    const bool readable = ProbeMovie(path, probe);
    return OpenProbed(path, extension, autoPlay, doubleClickPlays, probe, readable, -1);
}

void CMoviePlayerWnd::OpenInBackground(
    const QString& path, const QString& extension, bool autoPlay, bool doubleClickPlays)
{
    // The old movie leaves the window at once instead of staying until the new one has been read.
    // This comes before the new ticket is drawn, as Close raises the ticket and clears the opening
    // path.
    if (!m_strPath.isEmpty()) {
        Close();
        Reset();
    }
    const quint64 ticket = ++m_nOpenTicket;
    m_strOpeningPath = path;
    m_bPlayWhenOpened = false;
    // The probe reads the file and decodes its first packets, and the first
    // movie of a session loads the video libraries and the media module with
    // all they pull in: together a good part of a second, which the window
    // would otherwise stand still for. The file the back end reads is opened
    // here as well.
    QThreadPool::globalInstance()->start(
        [self = QPointer<CMoviePlayerWnd>(this), ticket, path, extension, autoPlay, doubleClickPlays] {
            auto probe = std::make_shared<MovieProbe>();
            const bool readable = ProbeMovie(path, *probe);
            (void)LoadMediaModuleAhead();
            const int fd = readable ? OpenRegularFileDescriptor(path) : -1;
            // Queued to the application object and not to the window: a call bound to a window
            // that has gone would be dropped, and the descriptor would stay open. The window is
            // looked at only in this call, not on the pool thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, ticket, path, extension, autoPlay, doubleClickPlays, probe, readable, fd] {
                    // A read started under ticket 5 is worth nothing once another open or a Close
                    // has made it 6. Its descriptor is closed here, as no player will take it, and
                    // openFinished is not sent for it.
                    if (!self || self->m_nOpenTicket != ticket) {
                        if (fd >= 0)
                            ::close(fd);
                        return;
                    }
                    self->m_strOpeningPath.clear();
                    // A Play asked for during the read only sets the flag, and Pause or Stop takes
                    // it back, so the last wish before the movie opens is the one that counts.
                    const bool play = autoPlay || std::exchange(self->m_bPlayWhenOpened, false);
                    const bool opened
                        = self->OpenProbed(path, extension, play, doubleClickPlays, *probe, readable, fd);
                    emit self->openFinished(path, opened);
                },
                Qt::QueuedConnection);
        });
}

// The common end of both ways to open. Failures before the player has its file go through Close
// and Reset and leave an empty window; a missing thumbnail leaves the movie's name standing with
// the controls disabled. The order matters: the branch must be known before any state is set, and
// the duration before any seek, which is clamped to it.
bool CMoviePlayerWnd::OpenProbed(const QString& path, const QString& extension, bool autoPlay,
    bool doubleClickPlays, const MovieProbe& probe, bool readable, int fd)
{
    // The descriptor opened ahead is the movie's file from here on: the player
    // takes it, or it is closed here when the movie does not open.
    const auto closeAhead = qScopeGuard([&fd] {
        // fd is captured by reference, so the guard sees the -1 left behind when the player has
        // taken the descriptor and does not close it a second time.
        if (fd >= 0)
            ::close(fd);
    });
    if (!m_strPath.isEmpty()) {
        Close();
        Reset();
    }
    m_bDoubleClickPlays = doubleClickPlays;
    m_nItemNo = m_itemNoSource ? m_itemNoSource() : -1;

    GetButton(IDC_PLAY)->setEnabled(true);
    GetButton(IDC_VOLUME)->setEnabled(true);
    m_slider->setEnabled(true);
    GetButton(IDC_THUMBNAIL)->setEnabled(true);
    GetButton(IDC_EXTRACT)->setEnabled(ExtractAllowed());

    m_strPath = path;
    m_strFileName = path.mid(path.lastIndexOf(u'/') + 1);
    m_nItemIndex = GetItemIndex();

    m_bMovieBranch = IsMovieExtension(extension);
    if (m_bMovieBranch) {
        if (!MainFrame().IsQuickTimeReady() || !readable) {
            Close();
            Reset();
            return false;
        }
    }
    // Without the media module nothing can be played: the movie fails to open
    // as an unreadable one does.
    IMediaPlayback* media = Media();
    if (!media) {
        Close();
        Reset();
        return false;
    }
    m_naturalSize = probe.naturalSize;
    m_dDuration = probe.durationSeconds;
    // Set directly and not through SetPlayerState, so opening alone does not report a change.
    m_nMovieState = Stopped;
    m_nPlayerState = Stopped;
    // The back end is handed the open file by its descriptor: this Qt's
    // FFmpeg back end cannot open a path with characters beyond ASCII (a
    // Japanese file name), and the descriptor's entry names the very file
    // opened here. The player reads it on its own thread.
    if (fd < 0)
        fd = OpenRegularFileDescriptor(path);
    if (fd >= 0)
        media->SetSourceFile(std::exchange(fd, -1));
    else
        media->SetSource(QUrl::fromLocalFile(path));

    // The slider counts milliseconds: a movie of 12.5 seconds gives a range of 0 to 12500, and a
    // page step moves by 5 seconds.
    m_slider->setRange(0, int(m_dDuration * 1000.0));
    m_slider->setSingleStep(int(m_dLineStep * 1000.0));
    m_slider->setPageStep(5000);
    m_slider->setValue(0);

    if (autoPlay) {
        Play();
    } else if (m_bMovieBranch) {
        // Paused at the start shows the first picture; the stored state stays
        // stopped.
        media->Pause();
    } else {
        if (!CheckStoredThumbnail()) {
            MarkBroken();
            return false;
        }
        // Played for a moment and paused: the first picture stays shown.
        media->Pause();
        SetPlayerState(Paused);
    }
    Layout(width(), height());
    UpdateStateText();
    return true;
}

// Tells whether the movie's entry has a stored thumbnail. The item number comes from the number
// source when one is set, else from the entry in the list. A failed database read and an empty
// thumbnail both count as no; having no entry at all counts as yes.
bool CMoviePlayerWnd::CheckStoredThumbnail()
{
    ThumbData thumb;
    if (m_itemNoSource) {
        thumb.ItemNo = m_nItemNo;
    } else {
        // Only the movie's own entry tells: a file opened for no entry of the
        // list (a copy, another item's) is not judged by another's thumbnail.
        const ItemEntry* entry = m_context ? m_context->Items().GetAt(GetItemIndex()) : nullptr;
        if (!entry)
            return true;
        thumb.ItemNo = entry->Item.ItemNo;
    }
    bool found = false;
    if (!g_DesktopManager.m_db.GetThumbnail(thumb, found))
        return false;
    return found && !thumb.ThumbData.isEmpty();
}

// The movie stays in the window under its name but cannot be worked. m_bFailed also keeps a double
// click from playing it, until Reset clears the mark.
void CMoviePlayerWnd::MarkBroken()
{
    for (int id : {IDC_PLAY, IDC_VOLUME, IDC_EXTRACT, IDC_THUMBNAIL})
        GetButton(id)->setEnabled(false);
    m_slider->setEnabled(false);
    m_bFailed = true;
}

// Ends playing and lets go of the player, but keeps path, name and last frame, which Reset clears.
// Raising the ticket also withdraws a movie still being read in the background.
bool CMoviePlayerWnd::Close()
{
    ++m_nOpenTicket;
    m_strOpeningPath.clear();
    m_bPlayWhenOpened = false;
    m_focusBeforeClose = QApplication::focusWidget();
    m_positionTimer.stop();
    if (m_player)
        m_player->Stop();
    ReleaseSource();
    m_pendingSeekMs = -1;
    m_nStillPositionMs = 0;
    // Compared before both fields are set to stopped. The listener is called at the very end, when
    // the window is already in its closed state, and only if something was playing or paused.
    const bool changed = GetPlayState() != Stopped;
    m_nPlayerState = Stopped;
    m_nMovieState = Stopped;
    // A muted movie's sound comes back with the next one.
    if (m_player)
        m_player->SetMuted(false);
    if (m_volumeMenu)
        m_volumeMenu->close();
    if (m_focusBeforeClose)
        m_focusBeforeClose->setFocus();
    if (changed && m_stateListener)
        m_stateListener(Stopped);
    return true;
}

// Returns true both when the movie starts and when the wish is merely noted for a movie still
// being read. Every other obstacle gives false: a file that has gone, a missing thumbnail, or no
// player.
bool CMoviePlayerWnd::Play()
{
    // A movie still being read plays as soon as it is open.
    if (!m_strOpeningPath.isEmpty()) {
        m_bPlayWhenOpened = true;
        return true;
    }
    if (m_strPath.isEmpty() || !QFileInfo::exists(m_strPath)) {
        ShowMessage(QStringLiteral("選択されたファイルが存在しません。"));
        return false;
    }
    // Asked again at each start, not just on opening, since the entry's thumbnail may have changed
    // in between.
    if (!CheckStoredThumbnail()) {
        MarkBroken();
        return false;
    }
    if (!m_player)
        return false;
    m_player->Play();
    m_positionTimer.start();
    SetPlayerState(Playing);
    GetButton(IDC_PLAY)->setEnabled(false);
    GetButton(IDC_STOP)->setEnabled(true);
    GetButton(IDC_PAUSE)->setEnabled(true);
    // Extracting a picture and setting the thumbnail work on a standing frame, so both are off
    // while the movie runs; EnableAfterStop brings them back.
    GetButton(IDC_EXTRACT)->setEnabled(false);
    GetButton(IDC_THUMBNAIL)->setEnabled(false);
    UpdateStateText();
    return true;
}

void CMoviePlayerWnd::EnableAfterStop()
{
    GetButton(IDC_THUMBNAIL)->setEnabled(true);
    GetButton(IDC_EXTRACT)->setEnabled(ExtractAllowed());
}

// Pauses the player and goes back to 0 instead of stopping it, so the movie stays loaded and Play
// can follow without opening it again.
bool CMoviePlayerWnd::Stop()
{
    m_bPlayWhenOpened = false;
    m_positionTimer.stop();
    if (m_player)
        m_player->Pause();
    SeekSeconds(0.0);
    SetPlayerState(Stopped);
    GetButton(IDC_PLAY)->setEnabled(true);
    GetButton(IDC_STOP)->setEnabled(false);
    GetButton(IDC_PAUSE)->setEnabled(false);
    EnableAfterStop();
    UpdateStateText();
    return true;
}

bool CMoviePlayerWnd::Pause()
{
    m_bPlayWhenOpened = false;
    m_positionTimer.stop();
    // Has to be read before the state changes: once the state is no longer Playing,
    // GetPositionSeconds answers with this stored value and does not ask the player.
    if (GetPlayState() == Playing && m_player)
        m_nStillPositionMs = m_player->Position();
    if ((m_bMovieBranch || m_nPlayerState == Playing) && m_player)
        m_player->Pause();
    SetPlayerState(Paused);
    GetButton(IDC_PLAY)->setEnabled(true);
    GetButton(IDC_STOP)->setEnabled(true);
    GetButton(IDC_PAUSE)->setEnabled(false);
    EnableAfterStop();
    UpdateStateText();
    return true;
}

// Writes the field of the current branch and calls the listener only on a real change, so pausing
// twice reports once.
void CMoviePlayerWnd::SetPlayerState(int state)
{
    const int before = GetPlayState();
    if (m_bMovieBranch)
        m_nMovieState = state;
    else
        m_nPlayerState = state;
    if (before != state && m_stateListener)
        m_stateListener(state);
}

int CMoviePlayerWnd::GetPlayState() const
{
    return m_bMovieBranch ? m_nMovieState : m_nPlayerState;
}

void CMoviePlayerWnd::SetSizeMode(int movieSize)
{
    m_nDisplaySize = DisplaySizeFor(movieSize);
}

// Mode 0 hides everything, 1 shows the slider and the four playing buttons, and 2 shows the slider
// alone. Other modes change nothing. The extract and thumbnail buttons are hidden in all three.
void CMoviePlayerWnd::ShowControls(int mode)
{
    if (mode < 0 || mode > 2)
        return;
    m_slider->setVisible(mode != 0);
    for (int id : {IDC_PLAY, IDC_PAUSE, IDC_STOP, IDC_VOLUME})
        GetButton(id)->setVisible(mode == 1);
    GetButton(IDC_EXTRACT)->setVisible(false);
    GetButton(IDC_THUMBNAIL)->setVisible(false);
}

bool CMoviePlayerWnd::SetPosition(qint64 milliseconds)
{
    SeekSeconds(milliseconds * 0.001);
    m_slider->setValue(int(milliseconds));
    UpdateStateText();
    return true;
}

double CMoviePlayerWnd::GetPositionSeconds() const
{
    // While nothing plays the backend may answer its last known position before a
    // seek settles; the place asked for last is where the movie stands.
    if (GetPlayState() != Playing || !m_player)
        return m_nStillPositionMs * 0.001;
    return m_player->Position() * 0.001;
}

// Clamps the place to the movie: with 12.5 seconds, asking for 20 gives 12500 ms and asking for -3
// gives 0. The result is remembered even without a player, so that GetPositionSeconds can answer.
void CMoviePlayerWnd::SeekSeconds(double seconds)
{
    const qint64 ms = qint64(std::clamp(seconds, 0.0, m_dDuration) * 1000.0);
    m_nStillPositionMs = ms;
    if (!m_player)
        return;
    // While the movie is loading the seek is only noted; the status listener makes it once loading
    // is done. A later request replaces an earlier one.
    if (m_player->MediaStatus() == IMediaPlayback::Status::Loading) {
        m_pendingSeekMs = ms;
        return;
    }
    // A noted seek is dropped, or it would later override this newer one.
    m_pendingSeekMs = -1;
    m_player->SetPosition(ms);
}

void CMoviePlayerWnd::OnFrame(const QImage& frame)
{
    if (m_strPath.isEmpty())
        return;
    m_frame = frame;
    // When the probe gave no size, the first frame supplies it, and the layout has to be worked
    // out again because the picture's rectangle was empty until then.
    if (m_naturalSize.isEmpty() && !m_frame.isNull()) {
        m_naturalSize = m_frame.size();
        Layout(width(), height());
    }
    update(m_movieRect);
}

void CMoviePlayerWnd::OnEndOfMedia()
{
    // An end reported after the user has paused or stopped must not change the state again.
    if (GetPlayState() != Playing)
        return;
    Stop();
    m_slider->setValue(0);
}

void CMoviePlayerWnd::OnPositionTimer()
{
    if (GetPlayState() != Playing || !m_player)
        return;
    const qint64 ms = m_player->Position();
    m_slider->setValue(int(m_bMovieBranch ? ms : ms + 1));
}

// Qt sends this signal with the slider position already moved but the value not yet set, so the
// new place is read from sliderPosition().
void CMoviePlayerWnd::OnSliderAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub: {
        const double step = action == QAbstractSlider::SliderSingleStepAdd ? m_dLineStep : -m_dLineStep;
        // Counted from the movie's own position and not from the slider, which follows only at the
        // timer's pace. At 4.0 seconds a step of 0.5 leads to 4.5.
        SeekSeconds(GetPositionSeconds() + step);
        break;
    }
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderPageStepSub:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        // Outside a drag m_nDragStart is -1 after a release, which no position equals as the range
        // starts at 0, so these actions then do seek.
        if (m_slider->sliderPosition() != m_nDragStart) {
            SeekSeconds(std::min(m_slider->sliderPosition() * 0.001, m_dDuration));
            UpdateStateText();
        }
        break;
    default:
        break;
    }
}

void CMoviePlayerWnd::OnSliderPressed()
{
    m_nDragStart = m_slider->sliderPosition();
}

void CMoviePlayerWnd::OnSliderMoved(int value)
{
    if (value != m_nDragStart) {
        SeekSeconds(std::min(value * 0.001, m_dDuration));
        UpdateStateText();
    }
}

void CMoviePlayerWnd::OnSliderReleased()
{
    // A press and release on the same spot is no drag and leaves the movie where it is.
    if (m_slider->sliderPosition() != m_nDragStart) {
        SeekSeconds(std::min(m_slider->sliderPosition() * 0.001, m_dDuration));
        UpdateStateText();
    }
    m_nDragStart = -1;
}

void CMoviePlayerWnd::ShowVolume()
{
    // The level of this player's sound, in a small pop-up below the button.
    if (!LoadMediaModule())
        return;
    // Built once and used again, so its slider goes on showing the level last chosen. The window's
    // volume is 0 to 1, the slider's 0 to 100.
    if (!m_volumeMenu) {
        m_volumeMenu = new QMenu(this);
        auto* slider = new QSlider(Qt::Vertical);
        slider->setRange(0, 100);
        // Rounded, because a level such as 0.29 held as a float comes out just under 29 and would
        // be cut to 28.
        slider->setValue(int(std::lround(m_fVolume * 100.0)));
        slider->setFixedHeight(120);
        connect(slider, &QSlider::valueChanged, this, [this](int v) {
            m_fVolume = v / 100.0f;
            if (m_player)
                m_player->SetVolume(m_fVolume);
        });
        auto* action = new QWidgetAction(m_volumeMenu);
        action->setDefaultWidget(slider);
        m_volumeMenu->addAction(action);
    }
    QPushButton* b = GetButton(IDC_VOLUME);
    m_volumeMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
}

void CMoviePlayerWnd::UpdateStateText()
{
    switch (GetPlayState()) {
    case Stopped:
        m_strStateText = QStringLiteral("【停止中】");
        break;
    case Paused:
        m_strStateText = QStringLiteral("【一時停止中】");
        break;
    case Playing:
        m_strStateText = QStringLiteral("【再生中】");
        break;
    default:
        m_strStateText.clear();
        break;
    }
    // Only the strip at the top shows this text, so the picture need not be painted again.
    update(0, 0, width(), kStripHeight);
}

bool CMoviePlayerWnd::InCorrectionMode()
{
    return MainFrame().Settings().m_bMovieCorrecting != 0;
}

// Places the picture between the strip and the controls. A window of 400 by 386 has its controls
// at 321 and a picture area from 21 to 320, which is 299 high. A movie of 640 by 480 at scale 622
// becomes 398 by 298 and is centred at (1, 21).
void CMoviePlayerWnd::Layout(int cx, int cy)
{
    // In the correction mode the picture takes the whole window and the
    // controls lie below it, out of sight.
    const bool correcting = InCorrectionMode();
    const int bottom = correcting ? cy : cy - kControlsHeight;
    const int top = correcting ? 0 : kStripHeight + 1;
    const int areaBottom = correcting ? bottom : bottom - 1;
    const QSize screen = this->screen() ? this->screen()->size() : QSize(cx, cy);
    const int s = FitScale(m_nDisplaySize, cx, areaBottom - top, m_naturalSize, screen);
    if (s > 0) {
        const int w = m_naturalSize.width() * s / 1000;
        const int h = m_naturalSize.height() * s / 1000;
        m_movieRect = QRect((cx - w) / 2, top + (areaBottom - top - h) / 2, w, h);
    } else {
        // With no size known the rectangle is empty, and paintEvent then draws no frame.
        m_movieRect = QRect();
    }
    m_slider->setGeometry(0, bottom, cx, 18);
    for (int i = 0; i < 6; ++i)
        m_buttons[i]->setGeometry(kButtons[i].x, bottom + 18, 69, 42);
    update();
}

void CMoviePlayerWnd::resizeEvent(QResizeEvent*)
{
    Layout(width(), height());
}

void CMoviePlayerWnd::paintEvent(QPaintEvent*)
{
    // The window is marked as painting itself completely, so Qt does not clear it first; the fills
    // below must cover every pixel or old contents would show through.
    QPainter p(this);
    const bool correcting = InCorrectionMode();
    const int bottom = height() - kControlsHeight;
    if (correcting) {
        p.fillRect(rect(), Qt::black);
    } else {
        p.fillRect(rect(), kBackground);
        // The height is held at 0 or more for a window too low to have a picture area.
        p.fillRect(QRect(0, kStripHeight, width(), std::max(0, bottom - kStripHeight)), Qt::black);
    }
    if (!m_frame.isNull() && !m_movieRect.isEmpty()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(m_movieRect, m_frame);
    }
    if (correcting)
        return;
    QFont name(QStringLiteral("IPAPGothic"));
    name.setPixelSize(16);
    p.setFont(name);
    p.setPen(Qt::black);
    p.drawText(QRect(5, 1, width() - 5, kStripHeight - 1), Qt::AlignLeft | Qt::AlignTop, m_strFileName);
    QFont state(QStringLiteral("IPAPGothic"));
    state.setPixelSize(14);
    p.setFont(state);
    p.drawText(QRect(0, 0, width(), kStripHeight), Qt::AlignRight | Qt::AlignVCenter, m_strStateText);
}

// Takes over the event: Qt deletes a posted one after delivery, and without a parent it is deleted
// here. The event must therefore come from new.
void CMoviePlayerWnd::PostToParent(QEvent* event)
{
    if (QWidget* parent = parentWidget())
        QCoreApplication::postEvent(parent, event);
    else
        delete event;
}

// The parent learns which button was pressed but not where: the position sent is always (0, 0).
void CMoviePlayerWnd::mousePressEvent(QMouseEvent* event)
{
    const QPointF origin(0, 0);
    if (event->button() == Qt::LeftButton)
        PostToParent(new QMouseEvent(
            QEvent::MouseButtonPress, origin, origin, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    else if (event->button() == Qt::MiddleButton)
        PostToParent(new QMouseEvent(
            QEvent::MouseButtonPress, origin, origin, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier));
    event->accept();
}

void CMoviePlayerWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointF origin(0, 0);
    if (event->button() == Qt::LeftButton) {
        PostToParent(new QMouseEvent(
            QEvent::MouseButtonPress, origin, origin, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        // The area between strip and controls: in a window 386 high it covers rows 20 to 320. A
        // double click elsewhere is still passed on to the parent but does not play.
        const QRect pictureArea = rect().adjusted(0, kStripHeight, 0, -kControlsHeight);
        if (!m_bFailed && m_bDoubleClickPlays && pictureArea.contains(event->position().toPoint()))
            Play();
    } else if (event->button() == Qt::RightButton) {
        PostToParent(new QMouseEvent(
            QEvent::MouseButtonPress, origin, origin, Qt::RightButton, Qt::RightButton, Qt::NoModifier));
    } else if (event->button() == Qt::MiddleButton) {
        PostToParent(new QMouseEvent(
            QEvent::MouseButtonPress, origin, origin, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier));
    }
    event->accept();
}

void CMoviePlayerWnd::keyPressEvent(QKeyEvent* event)
{
    // A new event is made because the one received belongs to Qt and is gone when it is delivered.
    // It carries the key and the modifiers, not the typed text.
    PostToParent(new QKeyEvent(QEvent::KeyPress, event->key(), event->modifiers()));
    event->accept();
}
