/*
 * Runs the gallery command from start to end. The stored settings fill the wizard, the finished
 * wizard is read back into the same structure and stored, and that structure then steers the
 * writing, the browser and the disc output. Giving up at any dialog, or a gallery that is not
 * written, ends the run there.
 */
#include "output/gallery/htmlalbummaker.h"

#include "output/gallery/dlgmakehtmlwizard.h"
#include "output/gallery/gallerycdoutput.h"
#include "output/gallery/gallerysettings.h"
#include "output/gallery/htmlgallerywriter.h"
#include "store/system/userfolders.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QUrl>

void MakeHtmlAlbum(const HtmlAlbumItems& items)
{
    HtmlGallerySettings settings = ReadHtmlGallerySettings();
    {
        CDlgMakeHTMLWizard wizard;
        wizard.Fill(settings);
        if (wizard.DoModal() != ID_WIZFINISH)
            return;
        // Read only after the finish button: a cancelled wizard returns above, so the stored
        // settings stay as they were.
        wizard.Read(settings);
    }
    // Kept before the name is asked for: a run given up there still remembers
    // the design.
    WriteHtmlGallerySettings(settings);

    CDialogT<QFileDialog> save;
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setDefaultSuffix(QStringLiteral("html"));
    save.setNameFilter(QStringLiteral("htmlﾌｧｲﾙ (*.html)"));
    save.setDirectory(g_MyDocumentsDir);
    save.selectFile(QStringLiteral("index.html"));
    if (save.DoModal() != IDOK || save.selectedFiles().isEmpty())
        return;
    const QString topPage = save.selectedFiles().first();

    if (WriteHtmlGallery(settings, items, topPage) != GalleryWriteResult::Written)
        return;
    if (settings.openInBrowser && QFile::exists(topPage))
        QDesktopServices::openUrl(QUrl::fromLocalFile(topPage));
    if (settings.writeCD)
        OutputGalleryToCd(topPage, settings.cdWriteMethod, settings.cdWriteProgram);
}
