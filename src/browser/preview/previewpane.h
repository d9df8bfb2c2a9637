#pragma once
// The pane under the thumbnails that shows the item the user last chose: a
// picture, zoomable and scrollable, with its stored annotations drawn in. It is
// also where the program asks for the current item: the pane remembers the item
// by its number, so the index follows reloads and reordering of the item array.
//
// Two ways to show a picture: plain, where the display control scales the
// picture as it paints it, and smooth, where the pane keeps the full picture and
// shows a copy cut and scaled to the display size; each change makes that copy
// quickly at once and again with resampling a second after the last change.
#include "platform/imaging/leadex.h"

#include <QCursor>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class CBrowserContext;
class IMoviePlayer;
class IPreviewHost;
class QMenu;
class QScrollBar;

class CPreviewPane : public QWidget
{
    Q_OBJECT
public:
    explicit CPreviewPane(IPreviewHost& host, QWidget* parent = nullptr);
    ~CPreviewPane() override;
    // The browser's context, handed in by the pane's maker: the movie player
    // names its items and hands its pictures to it.
    void SetContext(CBrowserContext& context);

    // Shows the item of that index of g_ItemArray; -1 takes the data pane's first
    // selected item. With reload the same file is read again.
    void SelectItem(bool reload, int index);
    // The index of the item shown, looked up by its number; -1 when none.
    int GetCurrentItemIndex() const;
    // Shows the file as an item of that type; the same path again does nothing.
    void ShowFile(const QString& path, int itemType, const QString& ext);
    // Lets go of the file shown (before it is encrypted or decrypted).
    void ReleaseFile();
    // From HoldPictures to ReleasePictures the pane follows its items (the
    // current item, the status bar) but reads no file: the last one asked for
    // is read at the release. The start-up holds it so that the first paint of
    // the thumbnails waits for no picture of the preview.
    void HoldPictures();
    void ReleasePictures();
    // Lets go of the picture shown while the pane is out of sight; the same item
    // is read again when it is next asked for. A movie stays as it is.
    void ReleasePicture();
    // Draws the current item's stored annotations into the control's picture.
    void DrawAnnotationsInto(CLead& control);
    // The frame's image tools: 32936 drag, 32937 zoom, 32938 fit whole, 32939 fit
    // width, 32940 fit height.
    void OnImageToolCommand(int id);
    // The context menu of the shown item, its entries enabled by the folder node
    // and the album's registration; null when no item is shown.
    std::unique_ptr<QMenu> BuildContextMenu();
    // The same menu for the entry at an index; without editable its edit
    // command (32997) stays greyed, as in the movie players' menus.
    std::unique_ptr<QMenu> BuildItemMenu(int index, bool editable);
    // Empties the pane and forgets the current item.
    void ClearPane();
    // Stops the resampling passes (a tree selection is coming).
    void KillRenderTimers();

    void FitToWindow();
    void FitWidth();
    void FitHeight();
    // One zoom step in or out, keeping the picture point under the last pointer
    // position where it is.
    void ZoomStep(bool in);

    int ZoomPercent() const { return m_nZoomPercent; }
    double ZoomScale() const { return m_dZoomScale; }
    int ToolMode() const { return m_nToolMode; }
    int MouseMode() const { return m_nMouseMode; }
    bool HasImage() const { return m_Image.PictureHandle() != 0; }
    const QString& ShownPath() const { return m_strShownPath; }
    int ShownType() const { return m_nShownType; }
    qint32 CurrentItemNo() const { return m_nCurrentItemNo; }
    // The player of videos and sounds, and whether it is playing.
    // The player is made at the first call.
    IMoviePlayer& Movie() const;
    // Hides and closes the player, if one was made.
    void CloseMovie();
    bool IsMoviePlaying() const;
    bool IsSmooth() const;
    // The display control (what the user sees) and the full picture of smooth mode.
    const CLeadEx& DisplayImage() const { return m_Image; }
    QSize FullSize() const { return m_full.size(); }
    QScrollBar* HorizontalBar() const { return m_hbar; }
    QScrollBar* VerticalBar() const { return m_vbar; }
    bool ResamplePending() const { return m_timer12.isActive() || m_timer13.isActive(); }
    // The last pointer position in the display control, as a zoom step uses it.
    void SetPointer(int x, int y)
    {
        m_nLastX = x;
        m_nLastY = y;
    }

    // The quick and the resampled render of smooth mode, and the plain render;
    // public for the benchmark.
    void RenderSmooth(int percent, double scale, int px, int py, bool resample);
    void RenderPlain(int percent, double scale, int px, int py, bool anchor);
    // Pixels from which smooth mode keeps a picture as loaded instead of as
    // 32-bit pixels (128 MiB at 32 bits).
    static constexpr qint64 kHugePicture = qint64(1) << 25;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Entries of the item list changed in place (their rows, or with the
    // thumbnail role or no roles their pictures too).
    void OnEntriesChanged(int first, int last, const QList<int>& roles);
    void FitSide(bool width);
    void OnControlMouseDown(short button, float x, float y);
    void OnControlMouseMove(short buttons, float x, float y);
    void OnControlMouseUp(short button, float x, float y);
    void OnControlDblClick();
    void OnZoomRepeat();
    void OnResampleTimer();
    void OnBarMoved();
    void PanTo(int x, int y);
    void SetBarsVisible(bool horizontal, bool vertical);
    void RenderAfterFit(const struct PreviewFit& fit);
    void UpdateCursor();
    void ShowZoomStatus();
    QSize PictureSize() const;

    IPreviewHost& m_host;
    int m_nMouseMode = 1;
    int m_nToolMode = 1;
    QString m_strShownPath;
    int m_nShownType = 0;
    CLeadEx m_Image;
    // The full picture in smooth mode (the control then holds only the copy
    // shown): 32-bit pixels, or as loaded when it has more than kHugePicture
    // pixels; null in plain mode.
    QImage m_full;
    mutable std::unique_ptr<IMoviePlayer> m_Movie;
    int m_nButton = 0;
    int m_nZoomPercent = 0;
    double m_dZoomScale = 0.0;
    int m_nLastX = 0, m_nLastY = 0;
    bool m_bPanning = false;
    QPoint m_panStart;
    QPoint m_panStartBars;
    QRectF m_panStartRect;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    QCursor m_zoomCursor;
    QCursor m_dragCursor;
    bool m_bRepeatHeld = false;
    int m_nRepeatTicks = 0;
    bool m_bFitUnlimited = false;
    qint32 m_nCurrentItemNo = 0;
    CBrowserContext* m_context = nullptr;
    bool m_bBarGuard = false;
    bool m_bSettingBars = false;
    QTimer m_timer11;
    QTimer m_timer12;
    QTimer m_timer13;
    bool m_bHeld = false;
    // The file asked for while held.
    struct HeldFile {
        QString path;
        int itemType = 0;
        QString ext;
    };
    std::optional<HeldFile> m_held;
    // The picture read on a worker at the release, and which read is still
    // awaited: another file asked for meanwhile makes its answer stale.
    void ShowFile(const QString& path, int itemType, const QString& ext, CLead* loaded);
    QString m_strLoadingPath;
    quint64 m_nPictureLoad = 0;
};
