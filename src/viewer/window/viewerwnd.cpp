/*
 * Shows one item at a time, a picture on the canvas or a movie in the player, beside an
 * information pane and a thumbnail strip. OpenItemByNumber saves pending edits, asks for a
 * password where needed and calls OpenItem, which sets the item, folder, clear copy and password
 * that SaveEdits later works from. Layout places the panes from m_nViewerMode, m_nPaneMode and
 * m_nSeparatorPos. The slideshow is the state m_nSlideState (0 stopped, 1 forward, 2 reverse, 3
 * fast forward, 4 rewind, 5 paused), moved on by two timers whose ticks, like the strip's
 * announcements, go through the event queue.
 */
#include "viewer/window/viewerwnd.h"

#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "browser/context/showchanges.h"
#include "correction/dialogs/dlgsaveconfirm.h"
#include "output/export/dlgexporticon.h"
#include "output/movieplayer/movieplayerwnd.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/dialogs/dlgdecryptpassword.h"
#include "platform/fs/writeprotected.h"
#include "platform/imaging/colorref.h"
#include "platform/imaging/formattables.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exiftext.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/records/annotationline.h"
#include "store/records/siderows.h"
#include "store/services/mainframe.h"
#include "store/system/userfolders.h"
#include "viewer/canvas/annotationeditor.h"
#include "viewer/drawsetting/dlgdrawsetting.h"
#include "viewer/info/viewerinfownd.h"
#include "viewer/save/iconexport.h"
#include "viewer/save/viewereditsave.h"
#include "viewer/strip/viewerthumbwnd.h"
#include "viewer/window/viewerstatus.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>

QString CViewerWnd::s_strIconExportDir;

namespace {

const QString kViewer = QStringLiteral("Viewer");

// Whether a file can be made in the folder: the first free "test%d" is created
// and removed again.
bool FolderWritable(const QString& folder)
{
    // The name is appended without a separator, so folder has to end with one: "/a/b/" probes
    // "/a/b/test0", while "/a/b" would probe "/a/btest0" in the parent. Names already taken are
    // passed over; the first free one that cannot be created settles the answer as no, and so does
    // running out of numbers.
    for (int i = 0; i < 100000; ++i) {
        const QString probe = folder + QStringLiteral("test%1").arg(i);
        if (QFileInfo::exists(probe))
            continue;
        QFile f(probe);
        // NewOnly makes the open fail if the name has appeared since the check above, so the probe
        // does not truncate or remove a file it did not make.
        if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            return false;
        f.close();
        f.remove();
        return true;
    }
    return false;
}

} // namespace

CViewerWnd::CViewerWnd(IItemBrowser& browser, QWidget* parent)
    : QWidget(parent)
    , m_browser(browser)
{
    // The child widgets get this window as their parent, so Qt deletes them with it and the
    // destructor leaves them alone.
    m_canvas = new CImageCanvas(this, this);
    m_player = new CMoviePlayerWnd(this);
    m_player->Reset();
    m_player->SetContext(&browser.Context());
    // The movie's item menu is the browser's, for the item shown here.
    m_player->SetItemMenuSource([&browser](int index) { return browser.ItemMenu(index); });
    m_info = new CViewerInfoWnd(this);
    m_strip = new CViewerThumbWnd(browser.Context(), this);
    m_trackLine = new QWidget(this);
    // Without automatic filling a plain child widget would not be painted in its palette's Window
    // colour.
    m_trackLine->setAutoFillBackground(true);
    QPalette pal = m_trackLine->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    m_trackLine->setPalette(pal);
    m_trackLine->hide();
    // Moves have to arrive with no button down as well, so that mouseMoveEvent can switch the
    // cursor over the splitter.
    setMouseTracking(true);

    // The strip's announcements arrive as queued calls, as posted messages would.
    m_strip->m_openItem = [this](qint32 no, int type) {
        // Queueing lets the strip finish its own event handling before the item changes. With this
        // window as the context object, a call still pending when the window is destroyed is
        // dropped.
        QMetaObject::invokeMethod(
            this, [this, no, type] { OpenItemByNumber(no, type); }, Qt::QueuedConnection);
    };
    m_strip->m_itemRenamed = [this](qint32 no) {
        QMetaObject::invokeMethod(
            this, [this, no] { ReReadItem(no); }, Qt::QueuedConnection);
    };
    connect(&m_timer1, &QTimer::timeout, this, &CViewerWnd::OnStepTimer);
    connect(&m_timer2, &QTimer::timeout, this, &CViewerWnd::OnMovieTimer);
    connect(&m_timer10, &QTimer::timeout, this, &CViewerWnd::OnBarTimer);
    // The player reads the same point that OnBarTimer stores when it has hidden the bar.
    m_player->SetBarHiddenPointSource([this] { return m_canvas->m_lastMouse; });
    m_player->hide();
}

