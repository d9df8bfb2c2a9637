#pragma once
// The window that fills the main view in viewer mode: the image canvas or, for a
// video, the movie player; the information pane beside it; the thumbnail strip
// at the right. It opens one item at a time (a picture, an encrypted picture
// through a private decrypted copy, or a video), lays out its panes with a
// splitter, runs the slideshow through the strip, and keeps the "Viewer" profile
// values.
#include "platform/imaging/leadex.h"
#include "store/records/records.h"
#include "store/services/viewer.h"
#include "viewer/canvas/imagecanvas.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class CDlgDrawSetting;
class IItemBrowser;
class CMoviePlayerWnd;
class CViewerInfoWnd;
class CViewerThumbWnd;
class QTemporaryDir;

class CViewerWnd : public QWidget, public IViewerWindow, public ICanvasHost
{
    Q_OBJECT
public:
    // The browser whose items the viewer shows and changes, handed in by
    // whoever makes the viewer.
    explicit CViewerWnd(IItemBrowser& browser, QWidget* parent = nullptr);
    ~CViewerWnd() override;

    // ---- IViewerWindow
    QWidget* Widget() override { return this; }
    void SetViewerMode(int mode) override { m_nViewerMode = mode; }
    bool LoadSettings() override;
    bool OpenItem(
        const ItemEntry& entry, const QString& folder, const QString& password, int itemType) override;
    void SaveEdits() override;
    void ExportIcon() override;
    void LeaveViewerMode() override;
    void SetPaneModeImage() override;
    void SetPaneModeImageText() override;
    int GetPaneMode() const override { return m_nPaneMode; }
    void LoadStripItems(bool searchResult, qint32 folderNo, qint32 currentItemNo) override;
    void StartSlideshow() override;
    void PlaySlideshow() override;
    void PlaySlideshowReverse() override;
    void FastForwardSlideshow() override;
    void RewindSlideshow() override;
    void SlideshowNext() override;
    void SlideshowPrevious() override;
    void PauseSlideshow() override;
    void StopSlideshow() override;
    int GetSlideshowState() const override { return m_nSlideState; }
    bool InfoHasEditFocus() const override;
    void OnInfoEditCommand(int command) override;
    ViewerCommandState OnUpdateInfoEditCommand(int command) const override;
    void OnCanvasEditCommand(int command) override;
    ViewerCommandState OnUpdateCanvasEditCommand(int command) const override;
    void SetToolMode(int command) override;
    ViewerCommandState OnUpdateToolCommand(int command) const override;
    int CanvasToolMode() const override;
    int CanvasPrevToolMode() const override;
    int CanvasUndoState() const override;
    void SetMovieSizeMode(int mode) override;
    std::unique_ptr<IDrawSettingBar> CreateDrawSettingBar(QWidget* owner) override;

    // ---- ICanvasHost
    int ViewerMode() const override { return m_nViewerMode; }
    int SlideshowState() const override { return m_nSlideState; }
    bool TakeFirstStep() override;
    qint32 OpenedItemNo() const override { return m_nOpenedItemNo; }
    void RequestEffects() override;
    void StepItem(int delta) override;
    const CDlgDrawSetting* DrawSettings() const override;

    void DestroySampleImage();
    // The strip's and the slideshow's requests, run as queued calls: open another
    // item (number, type), re-read the current record after a rename, and one
    // step (false) or the start (true) of the slideshow.
    void OpenItemByNumber(qint32 itemNo, int itemType);
    void ReReadItem(qint32 itemNo);
    void SlideshowMessage(bool start);

    CImageCanvas* Canvas() const { return m_canvas; }
    CMoviePlayerWnd* Player() const { return m_player; }
    CViewerInfoWnd* Info() const { return m_info; }
    CViewerThumbWnd* Strip() const { return m_strip; }
    const ItemData& CurrentItem() const { return m_item; }
    bool IsMovie() const { return m_bMovie; }
    bool IsShowingStrip() const { return m_bShowStrip; }
    int GetSeparatorPos() const { return m_nSeparatorPos; }
    int GetStripWidth() const { return m_nStripWidth; }
    // Where the decrypted copy of the open encrypted picture lies (empty: none).
    QString DecryptedPath() const { return m_strDecryptPath; }
    QString DecryptFolder() const;
    bool HasPassword() const { return !m_strPassword.isEmpty(); }
    short FileFormat() const { return m_nFormat; }
    short FileBits() const { return m_nBits; }
    QTimer& StepTimer() { return m_timer1; }
    QTimer& MovieTimer() { return m_timer2; }
    // Timer 10 of the slideshow: the full-screen bar goes when the mouse rests.
    QTimer& BarTimer() { return m_timer10; }
    void OnBarTimer();
    int SplitterX() const;

    // The folder of the last icon exported, kept while the program runs; the
    // icon file dialog opens there next time.
    static QString s_strIconExportDir;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Layout();
    bool HitSplitter(QPoint p) const;
    void SetMenuEntriesEnabled(bool on);
    void DropDecryptedCopy();
    void WipePassword();
    void FillInfo(bool exifToo);
    void StartPlayTimers(int state, bool withMovieTimer);
    void OnStepTimer();
    void OnMovieTimer();
    void StepAnnounced(qint32 itemNo, bool isVideo);

    CImageCanvas* m_canvas;
    CMoviePlayerWnd* m_player;
    CViewerInfoWnd* m_info;
    CViewerThumbWnd* m_strip;
    QWidget* m_trackLine;

    int m_nPaneMode = 2;
    bool m_bShowStrip = false;
    int m_nSlideState = 0;
    bool m_bFirstStep = false;
    bool m_bMovie = false;
    ItemData m_item;
    ItemData m_stack;
    QString m_strPassword;
    QString m_strFolder;
    short m_nFormat = 0;
    short m_nBits = 0;
    int m_nSeparatorPos = 500;
    bool m_bDragging = false;
    int m_nStripWidth = 0;
    int m_nUsableWidth = 0;
    std::unique_ptr<CLeadEx> m_sample;
    IItemBrowser& m_browser;
    qint32 m_nOpenedItemNo = 0;
    int m_nViewerMode = 0;
    bool m_bEffectsQueued = false;

    std::unique_ptr<QTemporaryDir> m_decryptDir;
    QString m_strDecryptPath;
    QTimer m_timer1;
    QTimer m_timer2;
    QTimer m_timer10;
    QPointer<CDlgDrawSetting> m_drawBar;
};

// Makes the viewer windows that the main view asks for.
class ViewerFactory final : public IViewerFactory
{
public:
    std::unique_ptr<IViewerWindow> Create(QWidget* parent, IItemBrowser& browser) override;
};
