/*
 * Shows one item of g_ItemArray, a picture through the display control or a movie through a player
 * made on demand. SelectItem turns an index into an item number and a path, ShowFile loads that
 * path, draws the annotations in and fits the picture, and fits and zoom steps end in RenderPlain
 * or, while m_full holds a picture, in RenderSmooth. Each render leaves its percent and scale
 * behind, and the next one needs them to keep the same picture point in place. m_strShownPath
 * decides whether a file is read again, and m_nPictureLoad whether a picture decoded on a worker
 * is still wanted.
 */
#include "browser/preview/previewpane.h"

#include "browser/preview/previewhost.h"
#include "browser/preview/previewzoom.h"
#include "pipeline/crypto/encryptfile.h"
#include "platform/imaging/annotationdraw.h"
#include "platform/imaging/colorref.h"
#include "platform/imaging/reducedcopy.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/paintgradient.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/records/annotationline.h"
#include "store/records/itemptrarray.h"
#include "store/services/mainframe.h"
#include "store/services/movieplayer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QThreadPool>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kLineStep = 50;
constexpr int kResampleDelayMs = 1000;
constexpr int kRepeatTickMs = 10;
// Ticks of the held zoom button before it starts repeating.
constexpr int kRepeatAfterTicks = 50;

// The extent comes from the style, so it is known before a bar is shown; the layout code needs it
// to decide whether a bar is needed at all.
int ScrollBarExtent(const QWidget* w)
{
    return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
}

} // namespace

CPreviewPane::CPreviewPane(IPreviewHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_zoomCursor(Qt::CrossCursor)
    , m_dragCursor(Qt::OpenHandCursor)
{
    setObjectName(QStringLiteral("PreviewPane"));
    // Qt does not clear the background of such a widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    (void)m_Image.CreateImagingControl(this, 2000);
    m_Image.View().OnMouseDown
        = [this](short button, short, float x, float y) { OnControlMouseDown(button, x, y); };
    m_Image.View().OnMouseMove
        = [this](short buttons, short, float x, float y) { OnControlMouseMove(buttons, x, y); };
    m_Image.View().OnMouseUp
        = [this](short button, short, float x, float y) { OnControlMouseUp(button, x, y); };
    m_Image.View().OnDblClick = [this] { OnControlDblClick(); };

    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar->hide();
    m_vbar->hide();
    // valueChanged also fires when the code itself sets a value or a range, so every place that
    // does so raises m_bSettingBars first and OnBarMoved returns.
    for (QScrollBar* bar : {m_hbar, m_vbar}) {
        bar->setSingleStep(kLineStep);
        connect(bar, &QScrollBar::valueChanged, this, [this] { OnBarMoved(); });
    }

    m_timer11.setInterval(kRepeatTickMs);
    connect(&m_timer11, &QTimer::timeout, this, [this] { OnZoomRepeat(); });
    // Both timers lead to the same resampled render: m_timer12 follows fits, zoom steps and bar
    // moves, m_timer13 follows a pan. Starting a running timer begins its second anew, so a series
    // of changes ends in a single resampling.
    for (QTimer* t : {&m_timer12, &m_timer13}) {
        t->setSingleShot(true);
        t->setInterval(kResampleDelayMs);
        connect(t, &QTimer::timeout, this, [this] { OnResampleTimer(); });
    }

    // The item shown follows its entry: an edit shows it anew without the
    // folder being read again, and its removal empties the pane.
    connect(&g_ItemArray, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            OnEntriesChanged(from.row(), to.row(), roles);
        });
    // Removing other rows only shifts the index; the number is no longer found when the shown item
    // itself went.
    connect(&g_ItemArray, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_nCurrentItemNo != 0 && GetCurrentItemIndex() < 0)
            ClearPane();
    });
}

CPreviewPane::~CPreviewPane()
{
    if (m_Movie)
        m_Movie->Close();
}

void CPreviewPane::SetContext(CBrowserContext& context)
{
    // The context may arrive before or after the player is made: it is kept here for Movie() to
    // hand on, and given to a player that already exists.
    m_context = &context;
    if (m_Movie)
        m_Movie->SetContext(m_context);
}

IMoviePlayer& CPreviewPane::Movie() const
{
    // The player (and the media back end behind it) is made when a movie is
    // first shown or asked for, not with the pane: most starts show pictures
    // only.
    if (!m_Movie) {
        // Callers with a const pane may ask for the player, so the member is mutable and the
        // parent and the callbacks take the pane without const.
        auto* self = const_cast<CPreviewPane*>(this);
        m_Movie = CreateMoviePlayer(self);
        m_Movie->Reset();
        // A player made late still shows movies at the size the user chose.
        m_Movie->SetSizeMode(MainFrame().Settings().KankyoShowMovieSize);
        m_Movie->Widget()->setGeometry(rect());
        m_Movie->Widget()->hide();
        // The player asks which entry it shows when it opens a movie.
        m_Movie->SetContext(m_context);
        m_Movie->SetItemIndexSource([self] { return self->GetCurrentItemIndex(); });
        m_Movie->SetItemMenuSource([self](int index) { return self->BuildItemMenu(index, false); });
    }
    return *m_Movie;
}