CViewerWnd::~CViewerWnd()
{
    // The decrypted picture and its password go with the window.
    DropDecryptedCopy();
    WipePassword();
}

// Empty unless a temporary folder was made for an encrypted picture.
QString CViewerWnd::DecryptFolder() const
{
    return m_decryptDir ? m_decryptDir->path() : QString();
}

// The path is set before decryption starts, so a partly written copy left by a failure is removed
// here too. Resetting the QTemporaryDir then deletes the folder itself. SaveEdits passes this path
// and the password to the save, so both have to last until it has run.
void CViewerWnd::DropDecryptedCopy()
{
    if (!m_strDecryptPath.isEmpty())
        QFile::remove(m_strDecryptPath);
    m_strDecryptPath.clear();
    m_decryptDir.reset();
}

void CViewerWnd::WipePassword()
{
    m_strPassword.fill(QChar(0));
    m_strPassword.clear();
}

bool CViewerWnd::LoadSettings()
{
    m_nSeparatorPos = GetProfileInt(kViewer, QStringLiteral("ViewerSeparatorPos"), 500);
    if (m_nSeparatorPos == 0)
        m_nSeparatorPos = 500;
    m_bShowStrip = GetProfileInt(kViewer, QStringLiteral("ViewerShowThumbPane"), 0) != 0;
    m_nSlideState = 0;
    const int paneMode = GetProfileInt(kViewer, QStringLiteral("ViewerPaneMode"), 1);
    // Both setters return at once when their mode is already set. Zero matches neither, so the
    // chosen one runs in full, with its menu update and layout.
    m_nPaneMode = 0;
    if (paneMode == 2)
        SetPaneModeImageText();
    else
        SetPaneModeImage();
    m_sample = std::make_unique<CLeadEx>();
    // The sample is optional: the result of the load is dropped and the settings still count as
    // loaded without it.
    if (m_sample->CreateImagingControl(this, 2000) == 0)
        (void)m_sample->LoadImageGuarded(g_ProgramDir + QStringLiteral("SlideshowSample.bmp"), 0, 1, 1, 1);
    Layout();
    return true;
}

void CViewerWnd::DestroySampleImage()
{
    m_sample.reset();
}

// The caller owns the bar; m_drawBar merely refers to it so that DrawSettings can hand it out.
std::unique_ptr<IDrawSettingBar> CViewerWnd::CreateDrawSettingBar(QWidget* owner)
{
    auto bar = std::make_unique<CDlgDrawSetting>(owner);
    m_drawBar = bar.get();
    return bar;
}

const CDlgDrawSetting* CViewerWnd::DrawSettings() const
{
    return m_drawBar.data();
}

void CViewerWnd::OnBarTimer()
{
    // The bar stays while the mouse is over it; once hidden, only a movement of
    // the mouse away from here shows it again.
    const QPoint cursor = QCursor::pos();
    if (HideFullScreenBarUnlessUnder(cursor))
        m_canvas->m_lastMouse = cursor;
}

// Nothing is saved here, and the clear copy, password and picture that a save needs are given up,
// so SaveEdits has to come first if edits are to be kept. m_timer10 is stopped on its own because
// StopSlideshow leaves it running, and returns early when no slideshow is on.
void CViewerWnd::LeaveViewerMode()
{
    m_timer10.stop();
    StopSlideshow();
    m_player->Close();
    DropDecryptedCopy();
    WipePassword();
    m_strip->ClearItems();
    DestroySampleImage();
    // The browser that comes back must not find a huge picture still held here.
    m_canvas->ReleasePicture();
}

void CViewerWnd::FillInfo(bool exifToo)
{
    QString exif;
    // The placeholder is used both when Exif was not asked for, as with movies, and when the
    // formatter returns false.
    if (!exifToo || !FormatExifText(g_DesktopManager, 0, 0, m_item, exif, false))
        exif = QStringLiteral("Exif情報はありません。");
    m_info->Fill(m_item, exif);
}

