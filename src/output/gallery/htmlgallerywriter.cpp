/*
 * Builds a gallery in a hidden working folder and exchanges it for the old one at the end. The
 * items are walked once: each entry gets its pictures or movie copy, its own page, and its cells
 * in the index page that is open at the time. The entry count is taken beforehand, because the
 * number of index pages and the progress range depend on it, so the count and the walk must leave
 * out the same videos. Two scope guards close the progress window and remove the working folder on
 * every way out, unless the folder has been put in place.
 */
#include "output/gallery/htmlgallerywriter.h"

#include "output/gallery/gallerypages.h"
#include "output/gallery/gallerypictures.h"
#include "output/gallery/gallerytables.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "shell/progress/dlgprogressstatus.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString kCaption = QStringLiteral("HTML作成");

void CannotCreate()
{
    ShowMessage(QStringLiteral("ファイルが作成できません。"), QString(), MB_OK);
}

// The lists of an album run in parallel, but the types may be shorter than the paths; an item past
// their end counts as a picture.
bool IsVideo(const HtmlAlbumItems& items, int i)
{
    return size_t(i) < items.types.size() && items.types[size_t(i)] == IT_VIDEO;
}

// The movie kind of an entry; a video whose extension is in no row still counts
// as a video (it goes out as ".avi").
int EntryKind(const HtmlAlbumItems& items, int i)
{
    if (!IsVideo(items, i))
        return 0;
    const int kind = MovieKindOf(items.paths[i]);
    return kind != 0 ? kind : 11;
}

bool HasAnnotations(qint32 itemNo)
{
    ItemAnnotations annotations;
    annotations.ItemNo = itemNo;
    // An album that cannot tell counts as having some: the picture is then
    // decoded whole, as drawing needs.
    return !g_DesktopManager.m_db.GetAnnotations(annotations) || !annotations.Lines.isEmpty();
}

// The index and gallery pictures of a picture entry. The picture is decoded as
// small as the index picture allows when nothing is drawn into it; that decode
// serves the gallery picture too when it is as large as the gallery picture
// needs (the scale a second decode would pick is then the same, so are the
// bytes).
void WritePictureEntry(CLeadEx& control, const HtmlGallerySettings& s, const QString& path, qint32 itemNo,
    const QString& folder, int entry, int* indexWidth, int* indexHeight)
{
    const bool annotate = s.annotation && HasAnnotations(itemNo);
    int fullWidth = 0, fullHeight = 0;
    int iw = 0, ih = 0, gw = 0, gh = 0;
    // Clears what the previous entry may have left in the shared control, so that a failed load
    // cannot write the last picture again.
    control.SetPictureHandle(0);
    if (!annotate && control.Info().ReadFileInfo(path, 0, 0) == IMG_SUCCESS && control.Info().InfoWidth() >= 1
        && control.Info().InfoHeight() >= 1) {
        fullWidth = int(control.Info().InfoWidth());
        fullHeight = int(control.Info().InfoHeight());
        GalleryPictureSize(float(fullWidth), float(fullHeight), s.IndexLongSide(), &iw, &ih);
        GalleryPictureSize(float(fullWidth), float(fullHeight), s.GalleryLongSide(), &gw, &gh);
        // Reached only when nothing will be drawn in and the file's header gave a usable size.
        // Otherwise fullWidth stays 0 and the picture is decoded without a hint.
        control.SetLoadSizeHint(iw, ih);
    }
    CLeadEx copy;
    bool shared = false;
    if (control.LoadImageGuarded(path, 0, 1, 1, 1) == IMG_SUCCESS) {
        if (s.annotation)
            BurnInItemAnnotations(&control, itemNo);
        const int w = int(control.PictureWidth()), h = int(control.PictureHeight());
        if (fullWidth < 1) {
            fullWidth = w;
            fullHeight = h;
            shared = true; // decoded whole
        } else {
            // The first decode serves both pictures only if it covers the gallery size. With an
            // index size of 160 by 120 and a gallery size of 480 by 360, a decode of 500 by 375 is
            // shared, while one of 250 by 188 leads to a second decode below.
            shared = gw >= iw && gh >= ih && w >= gw && h >= gh;
        }
        // Handed over before control writes the index picture and is cleared, since the gallery
        // picture is written from copy afterwards.
        if (shared)
            copy.SetPictureHandle(control.PictureHandle());
    }
    (void)WriteGalleryPicture(
        control, fullWidth, fullHeight, folder, 0, entry, s.IndexLongSide(), indexWidth, indexHeight, 0);
    control.SetPictureHandle(0);
    int w = 0, h = 0;
    if (shared) {
        (void)WriteGalleryPicture(
            copy, fullWidth, fullHeight, folder, 1, entry, s.GalleryLongSide(), &w, &h, 0);
        return;
    }
    if (gw > 0)
        control.SetLoadSizeHint(gw, gh);
    // The second decode starts from the file again, so the annotations have to be drawn in again
    // too.
    if (control.LoadImageGuarded(path, 0, 1, 1, 1) == IMG_SUCCESS) {
        if (s.annotation)
            BurnInItemAnnotations(&control, itemNo);
        // Still 0 when neither the header nor the first decode gave a size; this decode then
        // supplies it.
        if (fullWidth < 1) {
            fullWidth = int(control.PictureWidth());
            fullHeight = int(control.PictureHeight());
        }
    }
    (void)WriteGalleryPicture(
        control, fullWidth, fullHeight, folder, 1, entry, s.GalleryLongSide(), &w, &h, 0);
    control.SetPictureHandle(0);
}