void CPreviewPane::CloseMovie()
{
    // Tests the member instead of calling Movie(), which would make a player just to close it.
    if (!m_Movie)
        return;
    m_Movie->Widget()->hide();
    m_Movie->Close();
}

bool CPreviewPane::IsMoviePlaying() const
{
    return m_Movie && m_Movie->GetPlayState() == IMoviePlayer::Playing;
}

bool CPreviewPane::IsSmooth() const
{
    // The mode the picture was loaded in: the full copy exists only then.
    return !m_full.isNull();
}

// ---- the current item ----

void CPreviewPane::SelectItem(bool reload, int index)
{
    // Only -1 asks the host for its selection; another index outside the array falls back to the
    // first item further down.
    if (index == -1) {
        index = m_host.FirstSelectedIndex();
        if (index < 0) {
            ClearPane();
            return;
        }
    }
    if (g_ItemArray.GetSize() == 0) {
        ClearPane();
        return;
    }
    if (index < 0 || index >= g_ItemArray.GetSize())
        index = 0;
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    QString dir;
    if (!entry || !g_DesktopManager.GetFolderDirByNo(entry->Item.FolderNo, &dir, false)) {
        ClearPane();
        return;
    }
    const ItemData& item = entry->Item;
    const QString path = ItemFilePath(dir, item);
    // A file the program encrypted shows nothing: its bytes are no picture.
    if (((item.ExtFlag & 1) != 0 && GetEncryptState(path) == 1) || !QFileInfo(path).isFile()) {
        ClearPane();
        return;
    }
    // With the path forgotten, ShowFile no longer takes the file for the one already shown and
    // reads it again.
    if (reload)
        m_strShownPath.clear();
    // Set before ShowFile, because DrawAnnotationsInto looks up the annotations by this number.
    m_nCurrentItemNo = item.ItemNo;
    // Compared before ShowFile replaces the shown path. If the picture then fails to load,
    // ClearPane empties the status bar again.
    if (path != m_strShownPath)
        m_host.ShowItemStatus(index);
    ShowFile(path, item.ItemType, item.Ext);
}

void CPreviewPane::OnEntriesChanged(int first, int last, const QList<int>& roles)
{
    if (m_nCurrentItemNo == 0 || g_ItemArray.IsLoading())
        return;
    // An item no longer in the array gives -1, which lies before any first row and so ends here
    // too.
    const int index = GetCurrentItemIndex();
    if (index < first || index > last)
        return;
    // A changed picture is read again; a new name is another file and is read
    // anyway. The status bar shows the row as it is now either way.
    const bool picture = roles.isEmpty() || roles.contains(CItemPtrArray::ThumbnailRole);
    const QString shown = m_strShownPath;
    SelectItem(picture, index);
    // SelectItem reports the status when the path differs or was cleared for a reload. A plain row
    // change with the same path does neither, so it is reported here.
    if (m_nCurrentItemNo != 0 && m_strShownPath == shown && !picture)
        m_host.ShowItemStatus(index);
}

int CPreviewPane::GetCurrentItemIndex() const
{
    return g_ItemArray.IndexOfItemNo(m_nCurrentItemNo);
}

void CPreviewPane::KillRenderTimers()
{
    m_timer12.stop();
    m_timer13.stop();
}

void CPreviewPane::ClearPane()
{
    // A new number makes the answer of a picture still being decoded stale, so it cannot fill the
    // pane after it was emptied.
    ++m_nPictureLoad;
    m_strLoadingPath.clear();
    // Emptying the pane in the middle of a held zoom button must not leave the repeat running.
    m_timer11.stop();
    KillRenderTimers();
    if (QWidget* w = m_Image.View().GetWindow())
        w->hide();
    m_Image.SetPictureHandle(0);
    m_full = QImage();
    CloseMovie();
    SetBarsVisible(false, false);
    m_strShownPath.clear();
    // A file noted while held is dropped as well, or the release would show an item the pane has
    // forgotten.
    m_held.reset();
    m_host.ShowItemStatus(-1);
    m_nCurrentItemNo = 0;
}