// Types 5 and 10 go to the canvas, type 6 to the player. The result is true even when a picture
// could not be read: such an item still becomes the current one, with its information filled in
// and the canvas empty. Updates stay off until the end so that half-changed panes are not painted.
bool CViewerWnd::OpenItem(
    const ItemEntry& entry, const QString& folder, const QString& password, int itemType)
{
    setUpdatesEnabled(false);
    m_player->Close();
    m_nOpenedItemNo = entry.Item.ItemNo;
    // Whatever opens now, the previous item's decrypted copy and password go.
    DropDecryptedCopy();
    WipePassword();

    if (itemType == 5 || itemType == 10) {
        m_player->hide();
        m_canvas->show();
        m_bMovie = false;
        // A row whose name would leave the folder shows nothing: it is named,
        // and stays open as an item whose picture could not be read.
        const QString path = ItemFilePath(folder, entry.Item);
        m_strPassword = password;
        CLeadEx& lead = m_canvas->Picture();
        // The old picture goes first, so a load that fails or is not even tried cannot leave it
        // standing under the new item's number.
        lead.SetPictureHandle(0);
        // Starts as a failure, so an unusable name, a temporary folder that could not be made and
        // a failed decryption all reach the error branch without setting it.
        short status = -1;
        QString loaded = path;
        if (path.isEmpty()) {
            ShowMessage(UnsafeItemFileNameText(entry.Item), QString(), MB_OK | MB_ICONEXCLAMATION);
        } else if (entry.Item.ExtFlag & 0x1) {
            // The clear copy lives only in a folder of this process's own (0700).
            m_decryptDir = std::make_unique<QTemporaryDir>(
                g_DesktopManager.GetTmpDir() + QStringLiteral("/v_decrypt-XXXXXX"));
            if (m_decryptDir->isValid()) {
                m_strDecryptPath = m_decryptDir->path() + QStringLiteral("/v_decrypt.") + entry.Item.Ext;
                // A failed decryption is a failed load: nothing else may be shown
                // (and later saved) in its place.
                if (EncryptImageFile(path, m_strDecryptPath, m_strPassword, true, false) == 0) {
                    loaded = m_strDecryptPath;
                    status = m_canvas->LoadPicture(loaded);
                }
            }
        } else {
            status = m_canvas->LoadPicture(path);
        }
        if (status != 0) {
            lead.SetPictureHandle(0);
            if (QWidget* w = lead.View().GetWindow())
                w->hide();
            m_canvas->repaint();
            // An empty path has had its own message above, so the general one is left out.
            if (!path.isEmpty())
                ShowMessage(QStringLiteral("画像の読み込みに失敗しました。"));
        } else if (QWidget* w = lead.View().GetWindow()) {
            w->show();
        }
        m_strFolder = folder;
        m_item = entry.Item;
        m_stack = entry.Stack;
        if (lead.PictureHandle() != 0) {
            CLead info;
            // Read from the file that was loaded, which for an encrypted item is the clear copy.
            // SaveEdits passes the format and bits on to the save.
            if (info.Info().ReadFileInfo(loaded, 0, 0) == 0) {
                m_nFormat = info.Info().InfoFormat();
                m_nBits = info.Info().InfoBits();
            }
        }
        // Tests the stored file and its folder, not the clear copy: an encrypted item in a
        // write-protected place is read-only even though its copy could be written. FolderWritable
        // makes and removes a file for this each time a picture is opened.
        m_canvas->m_bReadOnly = IsWriteProtected(path) || !FolderWritable(folder);

        std::vector<AnnotationData> annotations;
        ItemAnnotations rows;
        rows.ItemNo = m_item.ItemNo;
        if (g_DesktopManager.m_db.GetAnnotations(rows)) {
            for (const QString& line : rows.Lines) {
                // A line that does not parse is skipped; the others are still shown.
                AnnotationData a;
                if (ParseAnnotationText(line, a))
                    annotations.push_back(a);
            }
        }
        // The previous item's annotations leave the editor before the new ones are set, and their
        // windows are made only after that.
        m_canvas->AnnotationEditor().DestroyAnnotations();
        m_canvas->AnnotationEditor().SetAnnotations(annotations);
        FillInfo(true);
        m_canvas->AnnotationEditor().CreateAnnotationWindows();
        Layout();
        m_canvas->ResetView();
    } else if (itemType == 6) {
        m_canvas->hide();
        m_player->show();
        m_bMovie = true;
        const bool play = MainFrame().Settings().SlideShowMoviePlay != 0;
        const qint32 no = entry.Item.ItemNo;
        // The player checks the stored thumbnail of the item shown here, which
        // need not be among the browser's entries.
        m_player->SetItemNoSource([no] { return no; });
        const QString path = ItemFilePath(folder, entry.Item);
        if (path.isEmpty())
            ShowMessage(UnsafeItemFileNameText(entry.Item), QString(), MB_OK | MB_ICONEXCLAMATION);
        else
            m_player->Open(path, entry.Item.Ext, play, play);
        m_strFolder = folder;
        m_item = entry.Item;
        m_stack = entry.Stack;
        FillInfo(false);
        Layout();
    }
    setUpdatesEnabled(true);
    return true;
}

