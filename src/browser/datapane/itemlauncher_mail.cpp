// Mailing the selected items: pictures go as copies in "tmp", reduced to the
// chosen long side and with their annotations drawn in when asked; other items
// go as they are. The user confirms the total before the mail program gets them.
#include "browser/datapane/itemlauncher.h"
#include "browser/launch/featureservices.h"
#include "browser/launch/missingfiles.h"
#include "pipeline/transfer/sendmail.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/items/burninannotations.h"
#include "store/items/officeapps.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace {

// Mail is prepared in rounds: ask for the picture size, clear the work folder, build the
// attachments, then show their total. Answering no starts another round, so a different size can
// be tried; yes sends, and cancel leaves without sending. MailPicture writes each picture as a new
// copy, while other items are attached straight from their album path. The finish step in SendMail
// has to run on every way out.
const QString kMailCaption = QStringLiteral("メールの送信");

// The copy's name in the work folder: the item's own name, or with "その1",
// "その2" ... before the extension when that is taken.
QString MailCopyPath(const QString& tmp, const ItemData& item)
{
    const QString plain = ItemFilePath(tmp, item);
    if (!QFileInfo::exists(plain))
        return plain;
    for (int n = 1; n < 100000; ++n) {
        // Each try starts from the item's own title, so the second is "その2" and not "その1その2".
        ItemData named = item;
        named.Title += QStringLiteral("その%1").arg(n);
        const QString candidate = ItemFilePath(tmp, named);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    // With 99999 numbered names taken the path is empty, and MailPicture leaves the picture out.
    return QString();
}

// Writes the picture reduced for mail; the copy's path, empty when the picture
// cannot be read or written.
QString MailPicture(const QString& source, const ItemData& item, const MailImageSize& size)
{
    const QString target = MailCopyPath(g_DesktopManager.GetTmpDir(), item);
    if (target.isEmpty())
        return QString();
    CLeadEx image;
    // Both reads must succeed, because the format and depth from the header are used again when
    // the copy is saved.
    if (image.Info().ReadFileInfo(source, 0, 0) != 0 || image.LoadImageGuarded(source, 0, 1, 1, 1) != 0) {
        ShowMessage(QStringLiteral("エラーが発生しました。\nファイル「%1」は壊れています。").arg(source));
        return QString();
    }
    const short format = image.Info().InfoFormat();
    const short bits = image.Info().InfoBits();
    // Drawn before the size is taken and the picture reduced, so the annotations shrink along with
    // it.
    if (size.annotations)
        BurnInAnnotations(&image, item.ItemNo);
    const double width = image.PictureWidth(), height = image.PictureHeight();
    const double longer = std::max(width, height);
    // A 4000 x 3000 picture with a long side of 1000 gets 0.25 and becomes 1000 x 750; an 800 x
    // 600 one keeps 1.0. The test for longer > 0 keeps the division from a zero size.
    double factor = 1.0;
    if (!size.keepSize && longer >= size.longSide && longer > 0)
        factor = size.longSide / longer;
    (void)image.ResizePicture(float(width * factor), float(height * factor), IMG_RESIZE_RESAMPLE);
    // The resolution follows the same factor: at 0.25, 300 becomes 75, so 4000 / 300 and 1000 / 75
    // give the same nominal print size. The cast drops fractions.
    image.SetXResolution(short(image.XResolution() * factor));
    image.SetYResolution(short(image.YResolution() * factor));
    return image.SaveImageFixTiff(target, format, bits, 2, 0) == 0 ? target : QString();
}

// The question before sending the total.
QString TotalQuestion(qint64 total)
{
    const QString ask = QStringLiteral("のデータを送信しようとしています。\nこのまま送信しますか？");
    // 1572864 bytes read as 1.50MB and 2048 as 2KB; anything under 1024 is given as 1KB, so the
    // question never shows zero.
    if (total >= 1048576)
        return QString::asprintf("合計で %8.2fMB ", double(total) / 1048576.0) + ask;
    if (total >= 1024)
        return QString::asprintf("合計で %4.0fKB ", double(total) / 1024.0) + ask;
    return QStringLiteral("合計で 1KB") + ask;
}

} // namespace

void CItemLauncher::SendMail()
{
    // Every way out gives the focus back and serves the requests that waited.
    QPointer<QWidget> focus = QApplication::focusWidget();
    // The focus is held by a QPointer because the widget may be destroyed while the dialogs are
    // open; it is then null and skipped.
    auto finish = [this, &focus] {
        if (focus)
            focus->setFocus();
        m_frame.ProcessExternalRequests();
    };
    if (!CheckMapiAvailable()) {
        finish();
        return;
    }
    // Counted once, as the items do not change between rounds. Without pictures the size dialog is
    // left out.
    const bool pictures = m_ofKind(0x81) != 0;
    for (;;) {
        MailImageSize size;
        if (pictures
            && !Seam<IMailImageSizeDialog>().Run(m_parent,
                QStringLiteral("メールで送信する画像の長辺サイズを指定してください。\n"
                               "指定サイズよりも小さな画像は原寸のままとなります。"),
                size)) {
            finish();
            return;
        }
        // Cleared in each round, so copies from a refused round neither take up the names nor stay
        // behind in the old size.
        g_DesktopManager.ClearWorkDirs();
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        if (node.Kind == NK_NONE || (node.Kind & 7) == 1) {
            finish();
            return;
        }
        const bool folderNode
            = ((node.Kind & 7) == 2 || (node.Kind & 7) == 4) && (node.Kind & 0x3F00) == NK_ALBUM_CLASS;
        QString nodePath;
        if (folderNode && g_DesktopManager.GetFolderPath(node, &nodePath, true) != FP_OK) {
            finish();
            return;
        }
        QStringList files;
        QStringList missing;
        qint64 total = 0;
        for (const ItemData& item : m_items) {
            QString folder = nodePath;
            if (!folderNode) {
                FolderData f;
                f.FolderNo = item.FolderNo;
                g_DesktopManager.CompleteFolderData(f);
                // An item whose folder cannot be found is passed over, while a failure for the
                // shared node path above ends the whole run.
                if (g_DesktopManager.GetFolderPath(f, &folder, true) != FP_OK)
                    continue;
            }
            const QString source = ItemFilePath(folder, item);
            if (!QFileInfo(source).isFile()) {
                missing << source;
                continue;
            }
            const QString file = item.ItemType == IT_PICTURE ? MailPicture(source, item, size) : source;
            if (file.isEmpty())
                continue;
            files << file;
            // The total counts the file really attached, so for a picture it is the size of the
            // reduced copy.
            total += QFileInfo(file).size();
        }
        if (!missing.isEmpty())
            ShowMessage(MissingFilesMessage(missing), kMailCaption);
        if (files.isEmpty()) {
            finish();
            return;
        }
        const int answer = ShowMessage(TotalQuestion(total), kMailCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDNO)
            continue;
        if (answer == IDYES)
            SendMailMapi(files, int(files.size()));
        finish();
        return;
    }
}