void CPreviewPane::ReleasePicture()
{
    // m_nCurrentItemNo is kept, so the pane still answers for its item. The emptied path is what
    // makes the next SelectItem read the file, and it also keeps resizeEvent from fitting a
    // picture that is gone.
    if (m_nShownType != 5 || m_strShownPath.isEmpty())
        return;
    KillRenderTimers();
    if (QWidget* w = m_Image.View().GetWindow())
        w->hide();
    m_Image.SetPictureHandle(0);
    m_full = QImage();
    SetBarsVisible(false, false);
    m_strShownPath.clear();
}

// Unlike ReleasePicture this keeps m_strShownPath, so asking for the same path again does nothing
// until the path is cleared, as SelectItem does with reload.
void CPreviewPane::ReleaseFile()
{
    ++m_nPictureLoad; // a picture still being read is not shown
    m_strLoadingPath.clear();
    if (m_Movie)
        m_Movie->Close();
    m_Image.SetPictureHandle(0);
    m_full = QImage();
}

void CPreviewPane::HoldPictures()
{
    m_bHeld = true;
}

void CPreviewPane::ReleasePictures()
{
    // The flag must fall before ShowFile is called, or the file would just be noted again. A
    // release without a hold does nothing.
    if (!std::exchange(m_bHeld, false))
        return;
    const std::optional<HeldFile> held = std::exchange(m_held, std::nullopt);
    if (!held)
        return;
    // Only a picture other than the one shown is worth a worker; a movie goes to the player, and
    // for the same path ShowFile returns early.
    if (held->itemType != 5 || held->path == m_strShownPath) {
        ShowFile(held->path, held->itemType, held->ext);
        return;
    }
    // The picture is decoded on a worker, so that the window answers while a
    // big photograph is read, and shown when it is in.
    const quint64 load = ++m_nPictureLoad;
    // While this is set, ShowFile ignores further requests for the same path instead of reading
    // the file a second time.
    m_strLoadingPath = held->path;
    // The worker works on its own copy of the file's data and its own picture; the pane is merely
    // carried along as a guarded pointer and first looked at back on the application's thread.
    QThreadPool::globalInstance()->start([self = QPointer<CPreviewPane>(this), load, file = *held] {
        auto picture = std::make_shared<CLeadEx>();
        // A failed read travels as handle 0, which ShowFile answers by emptying the pane.
        if (picture->LoadImageGuarded(file.path, 0, 1, 1, 1) != 0)
            picture->SetPictureHandle(0);
        // Posted to the application object and not to the pane, since the pane may be destroyed
        // while the picture is decoded.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, load, file, picture] {
                // Any request or clearing since the start raised the number, for example from 4 to
                // 5, and the answer carrying 4 is dropped.
                if (!self || self->m_nPictureLoad != load)
                    return;
                // If the pane has been held again meanwhile, ShowFile notes the file and this
                // picture is discarded, to be read anew at the next release.
                self->m_strLoadingPath.clear();
                self->ShowFile(file.path, file.itemType, file.ext, picture.get());
            },
            Qt::QueuedConnection);
    });
}

void CPreviewPane::ShowFile(const QString& path, int itemType, const QString& ext)
{
    ShowFile(path, itemType, ext, nullptr);
}