// The item already shown is ignored, so a repeated announcement changes nothing. SaveEdits runs
// before OpenItem because the latter replaces the item, picture, clear copy and password that the
// save works with. The password is asked for and checked before OpenItem, so cancelling or
// mistyping it leaves the current item in place.
void CViewerWnd::OpenItemByNumber(qint32 itemNo, int itemType)
{
    if (itemNo == m_item.ItemNo)
        return;
    ItemData item;
    QString folder;
    if (!g_DesktopManager.GetItemFolder(itemNo, &item, &folder, false))
        return;
    if (m_nViewerMode == 1)
        SaveEdits();
    ItemEntry entry;
    // A page of a stack brings its mother row along. If that row cannot be read, ItemNo -1 marks
    // the stack as unknown and the page still opens.
    if (item.MotherItemNo != 0) {
        entry.Stack.ItemNo = item.MotherItemNo;
        if (!g_DesktopManager.m_db.GetItem(entry.Stack))
            entry.Stack.ItemNo = -1;
        entry.IsStack = 1;
    }
    entry.Item = item;
    QString password;
    if (m_nViewerMode == 1 || m_nViewerMode == 2) {
        if (!g_DesktopManager.GetFolderDirByNo(item.FolderNo, &folder, false))
            return;
        const QString path = ItemFilePath(folder, item);
        // The prompt comes up only when the row's flag and the file's own state both say
        // encrypted.
        if ((item.ExtFlag & 0x1) && !path.isEmpty() && GetEncryptState(path) == 1) {
            CDlgDecryptPassword dlg(this);
            if (dlg.DoModal() != IDOK)
                return;
            password = dlg.m_strPassword;
            dlg.m_strPassword.fill(QChar(0));
            if (CheckEncryptPassword(path, password) != 0) {
                password.fill(QChar(0));
                ShowMessage(QStringLiteral("パスワードが間違っています。"));
                return;
            }
        }
    }
    OpenItem(entry, folder, password, itemType);
    password.fill(QChar(0));
}

// Runs from the queue after a rename, by which time another item may be open, hence the number
// check. If the row cannot be read, the old one is kept.
void CViewerWnd::ReReadItem(qint32 itemNo)
{
    if (itemNo != m_item.ItemNo)
        return;
    ItemData item;
    item.ItemNo = itemNo;
    if (g_DesktopManager.m_db.GetItem(item))
        m_item = item;
}

// Collects the canvas's state into a ViewerEditSave and lets SaveViewerEdits write it. In mode 1
// the user may be asked first and may choose a new item; in mode 2 a standby item is registered
// and supplies the request. The annotation objects are destroyed on all ways out but one: when
// mode 2 finds nothing to register from.
void CViewerWnd::SaveEdits()
{
    // The pane settings are stored on each call, even when there are no edits.
    WriteProfileInt(kViewer, QStringLiteral("ViewerPaneMode"), m_nPaneMode);
    WriteProfileInt(kViewer, QStringLiteral("ViewerSeparatorPos"), m_nSeparatorPos);
    // Stored as 0 whatever the strip's present state, which LoadSettings reads back as hidden.
    WriteProfileInt(kViewer, QStringLiteral("ViewerShowThumbPane"), 0);
    // A memo still being typed into counts with what it holds now.
    if (m_canvas->AnnotationEditor().IsTextEditing())
        m_canvas->AnnotationEditor().EndTextEdit();
    if (!m_canvas->m_bModified && !m_canvas->m_bAnnModified) {
        m_canvas->AnnotationEditor().DestroyAnnotations();
        return;
    }
    const MainFrameSettings& settings = MainFrame().Settings();
    ViewerEditSave edit;
    edit.source = m_item;

    if (settings.KankyoViewerConfirm && m_nViewerMode == 1) {
        CDlgSaveConfirm dlg(this);
        dlg.m_nItemNo = m_item.ItemNo;
        dlg.m_context = &m_browser.Context();
        const int result = dlg.DoModal();
        if (result == IDCANCEL) {
            m_canvas->AnnotationEditor().DestroyAnnotations();
            return;
        }
        if (result == CDlgSaveConfirm::IDSAVEASNEW)
            edit.request = dlg.m_request;
    } else if (m_nViewerMode == 2) {
        const StandbyItem standby = RegisterStandbyImageItem(m_nOpenedItemNo);
        if (!standby.ok && standby.message.isEmpty())
            return; // nothing opened to make it of: the edits stay as they are
        // Passed on before the result is tested, so changes reported by a registration that failed
        // still reach the browser.
        ShowRunChanges(m_browser.Context(), standby.changes);
        if (!standby.ok) {
            ShowMessage(standby.message);
            m_canvas->AnnotationEditor().DestroyAnnotations();
            return;
        }
        edit.request = standby.request;
        const MainFrameSettings& s = MainFrame().Settings();
        (void)m_canvas->Picture().ResizePicture(
            float(s.KeitaiSizeW), float(s.KeitaiSizeH), IMG_RESIZE_RESAMPLE);
    }

    // A pointer, not a copy: the canvas's picture, already resized in mode 2, has to stay in place
    // until SaveViewerEdits returns.
    edit.picture = &m_canvas->Picture();
    edit.folder = m_strFolder;
    edit.decryptedPath = m_strDecryptPath;
    edit.password = m_strPassword;
    edit.format = m_nFormat;
    edit.bits = m_nBits;
    edit.pictureChanged = m_canvas->m_bModified;
    edit.annotationsChanged = m_canvas->m_bAnnModified;
    edit.trimOrigin = m_canvas->TrimOrigin();
    edit.annotations = m_canvas->AnnotationEditor().Annotations();
    edit.hasAnnotationObjects = m_canvas->AnnotationEditor().AnnotationCount() > 0;
    edit.jpegComp = settings.KankyoImageJpegComp;

    // The edits end here: the undo level's copy goes before the picture is
    // written and its thumbnail made (a huge photograph would otherwise be held
    // twice while it is encoded).
    m_canvas->DropUndo();
    ViewerSaveOutcome outcome;
    {
        WaitCursor wait;
        outcome = SaveViewerEdits(edit);
    }
    ShowRunChanges(m_browser.Context(), outcome.changes);
    if (!outcome.message.isEmpty())
        ShowMessage(outcome.message, outcome.caption);
    // Only a successful save clears the flags; after a failure the canvas still counts as
    // modified.
    if (outcome.saved) {
        m_canvas->m_bModified = false;
        m_canvas->m_bAnnModified = false;
        m_strip->RefreshEntry(outcome.savedItemNo);
    }
    m_canvas->AnnotationEditor().DestroyAnnotations();
}

