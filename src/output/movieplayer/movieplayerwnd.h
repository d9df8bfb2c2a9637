#pragma once
// The child window that plays one video or sound file at a time: a status strip
// with the file name and the play state on top, the picture, and below it a
// position slider with the play, pause, stop, volume, extract and thumbnail
// buttons. Files with the extensions "mov", "3gp", "3g2" and "mp4" take the
// movie branch (stopped state kept by the window, first picture shown without
// playing); every other file the player branch (its state is the player's own,
// and a file opened without playing shows its first picture paused).
//
// The player's item is the host's entry of the shown list, taken only while that
// entry's file is the movie open: the stored-thumbnail test, the extract and
// thumbnail buttons and the right-click item menu act on it (the member parts
// in movieplayerwnd_commands.cpp and movieplayerwnd_export.cpp).
#include "store/services/movieplayer.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class IMediaPlayback;
struct MovieProbe;
class IProgress;
class QMenu;
class QPushButton;
class QSlider;

class CMoviePlayerWnd : public QWidget, public IMoviePlayer
{
    Q_OBJECT
public:
    // Control ids of the slider and the buttons.
    enum ControlId : int {
        IDC_PLAY = 1,
        IDC_STOP = 2,
        IDC_PAUSE = 3,
        IDC_EXTRACT = 5,
        IDC_THUMBNAIL = 10,
        IDC_VOLUME = 11,
        IDC_SLIDER = 20,
    };
    // Display size codes.
    enum DisplaySize : int { DS_NATURAL = 0, DS_HALF = 1, DS_DOUBLE = 2, DS_FULLSCREEN = 3, DS_FIT = 4 };

    explicit CMoviePlayerWnd(QWidget* parent = nullptr);
    ~CMoviePlayerWnd() override;

    QWidget* Widget() override { return this; }
    bool Reset() override;
    bool Open(const QString& path, const QString& extension, bool autoPlay, bool doubleClickPlays) override;
    void OpenInBackground(
        const QString& path, const QString& extension, bool autoPlay, bool doubleClickPlays) override;
    // The movie OpenInBackground is reading, until it opens or is dropped.
    QString GetOpeningPath() const { return m_strOpeningPath; }
    bool Close() override;
    bool Play() override;
    bool Stop() override;
    bool Pause() override;
    int GetPlayState() const override;
    void SetSizeMode(int movieSize) override;
    void ShowControls(int mode) override;
    bool SetPosition(qint64 milliseconds) override;
    double GetPositionSeconds() const override;
    void SetContext(CBrowserContext* context) override { m_context = context; }
    void SetItemIndexSource(std::function<int()> source) override { m_itemIndexSource = std::move(source); }
    void SetStateListener(std::function<void(int)> listener) override
    {
        m_stateListener = std::move(listener);
    }

    // For a host that shows an item outside the browser's list: the item whose
    // stored thumbnail tells whether the movie can be played, asked at each Open.
    void SetItemNoSource(std::function<qint32()> source) { m_itemNoSource = std::move(source); }
    void SetItemMenuSource(std::function<std::unique_ptr<QMenu>(int index)> source) override
    {
        m_itemMenuSource = std::move(source);
    }
    // How the item menu is shown (at a point of the screen); tests look at it
    // instead of running it.
    void SetMenuRunner(std::function<void(QMenu&, const QPoint&)> runner) { m_runMenu = std::move(runner); }
    // Where the mouse stood when the viewer hid the full-screen bar: a movement
    // elsewhere shows the bar again.
    void SetBarHiddenPointSource(std::function<QPoint()> source) { m_barHiddenAt = std::move(source); }

    // The index in the shown list of the movie's item: the host's entry, -1 when
    // there is none or its file is not the movie open.
    int GetItemIndex() const;
    // The frame on screen as a new picture item beside the movie (button 5);
    // true when the picture was made.
    bool ExtractPicture();
    // The frame on screen as the item's stored thumbnail (button 10).
    bool SetFrameAsThumbnail();
    // Writes the open movie of the movie branch from start to end (whole
    // seconds; a negative start is the beginning, a negative end the end, a
    // start past the end the beginning) to an AVI file with Motion JPEG
    // pictures and the sound. The export members below show the progress on
    // the first half of their dialog and take its cancel. false
    // without a movie, on a failure or a cancel; no file is left then.
    bool ExportQtMovieToAvi(const QString& target, qint32 start, qint32 end);
    // The export's progress: message 1 with the fraction done (16.16 fixed
    // point); 0 to go on, -128 when the user cancelled.
    static int QtExportProgress(int message, int operation, qint32 fraction);
    // The export's progress dialog (may be null), the last percentage shown and
    // whether the user cancelled; the export's callers set them before it and
    // clear them after it.
    inline static IProgress* m_pQtExportProgress = nullptr;
    inline static int m_nQtExportPercent = 0;
    inline static bool m_bQtExportCancelled = false;
    // Mutes the movie's sound, or gives it back (a movie branch's movie only).
    void NegateQtMovieValue();
    bool IsMuted() const;