void CPreviewPane::ShowFile(const QString& path, int itemType, const QString& ext, CLead* loaded)
{
    // Each request overwrites the one before, so only the last is read at the release. The shown
    // path stays as it is.
    if (m_bHeld) {
        m_held = HeldFile{path, itemType, ext};
        return;
    }
    if (!loaded) {
        // The picture being read is this one: it is shown when it is in.
        if (!m_strLoadingPath.isEmpty() && path == m_strLoadingPath)
            return;
        // Another one: the one being read is not shown.
        ++m_nPictureLoad;
        m_strLoadingPath.clear();
    }
    if (path == m_strShownPath)
        return;
    // Recorded before the load succeeds; the failure path below goes through ClearPane, which
    // empties it again.
    m_strShownPath = path;
    m_nShownType = itemType;
    if (m_Movie)
        m_Movie->Close();
    KillRenderTimers();
    if (itemType == 5) {
        // A scale of 0 tells the renders that there is no earlier view to keep in place, so the
        // new picture starts at its top left corner.
        m_nZoomPercent = 0;
        m_dZoomScale = 0.0;
        m_nMouseMode = m_host.IsPreviewPaneShown() ? m_nToolMode : 0;
        if (QWidget* w = m_Image.View().GetWindow())
            w->hide();
        if (m_Movie)
            m_Movie->Widget()->hide();
        // Must be null before the setting is looked at: IsSmooth goes by m_full, and a copy left
        // from the previous picture would be rendered in place of this one.
        m_full = QImage();
        // A picture that did not load is cleared, never fitted: the fit divides
        // by the picture's size.
        // A picture read on a worker is taken as it is (its pixels shared).
        if (loaded)
            m_Image.SetPictureHandle(loaded->PictureHandle());
        if ((loaded ? loaded->PictureHandle() == 0 : m_Image.LoadImageGuarded(path, 0, 1, 1, 1) != 0)
            || m_Image.PictureWidth() < 1 || m_Image.PictureHeight() < 1) {
            ClearPane();
            return;
        }
        // Drawn before the full copy is taken, so that smooth mode shows the annotations too.
        DrawAnnotationsInto(m_Image);
        // Smooth mode keeps the full picture and gives the control only the copy
        // shown: as 32-bit pixels, which every render reads fastest, unless the
        // picture is huge. A huge one stays as loaded (a 12000 x 9000 photograph
        // 309 MiB instead of 412 MiB made beside them).
        if (MainFrame().Settings().KankyoShowEffect != 0) {
            // Taken before the fit, because RenderSmooth replaces the control's picture with the
            // part in view. 6000 x 4000 is 24,000,000 pixels, below the limit of 33,554,432, and
            // is converted; the product is formed in 64 bits so that it cannot overflow an int.
            const QImage loaded = m_Image.PictureImage();
            m_full = qint64(loaded.width()) * loaded.height() > kHugePicture ? loaded : m_Image.ToImage();
        }
        FitToWindow();
        if (QWidget* w = m_Image.View().GetWindow()) {
            w->show();
            w->raise();
        }
        UpdateCursor();
    } else if (itemType == 6 || itemType == 7) {
        SetBarsVisible(false, false);
        // Switches off dragging and zooming for movies; m_nToolMode keeps the user's tool for the
        // next picture.
        m_nMouseMode = 0;
        if (QWidget* w = m_Image.View().GetWindow())
            w->hide();
        m_Image.SetPictureHandle(0);
        m_full = QImage();
        // Movie() makes the player if there is none, which is why m_Movie can be used directly
        // below.
        QWidget* player = Movie().Widget();
        player->setGeometry(rect());
        player->show();
        if (m_host.IsPreviewPaneShown())
            m_Movie->OpenInBackground(path, ext, false, true); // a movie that cannot play shows its own state
        player->raise();
    }
    // Any other kind: whatever the pane showed stays.
}

void CPreviewPane::DrawAnnotationsInto(CLead& control)
{
    ItemAnnotations annotations;
    // The number is the key of the query. Lines that do not parse are passed over and the others
    // still drawn.
    annotations.ItemNo = m_nCurrentItemNo;
    if (m_nCurrentItemNo == 0 || !g_DesktopManager.m_db.GetAnnotations(annotations))
        return;
    for (const QString& line : annotations.Lines) {
        AnnotationData annotation;
        if (ParseAnnotationText(line, annotation))
            (void)DrawAnnotations(&control, annotation, 1.0f);
    }
}

void CPreviewPane::OnImageToolCommand(int id)
{
    switch (id) {
    case 32936:
        // The tool is stored beside the mode, so that it outlives a movie, which sets the mode to
        // 0.
        m_nMouseMode = m_nToolMode = 1;
        break;
    case 32937:
        m_nMouseMode = m_nToolMode = 2;
        break;
    case 32938:
        // The flag lifts the 100 percent cap for this one fit; later fits, such as those after a
        // resize, obey the setting again.
        m_bFitUnlimited = true;
        FitToWindow();
        m_bFitUnlimited = false;
        break;
    case 32939:
        FitWidth();
        break;
    case 32940:
        FitHeight();
        break;
    default:
        return;
    }
    UpdateCursor();
}

// ---- fitting and zooming ----

QSize CPreviewPane::PictureSize() const
{
    // In smooth mode the control holds just the scaled part in view, so its size says nothing
    // about the whole picture.
    if (IsSmooth())
        return m_full.size();
    return QSize(int(m_Image.PictureWidth()), int(m_Image.PictureHeight()));
}

void CPreviewPane::RenderAfterFit(const PreviewFit& fit)
{
    // Zero means no usable fit. A scale below one percent also truncates to 0, and the view then
    // stays as it was.
    if (fit.percent <= 0)
        return;
    if (IsSmooth()) {
        RenderSmooth(fit.percent, fit.scale, 0, 0, false);
        m_timer12.start();
    } else {
        RenderPlain(fit.percent, fit.scale, 0, 0, false);
    }
}

void CPreviewPane::FitToWindow()
{
    if (!HasImage())
        return;
    SetBarsVisible(false, false);
    const QSize picture = PictureSize();
    // With the size limit set, a small picture is not enlarged beyond its own size; otherwise a
    // fit may go up to 800 percent.
    const int cap = MainFrame().Settings().KankyoShowSImageSizeLimit != 0 && !m_bFitUnlimited ? 100 : 800;
    RenderAfterFit(FitPictureToPane(width(), height(), picture.width(), picture.height(), cap));
}