// The dialog starts in the folder of the last export, else in Pictures if that exists, else on the
// Desktop. With the folder "/p", the title "Sunset" and the extension "ico", the suggested name is
// "/p/Sunset.ico".
void CViewerWnd::ExportIcon()
{
    QString start = s_strIconExportDir;
    if (start.isEmpty()) {
        start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (start.isEmpty() || !QFileInfo(start).isDir())
            start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    }
    if (!start.endsWith(u'/'))
        start += u'/';
    const QString fileName = start + m_item.Title + u'.' + GetFileFormatExt(91, QStringLiteral("ico"));
    CDlgExportIcon dlg(fileName, parentWidget());
    dlg.m_bAnnotation = GetProfileInt(QStringLiteral("Browser"), QStringLiteral("AddAnnotationExport"), 1);
    if (dlg.DoModal() != IDOK)
        return;
    bool written = false;
    {
        WaitCursor wait;
        WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("AddAnnotationExport"), dlg.m_bAnnotation);
        const MainFrameSettings& s = MainFrame().Settings();
        written = WriteIconFile(m_canvas->Picture(), m_nOpenedItemNo, dlg.m_bAnnotation != 0, s.MakeIconSizeW,
            s.MakeIconSizeH, dlg.m_strPath);
        // Kept in a static, so all viewer windows share it, and stored whether or not the file
        // could be written.
        s_strIconExportDir = QFileInfo(dlg.m_strPath).absolutePath();
    }
    if (!written)
        ShowMessage(QStringLiteral("画像の保存を行うことができませんでした。"), CDlgExportIcon::kCaption);
}

// ---- layout and splitter

void CViewerWnd::Layout()
{
    // The panes share what the strip leaves over. Outside viewer mode 0 the canvas and the player
    // both get that whole area; the information pane and the splitter belong to mode 0.
    const int w = width(), h = height();
    m_nStripWidth = 0;
    if (m_bShowStrip) {
        const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        // The strip's column is 162 wide, and the other 8 are the gap between the panes and the
        // strip. With a frame of 1 and a scroll bar of 16 the sum is 188, of which the strip
        // itself gets 180.
        m_nStripWidth = 2 * edge + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 170;
    }
    m_strip->setGeometry(w - m_nStripWidth + 8, 0, std::max(0, m_nStripWidth - 8), h);
    m_strip->setVisible(m_nStripWidth > 0);
    const int usable = w - m_nStripWidth;
    m_nUsableWidth = usable;
    if (m_nViewerMode != 0) {
        m_info->hide();
        if (!m_bMovie)
            m_canvas->show();
        m_canvas->setGeometry(0, 0, usable, h);
        m_player->setGeometry(0, 0, usable, h);
        return;
    }
    QWidget* shown = m_bMovie ? static_cast<QWidget*>(m_player) : m_canvas;
    QWidget* hidden = m_bMovie ? static_cast<QWidget*>(m_canvas) : m_player;
    if (m_nPaneMode == 2) {
        // m_nSeparatorPos is the usable width times 1000 divided by the splitter's x, so a larger
        // value lies further left. At a width of 1000 the value 2000 gives x 500; the default 500
        // gives 2000, which is cut to 798 and stored back as 1253.
        int x = int(qint64(usable) * 1000 / std::max(1, m_nSeparatorPos));
        x = std::max(x, 200);
        // The right limit is applied last and wins in a narrow window: at a width of 300 x becomes
        // 98, not 200. At 202 or less x is no longer positive, so the division below is avoided
        // and the default ratio is stored.
        x = std::min(x, usable - 202);
        m_nSeparatorPos = x > 0 ? int(qint64(usable) * 1000 / x) : 0;
        if (m_nSeparatorPos == 0)
            m_nSeparatorPos = 500;
        shown->show();
        hidden->hide();
        m_canvas->setGeometry(0, 0, std::max(0, x - 2), h);
        m_player->setGeometry(0, 0, std::max(0, x - 2), h);
        m_info->setGeometry(x + 2, 0, std::max(0, usable - x - 2), h);
        m_info->show();
    } else if (m_nPaneMode == 1) {
        m_info->hide();
        shown->show();
        hidden->hide();
        m_canvas->setGeometry(0, 0, usable, h);
        m_player->setGeometry(0, 0, usable, h);
    } else {
        m_canvas->hide();
        m_info->setGeometry(0, 0, usable, h);
        m_info->show();
    }
}