void CopyThemeFiles(int row, const QString& folder)
{
    for (const QString& name : GalleryThemeFiles(row)) {
        const QString target = folder + u'/' + name;
        // QFile::copy refuses to overwrite an existing file, so the target is removed first.
        QFile::remove(target);
        (void)QFile::copy(g_ProgramDir + QStringLiteral("HTML/") + name, target);
    }
}

} // namespace

QString GalleryFolderOf(const QString& topPage)
{
    // Only the last extension goes: "trip.2.html" gives the folder "trip.2.files".
    const QFileInfo fi(topPage);
    return fi.absolutePath() + u'/' + fi.completeBaseName() + QStringLiteral(".files");
}

int GalleryEntryCount(const HtmlGallerySettings& s, const HtmlAlbumItems& items)
{
    int n = 0;
    for (int i = 0; i < items.paths.size(); ++i)
        if (s.includeMovie || !IsVideo(items, i))
            ++n;
    return n;
}

int GalleryIndexPageCount(const HtmlGallerySettings& s, int entryCount)
{
    const qint64 perPage = qint64(s.Rows()) * s.Columns();
    // Rounds up: 5 rows of 4 hold 20, so 41 entries give (41 + 19) / 20 = 3 pages, and 0 entries
    // give none. Rows and columns are at least 1, so the divisor is never 0; the product is taken
    // in 64 bits.
    return int((entryCount + perPage - 1) / perPage);
}