void CPreviewPane::FitWidth()
{
    FitSide(true);
}

void CPreviewPane::FitHeight()
{
    FitSide(false);
}

// Fits one side of the picture to the pane; when the other side then overflows,
// the scroll bar it brings takes its room from the fitted side.
void CPreviewPane::FitSide(bool byWidth)
{
    if (!HasImage())
        return;
    const QSize picture = PictureSize();
    if (picture.isEmpty())
        return;
    // RenderSmooth takes its starting point from the bars, so both go to 0 for the picture to
    // begin at the top left; the flag keeps each change from rendering on its own.
    m_bSettingBars = true;
    m_hbar->setValue(0);
    m_vbar->setValue(0);
    m_bSettingBars = false;
    const int side = byWidth ? width() : height(), other = byWidth ? height() : width();
    const int pictureSide = byWidth ? picture.width() : picture.height();
    const int pictureOther = byWidth ? picture.height() : picture.width();
    // For a width fit of an 800 x 1200 picture in a 400 x 300 pane the scale is 0.5, but 600 rows
    // overflow the height. With a 17 pixel bar the room is 383, so the scale becomes 0.47875.
    double scale = double(side) / pictureSide;
    if (pictureOther * scale > other) {
        const int room = side - ScrollBarExtent(this);
        if (room > 0)
            scale = double(room) / pictureSide;
    }
    PreviewFit fit;
    // The percent is cut to a whole number while the scale keeps its fraction: 0.47875 shows as
    // 47. At the cap both are set to 800 percent, so that they agree.
    fit.percent = std::min(int(std::trunc(scale * 100.0)), 800);
    fit.scale = fit.percent == 800 ? 8.0 : scale;
    RenderAfterFit(fit);
}

void CPreviewPane::ZoomStep(bool in)
{
    if (!HasImage())
        return;
    // The step starts from the whole percent, not from the exact scale of a fit, and the new scale
    // is derived from the percent.
    const int percent = in ? ZoomInPercent(m_nZoomPercent) : ZoomOutPercent(m_nZoomPercent);
    const double scale = percent * 0.01;
    if (IsSmooth()) {
        RenderSmooth(percent, scale, m_nLastX, m_nLastY, false);
        m_timer12.start();
    } else {
        RenderPlain(percent, scale, m_nLastX, m_nLastY, true);
    }
}

// ---- rendering ----

void CPreviewPane::RenderPlain(int percent, double scale, int px, int py, bool anchor)
{
    QWidget* window = m_Image.View().GetWindow();
    const double iw = m_Image.PictureWidth(), ih = m_Image.PictureHeight();
    if (!window || iw < 1 || ih < 1)
        return;
    // The control's own scroll position is how far its picture is moved out.
    const double ax = -m_Image.View().DisplayLeft() + px, ay = -m_Image.View().DisplayTop() + py;
    const double sw = iw * scale, sh = ih * scale;
    const int cw = width(), ch = height();
    const int bar = ScrollBarExtent(this);
    m_Image.View().SetAutoRepaint(false);
    m_Image.View().SetDisplayClipRect(0, 0, float(8 * iw), float(8 * ih));
    m_Image.View().SetDisplayRect(0, 0, float(8 * iw), float(8 * ih));
    QRect placed(0, 0, cw, ch);
    // A picture narrower than the pane gets a centred window, widened by a bar's extent when its
    // height overflows. With a 400 x 300 pane, a scaled size of 200 x 600 and a 17 pixel bar, left
    // goes from 100 to 92 and the width from 200 to 217, then 218 with the extra pixel.
    if (cw > sw) {
        placed.setLeft(int((cw - sw) / 2));
        placed.setWidth(int(sw));
        if (ch < sh) {
            placed.moveLeft(placed.left() - bar / 2);
            placed.setWidth(placed.width() + bar);
        }
    }
    if (ch > sh) {
        placed.setTop(int((ch - sh) / 2));
        placed.setHeight(int(sh));
        if (cw < sw) {
            placed.moveTop(placed.top() - bar / 2);
            placed.setHeight(placed.height() + bar);
        }
    }
    placed.setSize(placed.size() + QSize(1, 1));
    window->setGeometry(placed);
    double dx = 0, dy = 0;
    // The point under the pointer is carried to the new scale and put back under it. With the
    // picture moved out by 100 and the pointer at 50, the point is 150; from scale 0.5 to 1 it
    // becomes 300, so the picture moves out by 250.
    if (anchor && m_dZoomScale > 0) {
        dx = ax * scale / m_dZoomScale - px;
        dy = ay * scale / m_dZoomScale - py;
    }
    m_Image.View().SetDisplayRect(float(-dx), float(-dy), float(sw), float(sh));
    m_Image.View().SetDisplayClipRect(float(-dx), float(-dy), float(sw), float(sh));
    m_Image.View().SetAutoRepaint(true);
    window->show();
    m_nZoomPercent = percent;
    m_dZoomScale = scale;
    ShowZoomStatus();
}