// The inverse of the stored ratio, taken with the width from the last Layout: 1253 at a width of
// 1000 gives 798 again.
int CViewerWnd::SplitterX() const
{
    return int(qint64(m_nUsableWidth) * 1000 / std::max(1, m_nSeparatorPos));
}

bool CViewerWnd::HitSplitter(QPoint p) const
{
    if (m_nPaneMode != 2 || m_nViewerMode != 0)
        return false;
    // Three pixels count as a hit, within the four-pixel gap that Layout leaves between the panes;
    // there the mouse reaches this window instead of a pane.
    return std::abs(p.x() - SplitterX()) < 2 && p.y() > 8 && p.y() < height() - 8;
}

void CViewerWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !HitSplitter(p))
        return;
    m_nSeparatorPos = int(qint64(m_nUsableWidth) * 1000 / std::max(1, p.x()));
    m_trackLine->setGeometry(p.x() - 1, 9, 3, std::max(0, height() - 18));
    m_trackLine->show();
    m_trackLine->raise();
    m_bDragging = true;
    // Keeps the moves coming here once the pointer is over a pane; mouseReleaseEvent gives the
    // mouse back.
    grabMouse();
}

void CViewerWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    setCursor(HitSplitter(p) || m_bDragging ? Qt::SizeHorCursor : Qt::ArrowCursor);
    if (!m_bDragging)
        return;
    // A drag changes only the track line and the ratio; the panes are laid out once, on release.
    // The inner max keeps the upper bound from falling below the lower one in a narrow window,
    // which std::clamp does not allow.
    const int x = std::clamp(p.x(), 202, std::max(202, m_nUsableWidth - 202));
    if (x != SplitterX()) {
        m_nSeparatorPos = int(qint64(m_nUsableWidth) * 1000 / x);
        m_trackLine->move(x - 1, 9);
    }
}

void CViewerWnd::mouseReleaseEvent(QMouseEvent*)
{
    if (m_bDragging) {
        m_trackLine->hide();
        releaseMouse();
        Layout();
    }
    m_bDragging = false;
}

void CViewerWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Seen in the gap at the splitter and in the eight pixels beside the strip, where no child
    // covers the window.
    p.fillRect(rect(), ColorOfRef(MainFrame().Settings().KankyoColorGradient1));
}

void CViewerWnd::resizeEvent(QResizeEvent*)
{
    Layout();
}

void CViewerWnd::SetMenuEntriesEnabled(bool on)
{
    auto* frame = qobject_cast<QMainWindow*>(Seam<IMainWindow>().Widget());
    if (!frame || !frame->menuBar())
        return;
    const QList<QAction*> entries = frame->menuBar()->actions();
    // Indexes count from 0, so these are the fourth and fifth entries of the menu bar; one that a
    // shorter bar lacks is skipped.
    for (int i : {3, 4})
        if (i < entries.size())
            entries[i]->setEnabled(on);
    frame->update();
}

void CViewerWnd::SetPaneModeImage()
{
    if (m_nPaneMode == 1)
        return;
    m_strip->setFocus();
    SetMenuEntriesEnabled(true);
    m_nPaneMode = 1;
    Layout();
}

void CViewerWnd::SetPaneModeImageText()
{
    if (m_nPaneMode == 2)
        return;
    SetMenuEntriesEnabled(true);
    m_nPaneMode = 2;
    Layout();
}

void CViewerWnd::LoadStripItems(bool searchResult, qint32 folderNo, qint32 currentItemNo)
{
    m_strip->m_bSearchResult = searchResult;
    m_strip->m_nFolderNo = folderNo;
    m_strip->m_nCurrentItemNo = currentItemNo;
    m_strip->LoadItems();
}

bool CViewerWnd::InfoHasEditFocus() const
{
    return m_info->HasEditFocus();
}

void CViewerWnd::OnInfoEditCommand(int command)
{
    m_info->OnEditCommand(command);
}

ViewerCommandState CViewerWnd::OnUpdateInfoEditCommand(int command) const
{
    // The information pane can decline a command, while the canvas queries below report theirs as
    // handled in each case. The pane gives no checked state, hence the false.
    const CViewerInfoWnd::CommandState s = m_info->OnUpdateEditCommand(command);
    return {s.handled, s.enabled, false};
}

