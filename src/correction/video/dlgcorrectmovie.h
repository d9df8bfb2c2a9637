#pragma once
// "修整" for a video: the user picks one operation (a turn or one of nine
// effects), watches the video's first seconds with the operation applied
// beside the unchanged video, and then overwrites the video, saves the result
// as a new item, skips the video or ends the correction run.
//
// While the dialog exists the main frame says a video is being corrected, so
// that the "before" player shows only the picture. The preview sample lives in
// the per-user work folder and goes whenever the dialog is left.
#include "browser/operations/itemchanges.h"
#include "correction/video/moviesampleplayer.h"
#include "platform/ui/dialogbase.h"

#include <QTimer>
#include <memory>
#include <vector>

class IMoviePlayer;
class QButtonGroup;
class QFrame;

class CBrowserContext;

class CDlgCorrectMovie : public CDialogBase
{
    Q_OBJECT
public:
    enum {
        IDD = 275,
        IDC_SAVE_AS = 1313,
        IDC_SKIP = 1222,
        IDC_AFTER = 1201,
        IDC_BEFORE = 1202,
        IDC_PREVIEW = 1203,
        IDC_ROTATE_LEFT = 1204,
        IDC_ROTATE_180 = 1205,
        IDC_ROTATE_RIGHT = 1206,
        IDC_AUTO = 1207,
        IDC_NEGATIVE = 1208,
        IDC_SEPIA = 1209,
        IDC_GREY = 1210,
        IDC_BRIGHTER = 1213,
        IDC_DARKER = 1214,
        IDC_COARSE = 1215,
        IDC_BLUR = 1216,
        IDC_STROBE = 1220,
    };
    // DoModal's results: saved or skipped (go on); the end of the run (also a
    // drive too full); the video could not be opened or saved (go on).
    enum { RESULT_NEXT = 1, RESULT_END = 2, RESULT_FAILED = 3 };

    // The operation of a button: its text, turn code and effect code.
    struct Operation {
        int id;
        const char16_t* text;
        int rotation;
        int effect;
    };
    static const std::vector<Operation>& Operations();

    // The sample's name in the work folder.
    static constexpr const char* kSampleName = "TVCSample1.avi";

    // makeAfter: the "after" player; the default plays through Qt Multimedia.
    explicit CDlgCorrectMovie(QWidget* owner = nullptr, MovieSampleMaker makeAfter = {});
    ~CDlgCorrectMovie() override;

    bool OnInitDialog() override;
    void OnOK() override; // "上書き保存"
    void OnCancel() override; // "ｷｬﾝｾﾙ"
    void done(int result) override;

    // In: the item of this opening.
    qint32 m_nItemNo = 0;
    // In: the browser's context, handed in by whoever opens the dialog: the
    // items a save as adds are shown there at once, and the player names its
    // item there. None: no browser follows.
    CBrowserContext* m_context = nullptr;
    // Out: the item saved (the new one after a save-as), and what the save
    // and the save-as dialog changed in the album's rows.
    std::vector<quint32> m_auWorkItemsB;
    ItemChanges m_changes;

    int Rotation() const { return m_nRotation; }
    int Effect() const { return m_nEffect; }
    bool SampleReady() const { return m_bSampleReady; }
    QString SamplePath() const { return m_strSamplePath; }
    IMoviePlayer* BeforePlayer() const { return m_before.get(); }
    IMovieSample* AfterPlayer() const { return m_after.get(); }
    bool PlaybackTimerActive() const { return m_playbackTimer.isActive(); }

private:
    void OnOperation(int id);
    void OnPreview();
    void OnSaveAs();
    void OnSkip();
    // Opens the video in the "before" player, stopped on its first picture.
    void ShowBeforeVideo();
    // Plays the sample beside the video, building it first when it is not
    // ready.
    void BuildPreview();
    void StartPlayback();
    void OnPlaybackTimer();
    void DeleteWorkFiles();
    void Save(const struct SaveAsRequest& request);
    bool ResolveVideo(QString* path, QString* ext) const;
    void Release();

    QFrame* m_beforeFrame;
    QFrame* m_afterFrame;
    QButtonGroup* m_operations;
    std::unique_ptr<IMoviePlayer> m_before;
    std::unique_ptr<IMovieSample> m_after;
    MovieSampleMaker m_makeAfter;
    QTimer m_playbackTimer; // id 0: ends the playback after its seconds
    QTimer m_startTimer; // id 1: the first preview, once the dialog shows
    int m_nRotation = 0;
    int m_nEffect = 1;
    QString m_strExt;
    QString m_strSamplePath;
    bool m_bSampleReady = false;
    bool m_bOpen = false;
};
