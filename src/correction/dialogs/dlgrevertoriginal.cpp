/*
 * Runs through a list of items, shows each one's changed and first version side by side, and
 * restores the first version on OK. MoveOn drives the run: it calls ShowEntry until an entry can
 * be shown, and ends the dialog when the list is used up. OnOK and OnSkip both finish by calling
 * it. Entries that could not be handled set one shared flag, which leads to a single summary
 * message at the end rather than one message per item.
 */
#include "correction/dialogs/dlgrevertoriginal.h"

#include "correction/originals/firstversionrestore.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/waitcursor.h"
#include "platform/video/videoframegrabber.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSizeF>
#include <QVBoxLayout>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

const QString kCaption = QStringLiteral("オリジナルに戻す");
constexpr int kBoxWidth = 300;
constexpr int kBoxHeight = 250;
constexpr int kInset = 15;

// Appends v in little-endian order whatever the machine's own order, as the BMP file header needs.
void Put32(QByteArray& b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

} // namespace

// Grabs frame 0, wraps it as a BMP in memory and loads that into the control. displaySize may be
// null, and is left unchanged when the function returns false.
bool LoadVideoFirstFrame(CLeadEx& control, const QString& path, QSizeF* displaySize)
{
    CVideoFrameGrabber grabber;
    if (!grabber.Open(path))
        return false;
    const unsigned char* bits = grabber.GrabFrame(0);
    const VfgBitmapInfoHeader& header = grabber.m_VideoFormat.bmiHeader;
    // Only a height of 0 is refused: a negative one is valid in a bitmap header, where the sign
    // tells the row order.
    if (!bits || grabber.m_nFrameBufferSize <= 0 || header.biWidth <= 0 || header.biHeight == 0)
        return false;
    // The frame as a BMP file in memory: file header, the frame's own header,
    // its rows.
    QByteArray bmp;
    // 54 is the 14-byte file header plus the 40-byte info header; it is also the offset of the
    // pixel rows written below.
    bmp.reserve(54 + grabber.m_nFrameBufferSize);
    bmp.append("BM", 2);
    Put32(bmp, quint32(54 + grabber.m_nFrameBufferSize));
    Put32(bmp, 0);
    Put32(bmp, 54);
    // A copy, so that the size field can be set to the 40 bytes the offset above counts on without
    // changing the grabber's own header.
    VfgBitmapInfoHeader h = header;
    h.biSize = 40;
    bmp.append(reinterpret_cast<const char*>(&h), sizeof h);
    bmp.append(reinterpret_cast<const char*>(bits), grabber.m_nFrameBufferSize);
    if (control.LoadImageFromMemoryGuarded(bmp, 24, 1, 1, qint32(bmp.size())) != 0)
        return false;
    const double w = control.PictureWidth(), hgt = control.PictureHeight();
    QSizeF shown(w, hgt);
    // The display proportions, when the video tells them and they are sane.
    const int ax = grabber.m_nPreferredAspectX, ay = grabber.m_nPreferredAspectY;
    // Proportions of 0 or less count as not given, and the frame keeps its pixel size. Otherwise
    // one side is stretched and neither is shrunk: 720x480 at 16:9 gives dw 853.3, so the width
    // grows to 853.3; at 4:3 dw is 640, so the height grows to 540 instead.
    if (ax > 0 && ay > 0) {
        const double dw = hgt * ax / ay, dh = hgt;
        // A width more than ten times off the frame's own is taken as nonsense and ignored.
        if (dw >= w / 10 && dw <= w * 10) {
            const double rx = dw / w, ry = dh / hgt;
            if (rx < ry)
                shown.setHeight(hgt * ry / rx);
            else if (rx > ry)
                shown.setWidth(w * rx / ry);
        }
    }
    if (displaySize)
        *displaySize = shown;
    return true;
}