    bool IsQuickTime() const { return m_bMovieBranch; }
    bool IsFailed() const { return m_bFailed; }
    int GetDisplaySize() const { return m_nDisplaySize; }
    double GetDuration() const { return m_dDuration; }
    QString GetPath() const { return m_strPath; }
    QString GetFileName() const { return m_strFileName; }
    QString GetStateText() const { return m_strStateText; }
    // Where the picture is painted, in window coordinates (empty: none).
    QRect GetMovieRect() const { return m_movieRect; }
    // The picture shown last, at its natural size.
    QImage GetCurrentFrame() const { return m_frame; }
    QSlider* GetSlider() const { return m_slider; }
    QPushButton* GetButton(int id) const;

    // The scale in thousandths of the picture of natural size w x h for a display
    // size code inside a window cx wide whose picture area is availHeight high.
    static int FitScale(int displaySize, int cx, int availHeight, QSize natural, QSize screen);
    // The display size code of a movie-size preference value.
    static int DisplaySizeFor(int movieSize);
    // While the main frame says a video is being corrected, the player shows
    // only the picture on black: no status texts, and its slider and buttons
    // laid out below the window's client area.
    static bool InCorrectionMode();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

signals:
    // An OpenInBackground came to its end: whether the movie opened.
    void openFinished(const QString& path, bool opened);

private:
    // Open with the movie already probed, and its file opened ahead as the
    // descriptor fd (-1: opened here), which the call owns.
    bool OpenProbed(const QString& path, const QString& extension, bool autoPlay, bool doubleClickPlays,
        const MovieProbe& probe, bool readable, int fd);
    void Layout(int cx, int cy);
    void UpdateStateText();
    // The stored thumbnail of the item shown; without one the movie counts as
    // broken and every control goes off.
    bool CheckStoredThumbnail();
    void MarkBroken();
    void EnableAfterStop();
    bool ExtractAllowed() const;
    void SetPlayerState(int state);
    void OnFrame(const QImage& frame);
    void OnEndOfMedia();
    void OnPositionTimer();
    void OnSliderAction(int action);
    void OnSliderPressed();
    void OnSliderMoved(int value);
    void OnSliderReleased();
    void SeekSeconds(double seconds);
    void ShowVolume();
    void PostToParent(QEvent* event);
    // Lets go of the movie: its player goes with it.
    void ReleaseSource();
    // Opens the item menu at the point (window coordinates).
    void OnRButtonUp(const QPoint& point);

    // The media module's player of the movie open, made when a movie opens;
    // null when the module cannot be loaded, and then no movie opens.
    IMediaPlayback* Media() const;
    mutable std::unique_ptr<IMediaPlayback> m_player;
    QSlider* m_slider = nullptr;
    QPushButton* m_buttons[6] = {};
    QPointer<QMenu> m_volumeMenu;

    QString m_strPath;
    double m_dDuration = 0.0;
    // One arrow step of the slider: a second moves far enough to see and little
    // enough to find a scene.
    double m_dLineStep = 1.0;
    int m_nDisplaySize = DS_NATURAL;
    QString m_strStateText;
    QString m_strFileName;
    int m_nDragStart = -1;
    QPointer<QWidget> m_focusBeforeClose;
    bool m_bFailed = false;
    bool m_bDoubleClickPlays = false;
    int m_nItemIndex = -1;

    bool m_bMovieBranch = false;
    int m_nMovieState = Stopped; // the movie branch's stored state
    int m_nPlayerState = Stopped; // the player branch's state
    QSize m_naturalSize;
    QRect m_movieRect;
    QImage m_frame;
    qint64 m_pendingSeekMs = -1;
    qint64 m_nStillPositionMs = 0; // where a movie that does not play stands
    QTimer m_positionTimer;
    CBrowserContext* m_context = nullptr;
    std::function<int()> m_itemIndexSource;
    std::function<qint32()> m_itemNoSource;
    qint32 m_nItemNo = -1;
    std::function<void(int)> m_stateListener;
    std::function<std::unique_ptr<QMenu>(int index)> m_itemMenuSource;
    std::function<void(QMenu&, const QPoint&)> m_runMenu;
    std::function<QPoint()> m_barHiddenAt;
    // Which OpenInBackground may still open its movie: every open and close
    // takes the next number, and a reading that comes back with another is
    // dropped.
    quint64 m_nOpenTicket = 0;
    QString m_strOpeningPath;
    // Play was asked for while the movie was being read.
    bool m_bPlayWhenOpened = false;
    // The level of the sound, kept from one movie's player to the next.
    float m_fVolume = 1.0f;
};