void CPreviewPane::RenderSmooth(int percent, double scale, int px, int py, bool resample)
{
    // Stops a pending resample of the old view. A caller that wants one must therefore start its
    // timer after this call, not before.
    KillRenderTimers();
    QWidget* window = m_Image.View().GetWindow();
    const double iw = m_full.width(), ih = m_full.height();
    if (!window || iw < 1 || ih < 1 || !(scale > 0))
        return;
    m_Image.View().SetAutoRepaint(false);
    const double sw = iw * scale, sh = ih * scale;
    // The space inside the pane: it has no border of its own to take off.
    const int availW = width(), availH = height();
    const int bar = ScrollBarExtent(this);
    // A fitted side equals the pane's up to rounding: that needs no bar.
    auto below = [](double room, double size) { return room + 1e-6 < size; };
    // One bar takes room from the other direction and may bring the second. A scaled 500 x 290 in
    // a 400 x 300 pane needs the horizontal bar; with 17 pixels gone, 283 rows remain for 290, so
    // the vertical one comes too.
    bool needH = below(availW, sw), needV = below(availH, sh);
    if (needH && !needV)
        needV = below(availH - bar, sh);
    else if (needV && !needH)
        needH = below(availW - bar, sw);
    // Read before SetBarsVisible changes them: a hidden bar keeps the value of an earlier view,
    // which must not count as a scroll position.
    const bool hadH = m_hbar->isVisible(), hadV = m_vbar->isVisible();
    window->hide();
    SetBarsVisible(needH, needV);
    const double ax = (hadH ? m_hbar->value() : 0) + px;
    const double ay = (hadV ? m_vbar->value() : 0) + py;

    const int cw = width() - (needV ? bar : 0), ch = height() - (needH ? bar : 0);
    QRect placed(0, 0, cw, ch);
    if (sw < cw) {
        placed.setLeft(int((cw - sw) / 2));
        // A very thin picture can scale to less than one pixel, as 3 rows at 0.1 do; the copy
        // still needs at least one pixel each way.
        placed.setWidth(std::max(1, int(sw)));
    }
    if (sh < ch) {
        placed.setTop(int((ch - sh) / 2));
        placed.setHeight(std::max(1, int(sh)));
    }
    double ox = 0, oy = 0;
    // The offset is worked out in pixels of the full picture. With the bar at 100, the pointer at
    // 50 and a change from 0.5 to 1, the point is 300 and the cut starts at 250, which leaves it
    // under the pointer.
    if (m_dZoomScale > 0) {
        ox = (ax * scale / m_dZoomScale - px) / scale;
        oy = (ay * scale / m_dZoomScale - py) / scale;
    }
    const double ex = std::min(placed.width() / scale, iw), ey = std::min(placed.height() / scale, ih);
    // Zooming out near an edge would otherwise cut beyond the picture.
    ox = std::clamp(ox, 0.0, std::max(0.0, iw - ex));
    oy = std::clamp(oy, 0.0, std::max(0.0, ih - ey));
    QRectF cut(0, 0, iw, ih);
    if ((needH || needV) && ex > 0 && ey > 0)
        cut = QRectF(ox, oy, ex, ey);

    // Only the part in view is ever scaled, and only to the size it is shown at:
    // the quick pass takes the nearest pixels, the resampled one averages them.
    // Both read the picture's own rows where they are: no 32-bit copy of the
    // whole picture is ever made.
    QImage shown;
    if (resample) {
        shown = ReducedCopy(m_full, cut.toAlignedRect(), placed.size());
    } else {
        shown = QImage(placed.size(), QImage::Format_RGB32);
        QPainter p(&shown);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // A picture with alpha shows as its 32-bit conversion does (over black).
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // Rounding outwards to whole pixels can reach past the picture's edge, so the part is
        // trimmed to it.
        const QRect part = cut.toAlignedRect() & m_full.rect();
        // A 200 x 150 part shown at 400 x 300 is converted first; a 4000 x 3000 part shown at that
        // size is left to the painter.
        if (m_full.format() != QImage::Format_RGB32
            && qint64(part.width()) * part.height() <= qint64(placed.width()) * placed.height()) {
            // Enlarged, the part converted once paints faster than the painter
            // converting every pixel it takes; reduced, the painter reads only
            // the pixels it takes.
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(placed.size())), PartAsRgb32(m_full, part),
                cut.translated(-part.topLeft()));
        } else {
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(placed.size())), m_full, cut);
        }
    }
    (void)m_Image.SetImage(shown);

    // Without the flag these changes would come back through OnBarMoved and render again from
    // inside this render.
    m_bSettingBars = true;
    if (needH) {
        m_hbar->setRange(0, std::max(0, int(sw) - placed.width()));
        m_hbar->setPageStep(placed.width());
        // The bars count display pixels and the offset picture pixels: an offset of 250 at scale
        // 0.5 puts the bar at 125.
        m_hbar->setValue(int(ox * scale));
    }
    if (needV) {
        m_vbar->setRange(0, std::max(0, int(sh) - placed.height()));
        m_vbar->setPageStep(placed.height());
        m_vbar->setValue(int(oy * scale));
    }
    m_bSettingBars = false;

    window->setGeometry(placed);
    // The copy already has the window's size, so the control shows it one to one.
    m_Image.View().SetDisplayRect(0, 0, float(placed.width()), float(placed.height()));
    m_Image.View().SetDisplayClipRect(0, 0, 0, 0);
    m_Image.View().SetAutoRepaint(true);
    window->show();
    window->update();
    // Stored last, since the offset above needs the scale of the view being replaced.
    m_nZoomPercent = percent;
    m_dZoomScale = scale;
    ShowZoomStatus();
}

