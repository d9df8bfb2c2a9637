/*
 * Builds the frame's status bar and fills its indicator panes with facts about one item of the
 * view. Create must run first: until then the pane map is empty, so texts set are dropped and read
 * back empty. ShowItemStatus asks the frame's view for the item, finds its file through the
 * desktop manager's folder path, and puts out each text through SetPaneText. The item count in
 * pane 2103 is left alone when the item changes.
 */
#include "shell/mainframe/framestatusbar.h"

#include "platform/imaging/formattables.h"
#include "platform/imaging/lead.h"
#include "shell/mainframe/frameview.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/toolbartable.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

QString FileSizeText(qint64 bytes)
{
    static const struct {
        double divisor;
        const char* unit;
    } units[]{{1024.0 * 1024.0 * 1024.0, "GB"}, {1024.0 * 1024.0, "MB"}, {1024.0, "KB"}, {1.0, "バイト"}};
    double q = 0;
    const char* unit = "バイト";
    for (const auto& u : units) {
        q = static_cast<double>(bytes) / u.divisor;
        unit = u.unit;
        if (q > 1.0)
            break;
    }
    return QString::asprintf("%.2f ", q) + QString::fromUtf8(unit);
}

CFrameStatusBar::CFrameStatusBar(CMainFrame& frame)
    : m_frame(frame)
{
}

void CFrameStatusBar::Create()
{
    auto* bar = new QStatusBar(&m_frame);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    m_messagePane = new QLabel(bar);
    // Stretch 1 gives the message pane the width the fixed indicator panes leave over.
    bar->addWidget(m_messagePane, 1);
    for (const StatusPaneDef& pane : StatusPanes()) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusPane%1").arg(pane.id));
        label->setFixedWidth(pane.width);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addPermanentWidget(label);
        m_statusPanes[pane.id] = label;
    }
    m_frame.setStatusBar(bar);
}

void CFrameStatusBar::SetPaneText(int indicator, const QString& text)
{
    if (indicator == 0) {
        if (m_messagePane)
            m_messagePane->setText(text);
        return;
    }
    auto it = m_statusPanes.find(indicator);
    if (it == m_statusPanes.end())
        return;
    QLabel* pane = it->second;
    pane->setText(text);
    // The panes' widths suit short texts; one that would be cut ("24bit カラー"
    // in a wide font) widens its pane, which then keeps that width.
    const QMargins frame = pane->contentsMargins(); // the sunken frame's width
    const int needed
        = pane->fontMetrics().horizontalAdvance(text) + frame.left() + frame.right() + 2 * pane->margin() + 4;
    if (needed > pane->width())
        pane->setFixedWidth(needed);
}

QString CFrameStatusBar::PaneText(int indicator) const
{
    if (indicator == 0)
        return m_messagePane ? m_messagePane->text() : QString();
    auto it = m_statusPanes.find(indicator);
    return it == m_statusPanes.end() ? QString() : it->second->text();
}

void CFrameStatusBar::ShowItemCount(int count)
{
    SetPaneText(2103, count == -1 ? QString() : QStringLiteral("%1 個のデータ").arg(count));
}

void CFrameStatusBar::ShowItemStatus(int index)
{
    const int panes[5]{2100, 2105, 2104, 2101, 2102};
    auto setAll = [&](const QString& text) {
        for (int pane : panes)
            SetPaneText(pane, text);
    };
    if (index == -2) {
        m_nStatusItem = -2;
        return;
    }
    // The index is kept even when the panes end up empty or unknown below, so StatusItem() tells
    // what was asked for, not what could be read.
    m_nStatusItem = index;
    IFrameView* view = m_frame.View();
    const ItemData* shown = view ? view->ShownItem(index) : nullptr;
    if (!shown) {
        setAll(QString());
        return;
    }
    const ItemData& item = *shown;
    const bool previewShown = view && view->IsPreviewPaneShown();
    const bool oneSelected = view && view->SelectedIndices().size() == 1;
    // Only types 5 and 6 are described, and only while the preview pane is shown or exactly one
    // item is selected; with three selected and no preview the panes are cleared.
    if ((item.ItemType != 5 && item.ItemType != 6) || !(previewShown || oneSelected)) {
        setAll(QString());
        return;
    }
    FolderData folder;
    folder.FolderNo = item.FolderNo;
    g_DesktopManager.CompleteFolderData(folder);
    QString dir;
    if (g_DesktopManager.GetFolderPath(folder, &dir, false) != FP_OK) {
        setAll(QStringLiteral("不明"));
        return;
    }
    const QString path = ItemFilePath(dir, item); // "" for a row naming no file of the folder
    // A text that stays empty clears its pane at the end, so a type 6 item, which gets a file size
    // only, leaves nothing of the item before it.
    QString size, format, depth, zoom;
    if (item.ItemType == 5) {
        CLead lead;
        // A failed read or a path that is no file marks all five panes unknown, not just the file
        // size.
        if (lead.Info().ReadFileInfo(path, 0, 0) != 0 || !QFileInfo(path).isFile()) {
            setAll(QStringLiteral("不明"));
            return;
        }
        size = QStringLiteral("%1 x %2").arg(int(lead.Info().InfoWidth())).arg(int(lead.Info().InfoHeight()));
        format = GetFileFormatName(lead.Info().InfoFormat(), lead.Info().InfoBits());
        depth = GetColorDepthName(lead.Info().InfoFormat(), lead.Info().InfoBits());
        if (previewShown)
            zoom = QStringLiteral("%1 %").arg(view->PreviewZoomPercent());
    }
    const QFileInfo info(path);
    SetPaneText(2100, size);
    SetPaneText(2105, info.isFile() ? FileSizeText(info.size()) : QStringLiteral("不明"));
    SetPaneText(2104, zoom);
    SetPaneText(2101, format);
    SetPaneText(2102, depth);
}