GalleryWriteResult WriteHtmlGallery(const HtmlGallerySettings& s, const HtmlAlbumItems& items,
    const QString& topPage, const std::function<void(CDlgProgressStatus&)>& onProgress)
{
    const QString folder = GalleryFolderOf(topPage);
    // The folder is emptied to its last file: one the user did not make for this
    // gallery is only emptied after asking.
    const QFileInfo folderInfo(folder);
    if (folderInfo.isDir()
        && !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        && ShowMessage(QStringLiteral(
                           "フォルダ「%1」の中身をすべて削除して、新しいHTMLを作成します。\nよろしいですか？")
                           .arg(QDir::toNativeSeparators(folder)),
               kCaption, MB_YESNO | MB_ICONQUESTION)
            != IDYES)
        return GalleryWriteResult::Declined;

    // A top page that cannot be written is known before anything is made.
    if (QFileInfo(topPage).isDir()) {
        CannotCreate();
        return GalleryWriteResult::Failed;
    }

    // The gallery is made in a hidden folder beside its place and put there
    // whole once every page is written; a cancelled or failed run removes it
    // and leaves an older gallery as it was.
    const QString work = QFileInfo(folder).absolutePath() + QStringLiteral("/.")
        + QFileInfo(folder).fileName() + QStringLiteral(".part");
    // A working folder left by an interrupted run is cleared, so that its files do not end up in
    // this gallery.
    if (QFileInfo::exists(work))
        (void)QDir(work).removeRecursively();
    if (!QDir().mkpath(work)) {
        CannotCreate();
        return GalleryWriteResult::Failed;
    }
    bool kept = false;
    // Covers every return from here on. It is declared before the progress window's guard and
    // therefore runs after it: the window closes first, then the folder goes.
    const auto dropWork = qScopeGuard([&kept, &work] {
        if (!kept)
            (void)QDir(work).removeRecursively();
    });

    const int n = GalleryEntryCount(s, items);
    CDlgProgressStatus progress(kCaption);
    progress.Create();
    progress.SetRange(0, n);
    progress.SetPos(0);
    const auto closeProgress = qScopeGuard([&progress] { progress.DestroyWindow(); });
    if (onProgress)
        onProgress(progress);
    const int pageCount = GalleryIndexPageCount(s, n);
    const int rows = s.Rows(), cols = s.Columns();
    const int interval = s.SlideInterval();

    GalleryPageDesign index{s.indexTextColor, s.indexBackColor, false, 0};
    index.themeRow = GalleryThemeRowFor(s.useIndexBackImage, s.indexBackImage);
    // Taken from the row rather than from the setting: a stored tile number outside the five gives
    // row 0, and the flag then goes off with it.
    index.useBackImage = index.themeRow != 0;
    GalleryPageDesign gallery{s.galleryTextColor, s.galleryBackColor, false, 0};
    gallery.themeRow = GalleryThemeRowFor(s.useGalleryBackImage, s.galleryBackImage);
    gallery.useBackImage = gallery.themeRow != 0;
    // Replaces the whole design, colours as well as tile, whatever the gallery's own settings say.
    if (s.sameAsIndex)
        gallery = index;

    CLeadEx control;
    // Two counters run side by side: next is the position in the item list and also passes over
    // videos left out, while entry numbers what is written, from 1. With a left-out video between
    // two pictures, the second picture is item 2 but entry 2 of the gallery, found when next has
    // moved from 1 to 2.
    int next = 0; // the next item of the list
    int entry = 0;
    for (int p = 1; p <= pageCount; ++p) {
        CGalleryPage page;
        if (!page.Open(work + QString::asprintf("/index%03d.html", p))) {
            CannotCreate();
            return GalleryWriteResult::Failed;
        }
        WriteIndexPageStart(page, p, pageCount, s.title, index);
        bool exhausted = false;
        for (int r = 0; r < rows && !exhausted; ++r) {
            page.Write(QStringLiteral("\t\t<tr>\n"));
            for (int c = 0; c < cols; ++c) {
                // The same test as in GalleryEntryCount; if the two differed, the page count and
                // the "%1/%2" text would no longer fit the entries written.
                while (next < items.paths.size() && !s.includeMovie && IsVideo(items, next))
                    ++next;
                if (next >= items.paths.size()) {
                    exhausted = true;
                    break;
                }
                // Asked between entries, where returning is enough: the guards close the window
                // and remove all that was made so far.
                if (progress.CheckCancel())
                    return GalleryWriteResult::Cancelled;
                progress.SetText(QStringLiteral("HTMLを作成しています。(%1/%2)").arg(entry + 1).arg(n));
                const int i = next++;
                ++entry;
                const int kind = EntryKind(items, i);
                const QString& path = items.paths[i];
                const qint32 itemNo = size_t(i) < items.itemNos.size() ? items.itemNos[size_t(i)] : 0;
                int width = 0, height = 0;
                if (kind == 0) {
                    WritePictureEntry(control, s, path, itemNo, work, entry, &width, &height);
                } else {
                    // Emptied before loading the first frame, so that a movie without a readable
                    // one does not show the previous entry's picture.
                    control.SetPictureHandle(0);
                    (void)LoadMovieFirstFrame(control, path);
                    (void)WriteGalleryPicture(
                        control, work, 0, entry, s.IndexLongSide(), &width, &height, kind);
                    control.SetPictureHandle(0);
                    (void)CopyGalleryMovie(path, work, entry, kind);
                }
                progress.SetPos(entry);
                // Only a movie in a slide show gets a delay of its own, worked out from the file
                // and the interval; pictures keep the chosen interval.
                const int delay = s.slideShow && kind != 0 ? MovieSlideDelay(path, interval) : interval;
                if (!WriteGalleryPage(work, entry, n, p, kind, s.slideShow, delay, gallery.backColor,
                        gallery.textColor, s.MovieSize(), gallery.useBackImage, gallery.themeRow)) {
                    CannotCreate();
                    return GalleryWriteResult::Failed;
                }
                // A list shorter than the paths gives an empty text. The reference keeps the
                // temporary string alive to the end of the block.
                const QString& date = i < items.dates.size() ? items.dates[i] : QString();
                const QString& comment = i < items.comments.size() ? items.comments[i] : QString();
                int layout = s.layout;
                // Rows are counted from 0 on each index page, so every page starts with the
                // album-left form and alternates from there.
                if (layout == 3)
                    layout = r % 2 == 0 ? 1 : 2;
                switch (layout) {
                case 0:
                    WriteIndexPictureCell(page, entry, width, height, kind, true, index.themeRow);
                    break;
                case 1:
                    WriteIndexPictureCell(page, entry, width, height, kind, false, index.themeRow);
                    WriteIndexTextCell(page, entry, date, comment, 1, kind, index.themeRow);
                    break;
                case 2:
                    WriteIndexTextCell(page, entry, date, comment, 2, kind, index.themeRow);
                    WriteIndexPictureCell(page, entry, width, height, kind, false, index.themeRow);
                    break;
                default:
                    break;
                }
            }
            page.Write(QStringLiteral("\t\t</tr>\n"));
        }
        WriteIndexPageEnd(page);
        // The page is checked again on closing, so a page that cannot be completed ends the run
        // before the older gallery is touched.
        if (!page.Close()) {
            CannotCreate();
            return GalleryWriteResult::Failed;
        }
    }

    CopyThemeFiles(index.themeRow, work);
    // The designs differ in all their file names, so a second set lies beside the first without
    // replacing it.
    if (!s.sameAsIndex)
        CopyThemeFiles(gallery.themeRow, work);
    // The last chance to cancel: from here on the user's own files are changed.
    if (progress.CheckCancel())
        return GalleryWriteResult::Cancelled;

    // Comes before the folders are exchanged, so a failure here leaves the older folder in its
    // place.
    if (!WriteTopPage(topPage, QFileInfo(topPage).completeBaseName(), s.title)) {
        CannotCreate();
        return GalleryWriteResult::Failed;
    }
    // The new gallery takes the old one's place; the old one goes only once
    // the new one is there, and comes back when it cannot be.
    const QString aside = work + QStringLiteral(".old");
    if (QFileInfo::exists(aside))
        (void)QDir(aside).removeRecursively();
    // exists() follows a link and is false for one whose target is gone; the second test finds
    // such a link, which would otherwise stand in the way of the rename.
    const bool hadFolder = QFileInfo(folder).exists() || QFileInfo(folder).isSymLink();
    const bool movedAside = hadFolder && QDir().rename(folder, aside);
    // The working folder lies in the same parent folder, so putting it in place is a rename and
    // not a copy.
    if ((hadFolder && !movedAside) || !QDir().rename(work, folder)) {
        if (movedAside)
            (void)QDir().rename(aside, folder);
        CannotCreate();
        return GalleryWriteResult::Failed;
    }
    // The working folder now bears its final name, so the guard has nothing to remove.
    kept = true;
    if (movedAside) {
        // A link that stood in the folder's place goes alone, not what it
        // points at.
        if (QFileInfo(aside).isSymLink()) {
            (void)QFile::remove(aside);
        } else {
            (void)DeleteFolderContents(aside);
            (void)QDir().rmdir(aside);
        }
    }
    return GalleryWriteResult::Written;
}