void CPreviewPane::ShowZoomStatus()
{
    m_host.SetZoomStatusText(
        m_host.IsPreviewPaneShown() ? QStringLiteral("%1 %").arg(m_nZoomPercent) : QString());
}

void CPreviewPane::SetBarsVisible(bool horizontal, bool vertical)
{
    // Moving or showing the bars must not bring a fit through resizeEvent, which would undo the
    // zoom being rendered.
    m_bBarGuard = true;
    const int bar = ScrollBarExtent(this);
    // When both bars show, each stops short of the corner they would share.
    m_hbar->setGeometry(0, height() - bar, width() - (vertical ? bar : 0), bar);
    m_vbar->setGeometry(width() - bar, 0, bar, height() - (horizontal ? bar : 0));
    m_hbar->setVisible(horizontal);
    m_vbar->setVisible(vertical);
    m_bBarGuard = false;
}

void CPreviewPane::OnResampleTimer()
{
    if (m_nShownType != 5 || !IsSmooth() || m_nZoomPercent <= 0)
        return;
    // The same scale and a zero pointer leave the view where the bars have it; just the quality of
    // the copy changes.
    RenderSmooth(m_nZoomPercent, m_dZoomScale, 0, 0, true);
}

void CPreviewPane::OnBarMoved()
{
    if (m_bSettingBars || !IsSmooth() || m_nZoomPercent <= 0)
        return;
    RenderSmooth(m_nZoomPercent, m_dZoomScale, 0, 0, false);
    m_timer12.start();
}

// ---- mouse ----

void CPreviewPane::OnControlMouseDown(short button, float x, float y)
{
    // Remembered for every button and even without a picture, because ZoomStep keeps the point at
    // this position in place.
    m_nLastX = int(x);
    m_nLastY = int(y);
    if (!HasImage())
        return;
    if (m_nMouseMode == 1 && button == 1) {
        m_nButton = 1;
        m_bPanning = true;
        m_panStart = QPoint(int(x), int(y));
        // The bars and the display rectangle are both noted, as smooth mode pans by the first and
        // plain mode by the second.
        m_panStartBars = QPoint(m_hbar->value(), m_vbar->value());
        m_panStartRect = m_Image.View().DisplayRect();
        // The grab keeps the moves coming when the pointer leaves the control; OnControlMouseUp
        // gives it back.
        if (QWidget* w = m_Image.View().GetWindow())
            w->grabMouse();
    } else if (m_nMouseMode == 2 && (button == 1 || button == 2)) {
        m_nButton = button == 1 ? 1 : 2;
        m_bRepeatHeld = true;
        m_nRepeatTicks = 0;
        m_timer11.start();
        // The first step comes with the press itself. The timer repeats it only after more than 50
        // ticks of 10 ms, about half a second, and then at each tick.
        ZoomStep(m_nButton == 1);
    }
}

void CPreviewPane::OnControlMouseMove(short, float x, float y)
{
    if (m_bPanning)
        PanTo(int(x), int(y));
}