void CViewerWnd::OnCanvasEditCommand(int command)
{
    m_canvas->OnEditCommand(command);
}

ViewerCommandState CViewerWnd::OnUpdateCanvasEditCommand(int command) const
{
    const CImageCanvas::CommandState s = m_canvas->OnUpdateEditCommand(command);
    return {true, s.enabled, s.checked};
}

void CViewerWnd::SetToolMode(int command)
{
    m_canvas->SetToolMode(command);
}

ViewerCommandState CViewerWnd::OnUpdateToolCommand(int command) const
{
    const CImageCanvas::CommandState s = m_canvas->OnUpdateToolCommand(command);
    return {true, s.enabled, s.checked};
}

int CViewerWnd::CanvasToolMode() const
{
    return m_canvas->GetToolMode();
}

int CViewerWnd::CanvasPrevToolMode() const
{
    return m_canvas->GetPrevToolMode();
}

int CViewerWnd::CanvasUndoState() const
{
    return m_canvas->GetUndoState();
}

void CViewerWnd::SetMovieSizeMode(int mode)
{
    m_player->SetSizeMode(mode);
}

// Hands out the flag and clears it, so each start of the slideshow yields true once.
bool CViewerWnd::TakeFirstStep()
{
    const bool was = m_bFirstStep;
    m_bFirstStep = false;
    return was;
}

void CViewerWnd::StepItem(int delta)
{
    if (delta > 0)
        SlideshowNext();
    else if (delta < 0)
        SlideshowPrevious();
}

// Requests made before the queued call has run collapse into a single ApplyDisplayEffects. The
// flag is cleared before that call, so a request raised during it is queued again and not lost.
void CViewerWnd::RequestEffects()
{
    if (m_bEffectsQueued)
        return;
    m_bEffectsQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bEffectsQueued = false;
            m_canvas->ApplyDisplayEffects();
        },
        Qt::QueuedConnection);
}

// ---- slideshow

void CViewerWnd::StartPlayTimers(int state, bool withMovieTimer)
{
    // Fast forward and rewind step every 500 ms; otherwise the wait is SlideShowInterval seconds,
    // at least one: 5 gives 5000 ms, 0 gives 1000 ms. Passing false does not stop m_timer2, so a
    // caller that wants it off has to stop it first.
    const MainFrameSettings& s = MainFrame().Settings();
    m_timer1.start(state == 3 || state == 4 ? 500 : std::max(1, int(s.SlideShowInterval)) * 1000);
    if (withMovieTimer)
        m_timer2.start(100);
}

// Has no check for its own state, unlike the other three starts, so a second call restarts the
// timers. SyncCurrentIndex comes before the first tick so that stepping goes on from the current
// entry.
void CViewerWnd::PlaySlideshow()
{
    const MainFrameSettings& s = MainFrame().Settings();
    SetMenuEntriesEnabled(false);
    m_nSlideState = 1;
    m_bFirstStep = true;
    m_strip->SyncCurrentIndex();
    m_player->ShowControls(s.SlideShowMoviePlay ? 2 : 0);
    m_player->SetSizeMode(s.SlideShowMovieSize);
    if (m_bMovie && s.SlideShowMoviePlay)
        m_player->Play();
    StartPlayTimers(1, s.SlideShowMoviePlay != 0);
}

void CViewerWnd::PlaySlideshowReverse()
{
    if (m_nSlideState == 2)
        return;
    const MainFrameSettings& s = MainFrame().Settings();
    SetMenuEntriesEnabled(false);
    m_nSlideState = 2;
    m_bFirstStep = true;
    m_strip->SyncCurrentIndex();
    m_player->ShowControls(s.SlideShowMoviePlay ? 2 : 0);
    m_player->SetSizeMode(s.SlideShowMovieSize);
    if (m_bMovie && s.SlideShowMoviePlay)
        m_player->Play();
    StartPlayTimers(2, s.SlideShowMoviePlay != 0);
}

void CViewerWnd::FastForwardSlideshow()
{
    if (m_nSlideState == 3)
        return;
    SetMenuEntriesEnabled(false);
    m_nSlideState = 3;
    m_bFirstStep = true;
    m_strip->SyncCurrentIndex();
    m_player->ShowControls(0);
    m_timer2.stop();
    StartPlayTimers(3, false);
}

void CViewerWnd::RewindSlideshow()
{
    if (m_nSlideState == 4)
        return;
    SetMenuEntriesEnabled(false);
    m_nSlideState = 4;
    m_bFirstStep = true;
    m_strip->SyncCurrentIndex();
    m_player->ShowControls(0);
    m_timer2.stop();
    StartPlayTimers(4, false);
}