CDlgRevertOriginal::CDlgRevertOriginal(QWidget* owner)
    : CDialogBase(owner)
    , m_changedBox(new QGroupBox(QStringLiteral("変更後"), this))
    , m_keptBox(new QGroupBox(QStringLiteral("オリジナル"), this))
    , m_changed(std::make_unique<CLeadEx>())
    , m_kept(std::make_unique<CLeadEx>())
{
    setWindowTitle(kCaption);
    SetDlgCtrlID(m_changedBox, IDC_CHANGED_GROUP);
    SetDlgCtrlID(m_keptBox, IDC_KEPT_GROUP);
    for (QGroupBox* box : {m_changedBox, m_keptBox})
        box->setFixedSize(kBoxWidth, kBoxHeight);
    // The rectangle is relative to the group box, leaving the inset free on all four sides;
    // LoadInto later narrows it to the picture.
    const QRect frame(kInset, kInset, kBoxWidth - 2 * kInset, kBoxHeight - 2 * kInset);
    m_changed->View().CreateControlWindow(m_changedBox, IDC_CHANGED, frame, false);
    m_kept->View().CreateControlWindow(m_keptBox, IDC_KEPT, frame, false);
    SetDlgCtrlID(m_changed->View().GetWindow(), IDC_CHANGED);
    SetDlgCtrlID(m_kept->View().GetWindow(), IDC_KEPT);

    auto* pictures = new QHBoxLayout;
    pictures->addWidget(m_changedBox);
    pictures->addWidget(m_keptBox);
    QPushButton* ok = MakeButton(QStringLiteral("OK"), IDOK);
    QPushButton* skip = MakeButton(QStringLiteral("スキップ"), IDC_SKIP);
    QPushButton* cancel = MakeButton(QStringLiteral("ｷｬﾝｾﾙ"), IDCANCEL);
    skip->setAutoDefault(false);
    connect(skip, &QPushButton::clicked, this, [this] { OnSkip(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(skip);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pictures);
    layout->addWidget(new QLabel(QStringLiteral("変更後のものをオリジナルに戻してもよろしいですか？"), this));
    layout->addWidget(
        new QLabel(QStringLiteral("注：オリジナルに戻した場合、変更後のものに戻すことはできません。"), this));
    layout->addLayout(buttons);
}

CDlgRevertOriginal::~CDlgRevertOriginal() = default;

// Loads a picture or a video's first frame and fits the control's window to it. On failure the
// picture is cleared and the window hidden, so nothing of the previous entry stays visible.
bool CDlgRevertOriginal::LoadInto(CLeadEx& control, QGroupBox* box, const QString& path, bool video)
{
    QSizeF shown;
    bool loaded = false;
    if (video) {
        loaded = LoadVideoFirstFrame(control, path, &shown);
    } else {
        loaded = control.LoadImageGuarded(path, 0, 1, 1, 1) == 0;
        shown = QSizeF(control.PictureWidth(), control.PictureHeight());
    }
    QWidget* window = control.View().GetWindow();
    if (!loaded || shown.isEmpty()) {
        control.SetPictureHandle(0);
        window->hide();
        return false;
    }
    // Fitted into the frame box and centred there; the control scales on show.
    const double boxW = box->width() - 2 * kInset, boxH = box->height() - 2 * kInset;
    // The 1.0 keeps small pictures from being enlarged. The room is 270x220, so a 540x360 picture
    // gets the smaller of 0.5 and 0.61, becomes 270x180 and is placed at 15, 35.
    const double scale = std::min({boxW / shown.width(), boxH / shown.height(), 1.0});
    // At least 1 pixel each way, since a very long, thin picture would otherwise round down to 0.
    const int w = std::max(1, int(shown.width() * scale)), h = std::max(1, int(shown.height() * scale));
    control.View().SetScrollBars(false);
    window->setGeometry(kInset + int((boxW - w) / 2), kInset + int((boxH - h) / 2), w, h);
    control.View().SetDisplayRect(0, 0, float(w), float(h));
    control.View().SetDisplayClipRect(0, 0, float(w), float(h));
    window->show();
    return true;
}

// Fails only when the index is out of range or the item cannot be looked up. A version that cannot
// be displayed still counts as shown, so the user can decide to restore or skip it.
bool CDlgRevertOriginal::ShowEntry()
{
    // Both panes are emptied first, so an early return leaves no picture of the previous item.
    m_changed->SetPictureHandle(0);
    m_kept->SetPictureHandle(0);
    m_strKeptExt.clear();
    if (m_index < 0 || size_t(m_index) >= m_auWorkItemsA.size())
        return false;
    const qint32 no = qint32(m_auWorkItemsA[size_t(m_index)]);
    ItemData item;
    QString folder;
    if (!g_DesktopManager.GetItemFolder(no, &item, &folder, false))
        return false;
    const bool video = item.ItemType == IT_VIDEO;
    if (!LoadInto(*m_changed, m_changedBox, ItemFilePath(folder, item), video))
        ShowMessage(video ? QStringLiteral("変更後の動画が表示できませんでした。")
                          : QStringLiteral("変更後の画像が表示できませんでした。"));
    QString kept;
    if (FindOriginalFile(no, &kept)) {
        m_strKeptExt = QFileInfo(kept).suffix();
        (void)LoadInto(*m_kept, m_keptBox, kept, video); // a kept version that cannot be shown is hidden
    } else {
        m_kept->View().GetWindow()->hide();
    }
    return true;
}

// With advance false the entry at m_index itself is tried first, which is how the run starts; OK
// and skip pass true to leave the current one behind.
void CDlgRevertOriginal::MoveOn(bool advance)
{
    if (advance)
        ++m_index;
    for (; size_t(m_index) < m_auWorkItemsA.size(); ++m_index) {
        if (ShowEntry())
            return;
        // Items that cannot be looked up are passed over silently here and reported once, after
        // the loop.
        m_bNotHandled = true;
    }
    if (m_bNotHandled)
        ShowMessage(QStringLiteral("”オリジナルに戻す”処理をできないものがありました。"));
    EndDialog(IDOK);
}

bool CDlgRevertOriginal::OnInitDialog()
{
    // The results are reset as well, so opening the same dialog again does not add to the previous
    // run's lists.
    m_index = 0;
    m_bNotHandled = false;
    m_auWorkItemsB.clear();
    m_changes = ItemChanges();
    MoveOn(false); // an empty or unshowable list ends the run before it shows
    return true;
}

void CDlgRevertOriginal::OnSkip()
{
    MoveOn(true);
}

// Restores the current item, shows whatever message the restore returned, and then goes on or ends
// the run according to the status.
void CDlgRevertOriginal::OnOK()
{
    // After the last entry m_index equals the list's size, so this test must come before the list
    // is read.
    if (size_t(m_index) >= m_auWorkItemsA.size()) {
        EndDialog(IDOK);
        return;
    }
    const qint32 no = qint32(m_auWorkItemsA[size_t(m_index)]);
    RestoreOutcome out;
    {
        WaitCursor wait;
        // The pictures shown hold no file open, but the panes show nothing of a
        // file that is about to move.
        m_changed->SetPictureHandle(0);
        m_kept->SetPictureHandle(0);
        out = RestoreFirstVersion(no);
    }
    if (!out.message.isEmpty())
        ShowMessage(out.message, out.caption);
    switch (out.status) {
    // Lack of space ends the whole run instead of trying the next item. Items restored before it
    // stay in m_auWorkItemsB, so the caller has to read the lists after a cancel too.
    case RestoreStatus::NoSpace:
        EndDialog(IDCANCEL);
        return;
    case RestoreStatus::NotHandled:
        m_bNotHandled = true;
        break;
    case RestoreStatus::Restored:
        m_auWorkItemsB.push_back(quint32(no));
        m_changes.Append(out.changes);
        break;
    }
    MoveOn(true);
}