void CPreviewPane::PanTo(int x, int y)
{
    const int dx = x - m_panStart.x(), dy = y - m_panStart.y();
    if (IsSmooth()) {
        // Both bars are moved silently, so that a diagonal drag renders once and not once for each
        // bar.
        m_bSettingBars = true;
        // The picture follows the pointer, so a bar goes the opposite way: from 200, a drag of 50
        // to the right leads to 150. Counting from the start of the drag keeps rounding from
        // adding up.
        m_hbar->setValue(std::clamp(m_panStartBars.x() - dx, 0, m_hbar->maximum()));
        m_vbar->setValue(std::clamp(m_panStartBars.y() - dy, 0, m_vbar->maximum()));
        m_bSettingBars = false;
        RenderSmooth(m_nZoomPercent, m_dZoomScale, 0, 0, false);
        m_timer13.start();
        return;
    }
    QWidget* window = m_Image.View().GetWindow();
    if (!window)
        return;
    const double sw = m_panStartRect.width(), sh = m_panStartRect.height();
    double left = m_panStartRect.left() + dx, top = m_panStartRect.top() + dy;
    // Neither edge of the picture comes inside the window.
    left = std::min(std::max(left, window->width() - sw), 0.0);
    // A picture 1000 high in a window of 400 may have its top between -600 and 0. One smaller than
    // the window stays at 0.
    top = std::min(std::max(top, window->height() - sh), 0.0);
    m_Image.View().SetAutoRepaint(false);
    m_Image.View().SetDisplayRect(float(left), float(top), float(sw), float(sh));
    m_Image.View().SetDisplayClipRect(float(left), float(top), float(sw), float(sh));
    m_Image.View().SetAutoRepaint(true);
}

void CPreviewPane::OnControlMouseUp(short button, float, float)
{
    if (button == 1 && m_bPanning) {
        m_bPanning = false;
        if (QWidget* w = m_Image.View().GetWindow())
            w->releaseMouse();
    }
    // Releasing either button ends the repeat, also when the other is still down.
    if (m_nMouseMode == 2) {
        m_timer11.stop();
        m_bRepeatHeld = false;
    }
    m_nButton = 0;
    // The menu belongs to drag mode, since in zoom mode button 2 zooms out. BuildContextMenu gives
    // null when no item is shown.
    if (button == 2 && m_nMouseMode == 1)
        if (std::unique_ptr<QMenu> menu = BuildContextMenu())
            menu->exec(QCursor::pos());
}

void CPreviewPane::OnControlDblClick()
{
    if (m_nMouseMode == 2) {
        ZoomStep(m_nButton != 2);
        return;
    }
    if (m_nMouseMode == 1) {
        const int index = GetCurrentItemIndex();
        if (index >= 0)
            m_host.OpenItemForEditing(index);
    }
}

void CPreviewPane::OnZoomRepeat()
{
    if (!m_bRepeatHeld)
        return;
    // The button noted at the press decides the direction: 1 zooms in, 2 zooms out.
    if (++m_nRepeatTicks > kRepeatAfterTicks)
        ZoomStep(m_nButton == 1);
}

void CPreviewPane::UpdateCursor()
{
    if (QWidget* w = m_Image.View().GetWindow())
        w->setCursor(m_nMouseMode == 2 ? m_zoomCursor : m_dragCursor);
}

// ---- window events ----

void CPreviewPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_bBarGuard)
        return;
    // A hidden player is resized as well, so that it already fits when it is shown.
    if (m_Movie)
        m_Movie->Widget()->setGeometry(rect());
    // The visibility stays the same; the call is made to move the bars to the new edges.
    SetBarsVisible(m_hbar->isVisible(), m_vbar->isVisible());
    if (m_nShownType != 5 || m_strShownPath.isEmpty())
        return;
    // A picture that is there is fitted anew, so a zoom or scroll position the user chose does not
    // outlast a resize.
    if (!HasImage())
        SelectItem(false, -1);
    else
        FitToWindow();
}

void CPreviewPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorOfRef(unsigned(MainFrame().Settings().KankyoColorPreBackColor)));
}

void CPreviewPane::wheelEvent(QWheelEvent* event)
{
    // A purely sideways turn has no vertical part and moves nothing, yet it is accepted like the
    // others.
    const int delta = event->angleDelta().y();
    if (delta != 0)
        m_host.MoveThumbSelection(delta < 0 ? Qt::Key_Right : Qt::Key_Left);
    event->accept();
}

void CPreviewPane::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        m_host.MoveThumbSelection(event->key());
        event->accept();
        return;
    default:
        // The base class ignores keys it has no use for, which lets them travel on to the parent
        // widget.
        QWidget::keyPressEvent(event);
    }
}

void CPreviewPane::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends repeated releases too; skipping those makes one press delete once. What
    // goes is the data pane's selection, which need not be the item shown here.
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        // A selection rectangle still being drawn is no selection to delete.
        if (!m_host.IsThumbBandActive())
            m_host.DeleteSelectedItems();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}