// A step by hand ends in the paused state, so timer ticks no longer move the show on. With no
// entry found, or the item already shown, the state stays as it was.
void CViewerWnd::StepAnnounced(qint32 itemNo, bool isVideo)
{
    if (itemNo == -1 || itemNo == m_item.ItemNo)
        return;
    QMetaObject::invokeMethod(
        this, [this, itemNo] { OpenItemByNumber(itemNo, 0); }, Qt::QueuedConnection);
    if (isVideo) {
        m_player->Pause();
        m_player->ShowControls(MainFrame().Settings().SlideShowMoviePlay ? 1 : 0);
    } else {
        SetMenuEntriesEnabled(true);
    }
    m_nSlideState = 5;
}

void CViewerWnd::SlideshowNext()
{
    bool isVideo = false;
    const qint32 no = m_strip->NextEntry(true, &isVideo);
    StepAnnounced(no, isVideo);
}

void CViewerWnd::SlideshowPrevious()
{
    bool isVideo = false;
    const qint32 no = m_strip->PreviousEntry(true, &isVideo);
    StepAnnounced(no, isVideo);
}

// The timers keep running. State 5 matches no case in SlideshowMessage, so their ticks step
// nothing until one of the starts sets another state.
void CViewerWnd::PauseSlideshow()
{
    if (m_nSlideState == 5)
        return;
    m_canvas->Picture().View().SetPaintEffect(IMG_EFFECT_NONE);
    if (m_bMovie) {
        m_player->Pause();
        m_player->ShowControls(MainFrame().Settings().SlideShowMoviePlay ? 1 : 0);
    } else {
        SetMenuEntriesEnabled(false);
    }
    m_nSlideState = 5;
}

// Unlike a pause, this stops both step timers; m_timer10 goes on until LeaveViewerMode.
void CViewerWnd::StopSlideshow()
{
    if (m_nSlideState == 0)
        return;
    m_canvas->Picture().View().SetPaintEffect(IMG_EFFECT_NONE);
    m_timer1.stop();
    m_timer2.stop();
    if (m_bMovie) {
        m_player->Stop();
        m_player->ShowControls(1);
    }
    m_nSlideState = 0;
}

void CViewerWnd::StartSlideshow()
{
    m_timer10.start(3000);
    // Queued, so the caller returns before the show is set going.
    QMetaObject::invokeMethod(
        this, [this] { SlideshowMessage(true); }, Qt::QueuedConnection);
}

void CViewerWnd::SlideshowMessage(bool start)
{
    if (start) {
        m_nSlideState = 0;
        PlaySlideshow();
        return;
    }
    const MainFrameSettings& s = MainFrame().Settings();
    // Restarting the timers here makes the interval count from this step, so after a step brought
    // on by a finished movie the next item still gets its full time.
    m_timer1.start(std::max(1, int(s.SlideShowInterval)) * 1000);
    if (s.SlideShowMoviePlay)
        m_timer2.start(100);
    bool isVideo = false;
    switch (m_nSlideState) {
    case 1:
    case 3:
        // The strip itself announces the entry it moves to, so the number is only tested: a
        // negative one means there is nothing to go on to, and the show pauses.
        if (m_strip->NextEntry(s.SlideShowRepeat != 0, &isVideo) < 0)
            PauseSlideshow();
        break;
    case 2:
    case 4:
        if (m_strip->PreviousEntry(s.SlideShowRepeat != 0, &isVideo) < 0)
            PauseSlideshow();
        break;
    default:
        break;
    }
    // Shortens the interval set above. The state is tested after the step, because a pause at the
    // end of the list has changed it to 5.
    if (m_nSlideState == 3 || m_nSlideState == 4)
        m_timer1.start(500);
}

void CViewerWnd::OnStepTimer()
{
    const MainFrameSettings& s = MainFrame().Settings();
    // The tick is simply dropped while the movie is not stopped; the timer repeats, so the next
    // tick asks again.
    if (m_bMovie && s.SlideShowWaitMoviePlay && m_player->GetPlayState() != IMoviePlayer::Stopped)
        return;
    QMetaObject::invokeMethod(
        this, [this] { SlideshowMessage(false); }, Qt::QueuedConnection);
}

void CViewerWnd::OnMovieTimer()
{
    const MainFrameSettings& s = MainFrame().Settings();
    // Polled every 100 ms, so a finished movie moves the show on without waiting for the step
    // interval.
    if (m_bMovie && s.SlideShowMoviePlay && m_player->GetPlayState() == IMoviePlayer::Stopped)
        QMetaObject::invokeMethod(
            this, [this] { SlideshowMessage(false); }, Qt::QueuedConnection);
}

std::unique_ptr<IViewerWindow> ViewerFactory::Create(QWidget* parent, IItemBrowser& browser)
{
    // The caller owns the window, yet a Qt parent deletes its children too, so the returned
    // pointer has to be released before the parent is destroyed.
    return std::make_unique<CViewerWnd>(browser, parent);
}
