#include "pipeline/import/importfile.h"

#include "pipeline/crypto/encryptfile.h"
#include "pipeline/import/datefolders.h"
#include "pipeline/import/importkind.h"
#include "pipeline/import/importrun.h"
#include "pipeline/import/importsource.h"
#include "pipeline/import/itemnames.h"
#include "pipeline/import/storageformat.h"
#include "pipeline/import/storeitemfile.h"
#include "pipeline/sources/kezdraw.h"
#include "pipeline/sources/spoolfile.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daoworkspace.h"
#include "platform/imaging/exifthumb.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "store/db/dbdatabase.h"
#include "store/db/deferredcommitsync.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifxml.h"
#include "store/exif/itemdates.h"
#include "store/files/filefunctions.h"
#include "store/files/filekind.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/services/mainframe.h"
#include "store/services/mhtarchiver.h"
#include "store/services/progress.h"
#include "store/sidefiles/sidefiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString kNotImportable = QStringLiteral("このファイルはインポートできません。\n");
const QString kOldQuickTime = QStringLiteral("QuickTimeのバージョンが古いため、このファイルはインポートできま"
                                             "せん。バージョンを6.5以上にしてください。\n");
const QString kNoExtension = QStringLiteral(
    "拡張子のないファイルをインポートしようとしました。\nこのファイルはインポートできません。\n");
const QString kBadName = QStringLiteral("ファイル名が不正です。\nこのファイルはインポートできません。\n");
const QString kCannotExpand = QStringLiteral("ファイルを展開できません。\n処理を中断します。\n");
const QString kCannotConvert = QStringLiteral("ファイルをコンバートできません。\n処理を中断します。\n");
const QString kFolderFull = QStringLiteral("データの登録は、各フォルダ %1 件までです");
const QString kEmptyFile = QStringLiteral("空のファイルです。");
const QString kNotAPicture = QStringLiteral("ファイルの形式が正しくないか、壊れています。");
const QString kError = QStringLiteral("エラーが発生しました。\n処理を中断します。");

void PlainError()
{
    BringMainWindowToFront();
    ShowMessage(kError, QString(), MB_OK);
}

// The files or rows of earlier files of the run could not be kept.
void RunFailure(const CImportRun& run, const CdbDatabase* db)
{
    if (run.LastErrno() != ENOSPC && !db->LastErrorIsDiskFull()) {
        PlainError();
        return;
    }
    BringMainWindowToFront();
    ShowMessage(QStringLiteral("空き容量が不足しています。\n処理を中断します。"), QString(), MB_OK);
}

// The files of a page imported on its own could not be named: a full disk is
// told as such.
void NamingFailure(int err)
{
    BringMainWindowToFront();
    ShowMessage(err == ENOSPC ? QStringLiteral("空き容量が不足しています。\n処理を中断します。") : kError,
        QString(), MB_OK);
}

// A row the album could not take: a full disk is told as such, for it is the
// one cause the user can mend.
void DatabaseError(const CdbDatabase* db)
{
    if (!db->LastErrorIsDiskFull()) {
        PlainError();
        return;
    }
    BringMainWindowToFront();
    ShowMessage(QStringLiteral("空き容量が不足しています。\n処理を中断します。"), QString(), MB_OK);
}

// A file refused for what it holds: the message names the file the user chose
// and says why, so that one bad file among many can be found and understood.
void RefuseContent(const QString& sourcePath, const QString& reason)
{
    Warn(kNotImportable + sourcePath + u'\n' + reason);
}

// Why the imaging control could not load a file, in the user's words.
QString LoadFailureReason(short status)
{
    switch (status) {
    case IMG_ERROR_FILE_OPEN:
        return QStringLiteral("ファイルを開けません。");
    case IMG_ERROR_NO_MEMORY:
    case IMG_ERROR_IMAGE_TOO_LARGE:
        return QStringLiteral("画像が大きすぎます。");
    default:
        return kNotAPicture;
    }
}

bool Cancelled(IImportProgress* progress)
{
    return progress && progress->CheckCancel();
}

void SetPos(IImportProgress* progress, int pos)
{
    if (progress)
        progress->SetPos(pos);
}

// One page's transaction. Rows written inside it go together with the commit or
// not at all; an open transaction is rolled back when the page leaves early.
class PageTransaction
{
public:
    // `grouped`: inside the transaction of a run's group (see CImportRun),
    // which commits the page's rows with its group.
    PageTransaction(CdbDatabase* db, bool grouped)
        : m_db(db)
        , m_grouped(grouped)
    {
        try {
            m_db->m_pWorkspace->BeginTrans();
            m_open = true;
        } catch (const CDaoException& e) {
            m_db->m_strError = e.m_strDescription;
        }
    }
    ~PageTransaction() { rollback(); }
    PageTransaction(const PageTransaction&) = delete;
    PageTransaction& operator=(const PageTransaction&) = delete;

    bool isOpen() const { return m_open; }

    bool commit()
    {
        if (!m_open)
            return false;
        // In a run whose log flush failed, nothing more is committed: the
        // page goes back as a failed commit would.
        CDeferredCommitSync* run = CDeferredCommitSync::ActiveFor(m_db);
        if (run && !run->Healthy()) {
            m_db->m_strError = QString::fromLocal8Bit(std::strerror(EIO));
            rollback();
            return false;
        }
        m_open = false;
        // A commit that failed has taken the rows back. Its failure goes the
        // database's way, which closes an album found damaged and says so:
        // no later item is reported stored into a file that will not keep it.
        const bool committed = m_db->Guarded([&] {
            m_db->m_pWorkspace->CommitTrans();
            return true;
        });
        // The page's file is on the disk already; its rows follow in the
        // run's flush, while the caller goes on.
        if (committed && run && !m_grouped)
            run->Committed();
        return committed;
    }

    // Takes back every row of the page. When the engine cannot roll back, the item
    // row (with every row hanging off it) is deleted instead.
    void rollback(qint32 itemNo = 0)
    {
        if (!m_open)
            return;
        m_open = false;
        try {
            m_db->m_pWorkspace->Rollback();
            return;
        } catch (const CDaoException& e) {
            m_db->m_strError = e.m_strDescription;
        }
        // Best-effort clean-up of a page that has already failed.
        if (itemNo > 0)
            (void)m_db->DeleteItem(itemNo);
    }

private:
    CdbDatabase* m_db;
    bool m_grouped = false;
    bool m_open = false;
};

// Whether adding `pages` items would take the folder past its limit; the message
// is shown when it would.
bool FolderIsFull(CdbDatabase* db, qint32 folderNo, int pages, int limit)
{
    int count = 0;
    // A failed count is left in the error text and counts as an empty folder;
    // the page's own rows then fail and end the import.
    (void)db->CountFolderItems(folderNo, count);
    if (count + pages <= limit)
        return false;
    Warn(kFolderFull.arg(limit));
    return true;
}

// The page files of a spool conversion. A page file is as large as its page
// however small the spool file was: an import that does not take them all
// removes them at once instead of leaving them in the work folder.
struct SpoolPages {
    QString prefix; // empty: nothing was converted
    bool keep = false;
    SpoolPages() = default;
    SpoolPages(const SpoolPages&) = delete;
    SpoolPages& operator=(const SpoolPages&) = delete;
    ~SpoolPages()
    {
        if (prefix.isEmpty() || keep)
            return;
        // The conversion numbers its pages from 1 without gaps, also when it
        // stopped half-way.
        for (int page = 1;; ++page) {
            const QString file = prefix + QString::number(page) + QStringLiteral(".tif");
            if (!QFileInfo::exists(file) || !QFile::remove(file))
                break;
        }
    }
};

// The threads that render the thumbnails of imported pages, kept for the life
// of the program. A thread of its own per page would start every thumbnail
// with the quantiser's and the decoders' tables allocated, zeroed and faulted
// in afresh and the caches cold, which costs more than the thumbnail itself.
// Two, for a thumbnail takes a little longer than the rest of a page's work:
// with one, a run of pages would wait for it at every page. Jobs start in the
// order they are handed over.
class ThumbnailWorker
{
public:
    static constexpr int kThreads = 2;

    static ThumbnailWorker& Instance()
    {
        static ThumbnailWorker worker;
        return worker;
    }

    void Post(std::function<void()> task)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
    }

private:
    ThumbnailWorker()
    {
        for (int i = 0; i < kThreads; ++i)
            m_threads.emplace_back([this] { Run(); });
    }
    // At the program's end, after the jobs handed over have run.
    ~ThumbnailWorker()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void Run()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stop = false;
    std::vector<std::thread> m_threads; // last: they start once the members above are there
};

// A page's thumbnail rendered on the thumbnail worker, in a control of its own
// (g_WorkImage belongs to the calling thread), while the caller writes the
// page's row and stores its file. The destructor waits for a job still running,
// so that nothing of the page is at work once the page is done.
class ThumbnailRenderer
{
public:
    ThumbnailRenderer() = default;
    ~ThumbnailRenderer()
    {
        if (m_result.valid())
            m_result.wait();
    }
    ThumbnailRenderer(const ThumbnailRenderer&) = delete;
    ThumbnailRenderer& operator=(const ThumbnailRenderer&) = delete;

    // `keeper` keeps the memory of job.contents until the job has ended.
    void Start(const ItemThumbnailJob& job, std::shared_ptr<const void> keeper)
    {
        m_started = true;
        // The job holds its own copy of what it needs and the promise of its
        // result: it never refers to this renderer.
        auto promise = std::make_shared<std::promise<Result>>();
        m_result = promise->get_future();
        ThumbnailWorker::Instance().Post([promise, job, keeper = std::move(keeper)] {
            CLeadEx work;
            Result result;
            InitThumbData(&result.thumb);
            result.made = RenderItemThumbnail(job, work, &result.thumb);
            promise->set_value(std::move(result));
        });
    }
    bool Started() const { return m_started; }
    // RenderItemThumbnail's answer, the thumbnail into `thumb` when made.
    bool Wait(ThumbData* thumb)
    {
        if (!m_result.valid())
            return false;
        Result result = m_result.get();
        if (result.made)
            *thumb = std::move(result.thumb);
        return result.made;
    }

private:
    struct Result {
        bool made = false;
        ThumbData thumb;
    };
    std::future<Result> m_result;
    bool m_started = false;
};

bool IsJpegExtension(const QString& ext)
{
    return ext.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

bool IsHtmlPath(const QString& path)
{
    return path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
}

// Gives an 8-bit grey picture the ascending grey palette so that it is stored as
// grey levels whatever palette it came with.
void MakeGreyRamp(CLeadEx& control)
{
    for (short i = 0; i < 256; ++i)
        control.SetPaletteEntry(i, quint32(i) | quint32(i) << 8 | quint32(i) << 16);
    control.SetColorResolution(8, IMG_PALETTE_GIVEN, 0, 256);
}

// Whether the picture file is a colour JPEG that the storage rules keep byte for
// byte, read from its header alone (from its bytes when they are held).
bool StoredAsIs(const QString& path, const QByteArray* contents, const QString& ext)
{
    short format = 0, bits = 0, quality = 0;
    QString extension = ext;
    quint8 keep = 1;
    if (contents)
        GetStorageFormat(&g_WorkImage, *contents, &format, &bits, &quality, &extension, &keep, 1);
    else
        GetStorageFormat(&g_WorkImage, path, &format, &bits, &quality, &extension, &keep, 1);
    const bool jpeg = format == 10 || format == 21 || format == 23 || format == 98 || format == 101;
    if (!jpeg || bits != 24 || !keep)
        return false;
    const short formatBefore = format, bitsBefore = bits;
    ApplyStoragePreference(&format, &bits, &quality, &extension);
    return IsCompatibleItemKind(formatBefore, format, bitsBefore, bits);
}

} // namespace

int ImportFile(CdbDatabase* db, IImportProgress* progress, ItemData* outItem, ThumbData* outThumb,
    QString& sourcePath, QString& folderPath, const QString* itemName, const QPoint* thumbPos, bool isScan,
    const QString* itemText, FolderData* folder, bool* outFolderCreated,
    [[maybe_unused]] const FolderData* parentNode, bool overrideDateSort, bool dateSort)
{
    if (outFolderCreated)
        *outFolderCreated = false;
    if (!db || !folder)
        return IMPORT_FAILED;
    const MainFrameSettings& settings = MainFrame().Settings();

    CImportRun* run = CImportRun::ActiveFor(db);
    // What an import killed on the way left is taken care of first (a run has
    // done so at its start); from here the sweeps of this process stand aside.
    if (!run)
        (void)RecoverInterruptedImports(db);
    const ImportWorkScope underWay;
    // The page files of a page imported on its own are noted here before they
    // take their names (see CImportJournal).
    CImportJournal pageJournal(db->m_strPath, CImportJournal::Page);

    const bool sorted = overrideDateSort ? dateSort : settings.KankyoImportDate != 0;
    if (sorted) {
        switch (ImportDateFolder(db, sourcePath, folder, folderPath, outFolderCreated)) {
        case DATE_FOLDER_READY:
            break;
        case DATE_FOLDER_REFUSED:
            return IMPORT_REFUSED;
        }
    }

    WaitCursor wait;
    SetPos(progress, 0);
    if (Cancelled(progress))
        return IMPORT_FAILED;

    if (CheckDestFolder(folderPath, QStringLiteral("インポート")))
        return IMPORT_FAILED;
    // Hidden work files a killed import left in the folder, whose writer is gone.
    if (!run || run->FirstVisit(folderPath))
        (void)RemoveAbandonedWorkFiles(folderPath.chopped(1));

    QString name = itemName ? *itemName : sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);

    // A name without an extension gets its own message before the kind test,
    // which would refuse it as a file of no known kind.
    if (!name.contains(QLatin1Char('.'))) {
        Warn(kNoExtension + sourcePath);
        return IMPORT_REFUSED;
    }

    switch (GetFileKind(name)) {
    case 1:
        Warn(kNotImportable + sourcePath);
        return IMPORT_REFUSED;
    case 2:
        Warn(kOldQuickTime + sourcePath);
        return IMPORT_REFUSED;
    default:
        break;
    }

    // The file is read once, here: its kind, pages, EXIF block, side file,
    // thumbnail and stored copy all come from these bytes, a copy the kernel
    // makes in the folder at once and the one stored when the file is kept as
    // it is. A file that is not held (too large, or unreadable, which the kind
    // test then reports) is read by its name.
    ImportSource source;
    (void)source.Read(sourcePath, folderPath);
    const QByteArray* contents = source.Held() ? &source.Bytes() : nullptr;

    const bool encrypted = (contents ? EncryptStateOfHead(*contents) : GetEncryptState(sourcePath)) == 1;
    int kind = 0;
    if (DetectImportKind(&kind, sourcePath, true, contents))
        return IMPORT_REFUSED;

    // An empty file holds nothing to file; without this test it would be taken
    // as a file of no known kind, stored, and refused only once no thumbnail
    // could be made of it.
    if ((contents ? source.Size() : QFileInfo(sourcePath).size()) == 0) {
        RefuseContent(sourcePath, kEmptyFile);
        return IMPORT_REFUSED;
    }

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        Warn(kNoExtension + sourcePath);
        return IMPORT_REFUSED;
    }
    if (dot == 0) {
        Warn(kBadName + sourcePath);
        return IMPORT_REFUSED;
    }

    // Pages, and the conversions that make them.
    int pageCount = 1;
    QString tmpDir;
    SpoolPages spoolPages;
    if (kind == IK_PICTURE && !encrypted) {
        // Asking for a page far beyond any real one reports the whole page count.
        if ((contents ? g_WorkImage.Info().ReadMemoryInfo(*contents, 1999, 0)
                      : g_WorkImage.Info().ReadFileInfo(sourcePath, 1999, 0))
            == 0)
            pageCount = qMax<int>(1, g_WorkImage.Info().InfoPageCount());
    } else if (kind == IK_SPOOL) {
        // A spool file makes at least one page: a full folder refuses it before
        // anything is converted.
        if (FolderIsFull(db, folder->FolderNo, 1, settings.FolderItemLimit()))
            return IMPORT_FAILED;
        if (progress)
            progress->SetFileStatusText(QStringLiteral(" の変換中です。"));
        g_DesktopManager.ClearWorkDirs();
        tmpDir = g_DesktopManager.GetTmpDir();
        if (tmpDir.isEmpty()) {
            Warn(kCannotExpand + sourcePath);
            return IMPORT_FAILED;
        }
        spoolPages.prefix = tmpDir + QStringLiteral("/NTFORMAT");
        pageCount = ConvertUniToTiff(sourcePath, spoolPages.prefix);
        if (pageCount <= 0) {
            Warn(kCannotExpand + sourcePath);
            return IMPORT_FAILED;
        }
    } else if (kind == IK_DRAWING) {
        QByteArray block;
        qsizetype size = 0;
        if (ReadKezDraw(block, size, sourcePath) != KEZDRAW_OK) {
            Warn(kCannotConvert + sourcePath);
            return IMPORT_FAILED;
        }
        // A drawing that decodes to no picture would be stored and thumbnailed from
        // whatever the control held before.
        if (g_WorkImage.LoadImageFromMemoryGuarded(block, 1, 1, 1, qint32(size)) != 0) {
            Warn(kCannotConvert + sourcePath);
            return IMPORT_FAILED;
        }
        name = name.left(name.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".bmp");
    }

    if (Cancelled(progress))
        return IMPORT_FAILED;

    const qint32 folderNo = folder->FolderNo;
    if (FolderIsFull(db, folderNo, pageCount, settings.FolderItemLimit()))
        return IMPORT_FAILED;

    if (pageCount != 1)
        name = MakeUniquePageBaseTitle(db, folderNo, name);
    if (CheckImportFileName(name, pageCount))
        return IMPORT_REFUSED;

    ItemData item;
    ThumbData thumb;
    for (int page = 1; page <= pageCount; ++page) {
        SetPos(progress, 0);
        if (Cancelled(progress))
            return IMPORT_FAILED;

        const qsizetype split = name.lastIndexOf(QLatin1Char('.'));
        QString title = name.left(split);
        QString ext = name.mid(split + 1);
        quint8 keepOriginal = pageCount == 1 ? 1 : 0;
        bool useExifThumb = false;
        bool hasExif = false;
        bool haveEarlyThumb = false;
        ThumbData earlyThumb;
        // An EXIF thumbnail comes from the source alone: it is rendered while
        // the page's row and file are made, and in a run while the next file
        // is read and examined too.
        const auto thumbRenderer = std::make_shared<ThumbnailRenderer>();
        short format = 0, bits = 0, quality = 0;
        QString pageFile;

        const bool picture = (kind == IK_PICTURE && !encrypted) || kind == IK_SPOOL || kind == IK_DRAWING;
        if (picture) {
            if (pageCount > 1) {
                title += PageSuffix(page);
                if (progress)
                    progress->SetImportingText(PageSuffix(page));
            }
            short status = 0;
            const auto loadPage = [&](qint32 number) {
                return contents ? g_WorkImage.LoadImageFromMemoryGuarded(
                           *contents, 0, number, 1, qint32(contents->size()))
                                : g_WorkImage.LoadImageGuarded(sourcePath, 0, number, 1, 1);
            };
            if (kind == IK_SPOOL) {
                ext = QStringLiteral("tif");
                const QString dir = g_DesktopManager.GetTmpDir();
                if (dir.isEmpty()) {
                    PlainError();
                    return IMPORT_FAILED;
                }
                pageFile = dir + QStringLiteral("/NTFORMAT%1.tif").arg(page);
                status = g_WorkImage.LoadImageGuarded(pageFile, 0, 1, 1, 1);
            } else if (kind == IK_PICTURE) {
                QByteArray block;
                qsizetype size = 0;
                QString date;
                const int colourPreference = settings.KankyoImageAutoCmp[3];
                // Whether the file carries an EXIF block at all decides its side
                // file and shooting date; only a block with a thumbnail spares
                // loading the picture. Editors, phones and EXIF tools often write
                // the block without a thumbnail.
                const auto exifBlock = [&](int mode) {
                    return contents ? ExtractExifThumbToDib(sourcePath, *contents, block, size, date, mode)
                                    : ExtractExifThumbToDib(sourcePath, block, size, date, mode);
                };
                hasExif = exifBlock(EXIF_MODE_TEST) == EXIF_OK;
                const bool exif = hasExif && exifBlock(EXIF_MODE_THUMB) == EXIF_OK;
                if (exif && (colourPreference == 0 || colourPreference == 1)) {
                    useExifThumb = true;
                    // The page has no item number yet, nor annotations: the
                    // thumbnail is given the number once the row has it.
                    ItemData probe;
                    probe.ItemType = IT_PICTURE;
                    probe.Ext = ext;
                    ItemThumbnailJob job;
                    if (PrepareItemThumbnail(1, probe, sourcePath, 0, isScan, db, &job)) {
                        if (contents)
                            job.contents = *contents;
                        thumbRenderer->Start(job, source.BytesKeeper());
                    }
                } else if (!exif && pageCount == 1 && !isScan && StoredAsIs(sourcePath, contents, ext)) {
                    // A colour JPEG that is stored byte for byte is never needed
                    // whole: its thumbnail comes from a scaled decode of the file.
                    ItemData probe;
                    probe.ItemType = IT_PICTURE;
                    probe.Ext = ext;
                    ThumbData early;
                    InitThumbData(&early);
                    ItemThumbnailJob job;
                    const bool prepared = PrepareItemThumbnail(1, probe, sourcePath, 0, false, db, &job);
                    if (prepared && contents)
                        job.contents = *contents;
                    if (prepared && RenderItemThumbnail(job, g_WorkImage, &early)) {
                        earlyThumb = early;
                        haveEarlyThumb = true;
                    } else if (early.ItemNo == -1) {
                        status = -1; // the file cannot be decoded, as a full load would find
                    } else {
                        status = loadPage(page);
                    }
                } else {
                    status = loadPage(page);
                }
            }
            if (status != 0) {
                // A file that is no picture of its kind is this file's problem,
                // not the operation's: while nothing of it is written yet it is
                // refused and the caller goes on with its next file.
                if (kind == IK_PICTURE && page == 1) {
                    RefuseContent(sourcePath, LoadFailureReason(status));
                    return IMPORT_REFUSED;
                }
                PlainError();
                return IMPORT_FAILED;
            }

            if (isScan) {
                keepOriginal = 0;
                ApplyScanRotation(&g_WorkImage);
            }
            if (kind == IK_PICTURE && contents) {
                GetStorageFormat(
                    &g_WorkImage, *contents, &format, &bits, &quality, &ext, &keepOriginal, page);
            } else if (kind == IK_PICTURE) {
                GetStorageFormat(
                    &g_WorkImage, sourcePath, &format, &bits, &quality, &ext, &keepOriginal, page);
            } else if (kind == IK_SPOOL) {
                keepOriginal = 0;
                GetStorageFormat(&g_WorkImage, pageFile, &format, &bits, &quality, &ext, &keepOriginal, 1);
            } else {
                keepOriginal = 0;
                format = 6;
                bits = 1;
                quality = 0;
            }
            const short formatBefore = format;
            const short bitsBefore = bits;
            if (bits == 8 && !useExifThumb && g_WorkImage.IsGrayscale()) {
                MakeGreyRamp(g_WorkImage);
                bits = 0;
                ApplyStoragePreference(&format, &bits, &quality, &ext);
                if (bits == 0)
                    bits = 8;
            } else {
                // Two colours other than black and white are kept as a palette.
                const bool twoColours = bits == 1 && !useExifThumb && !IsBlackAndWhitePicture(g_WorkImage);
                ApplyStoragePreference(&format, &bits, &quality, &ext, twoColours);
            }
            if (keepOriginal && !IsCompatibleItemKind(formatBefore, format, bitsBefore, bits))
                keepOriginal = 0;
        }

        SetPos(progress, 40);
        if (Cancelled(progress))
            return IMPORT_FAILED;

        if (kind == IK_WEB && IsHtmlPath(sourcePath)) {
            const QString work = g_DesktopManager.GetTmpDir() + QLatin1Char('/');
            ext = QStringLiteral("mht");
            const QString mhtPath = work + title + QStringLiteral(".mht");
            QStringList taken;
            MhtWriter().Html2Mht(sourcePath, mhtPath, work, taken);
            // Pages beyond the archiver's limits stay links: the user learns
            // which, so that an archive that lacks them is no surprise.
            if (const QStringList leftOut = MhtWriter().LeftOut(); !leftOut.isEmpty()) {
                QStringList shown = leftOut.mid(0, 10);
                if (leftOut.size() > shown.size())
                    shown << QStringLiteral("ほか %1 ページ").arg(leftOut.size() - shown.size());
                Warn(QStringLiteral(
                         "ページ数または階層が多すぎるため、次のページは取り込まずにリンクとして残し"
                         "ました。\n")
                    + shown.join(u'\n'));
            }
            sourcePath = mhtPath;
            // What is stored now is the archive made of the page.
            contents = nullptr;
        }

        item = ItemData();
        InitImportItemData(&item, kind, ext);
        if (encrypted)
            item.ExtFlag |= 1;

        if (Cancelled(progress))
            return IMPORT_FAILED;

        int counter = 1;
        item.Title = MakeUniqueFileTitle(nullptr, 0, &counter, folderPath, title, QString(), ext);
        item.FolderNo = folderNo;
        bool found = false;
        int foundNo = 0;
        // A failed look-up counts as not found (the error text keeps it); the
        // title is free on disk, and the row's insert decides.
        (void)db->FindItemByName(folderNo, item.Title, ext, found, foundNo);
        if (found) {
            ++counter;
            item.Title = MakeUniqueFileTitle(
                db, folderNo, &counter, folderPath, title, NumberingSuffix(counter), ext);
        }

        // In a run, the group of the files before is committed once it is
        // full, as late as this, so that the last of its files reach the disk
        // while this one is read and examined; what of it could not be kept
        // ends the run here, before this page writes anything.
        if (run && !run->MakeRoom()) {
            RunFailure(*run, db);
            return IMPORT_FAILED;
        }
        // The page's file and side file wait under temporary names for the
        // group's end, its rows in the group's transaction.
        const bool grouped = run && run->JoinGroup();
        CPendingPageFiles pending(grouped ? run : nullptr);
        PageTransaction transaction(db, grouped);
        if (!transaction.isOpen() || !db->AddItem(item)) {
            // Without its row the item must not be stored at all.
            DatabaseError(db);
            return IMPORT_FAILED;
        }
        // The number is new to the album, but a page whose rows were never
        // committed may have had it: whatever lies under it beside the album
        // is not this item's, and a picture without EXIF must not show
        // another's.
        DeleteItemSideFilesIn(db->GetItemDataFolder(), item.ItemNo);
        SetPos(progress, 44);

        // The side file goes beside the database that holds the row: another
        // album's side file of the same number must never be touched. A picture
        // stored byte for byte has the source's bytes, so its side file is made
        // from the source while the picture is copied. Like the page's file it
        // waits under a name of its own and is named with it, both on the disk
        // before the row is committed.
        const bool exifSideFile = hasExif && IsJpegExtension(item.Ext);
        ItemExifXmlWriter sideFile;
        if (exifSideFile && keepOriginal != 0)
            sideFile.Start(db->m_strPath, item, sourcePath, false, contents ? *contents : QByteArray(), true);
        // The side files of a page that goes back, once no writer is at work on
        // them any more (a later item may be given the same number).
        auto dropSideFiles = [&] {
            (void)sideFile.Wait(); // its result no longer matters: the file goes
            if (!sideFile.Unflushed().isEmpty())
                QFile::remove(sideFile.Unflushed());
            DeleteItemSideFilesIn(db->GetItemDataFolder(), item.ItemNo);
        };

        // The file is written under a hidden name and takes its own with its
        // group, or just before the page's commit: never a name without its
        // row. The copy examined goes to the disk from now on.
        const bool storeLater = grouped && keepOriginal != 0 && picture && source.Staged();
        if (storeLater ? StoreItemFileLater(progress, folderPath, item.Title, ext, source, &pending)
                       : StoreItemFilePending(progress, kind, folderPath, item.Title, ext, format, bits,
                           quality, sourcePath, keepOriginal != 0, contents ? &source : nullptr, &pending)) {
            transaction.rollback(item.ItemNo);
            if (sideFile.Started())
                dropSideFiles();
            return IMPORT_FAILED;
        }
        PassImportStep(ImportStep::PageStored);
        const QString storedPath = folderPath + item.Title + QLatin1Char('.') + item.Ext;
        // Where the file is until it is named.
        const QString writtenPath = pending.TemporaryOf(storedPath);
        auto dropStoredFile = [&] {
            pending.Discard();
            pageJournal.Clear();
        };
        // A page that fails once its file is stored leaves nothing behind: its
        // rows go with the transaction, its file and side files are deleted.
        auto failStoredPage = [&] {
            transaction.rollback(item.ItemNo);
            dropStoredFile();
            dropSideFiles();
            DatabaseError(db);
            return IMPORT_FAILED;
        };

        SetPos(progress, 86);
        ThumbPosData pos;
        pos.ItemNo = item.ItemNo;
        if (thumbPos && pageCount == 1) {
            pos.ThumbPosX = thumbPos->x();
            pos.ThumbPosY = thumbPos->y();
        }
        g_DesktopManager.StoreThumbPos(db, pos);

        thumb = ThumbData();
        InitThumbData(&thumb);
        // In a run, a thumbnail still being rendered is left to finish while
        // the next file is read and examined; its row joins the group before
        // the next page's (see CImportRun). Only where no caller waits for
        // this page's records, and for a file of one page, whose failed
        // thumbnail refuses just that file and lets the run go on.
        const bool thumbLater
            = grouped && !encrypted && !outItem && !outThumb && pageCount == 1 && thumbRenderer->Started();
        if (thumbLater) {
            // Stored by the run, or refused there with the same message as below.
        } else if (haveEarlyThumb) {
            // Made from the file before it was stored; dated as a thumbnail made
            // from the picture held, so that the data pane makes it again once.
            thumb = earlyThumb;
            thumb.ItemNo = item.ItemNo;
            thumb.ThumbDateTime = COleDateTime::GetCurrentTime();
            g_DesktopManager.StoreThumbnail(db, thumb);
        } else if (!encrypted) {
            // A picture is taken from the control (or its EXIF thumbnail from the
            // source); anything else from the stored file, which is the
            // destination album's whatever album is current.
            const QString thumbSource = useExifThumb ? sourcePath : picture ? QString() : writtenPath;
            const bool made = thumbRenderer->Started()
                ? thumbRenderer->Wait(&thumb)
                : MakeItemThumbnail(1, &thumb, item, thumbSource, 0, isScan, db);
            if (made)
                thumb.ItemNo = item.ItemNo;
            if (!made) {
                // The page's rows and its file go again, so a file of one page
                // leaves nothing behind: a refusal, and the caller goes on.
                transaction.rollback(item.ItemNo);
                dropStoredFile();
                if (sideFile.Started())
                    dropSideFiles();
                RefuseContent(sourcePath, kNotAPicture);
                return page == 1 ? IMPORT_REFUSED : IMPORT_FAILED;
            }
            g_DesktopManager.StoreThumbnail(db, thumb);
        }
        SetPos(progress, 95);
        g_WorkImage.SetPictureHandle(0);

        if (itemText && !itemText->isEmpty()) {
            ItemTextData text;
            text.ItemNo = item.ItemNo;
            text.TextDateTime = GetNowSeconds();
            text.Text = *itemText;
            // The text is part of the page: without it the page goes back.
            if (!db->SetItemText(text))
                return failStoredPage();
        }

        bool dated = false;
        if (exifSideFile) {
            // A file whose information cannot be read still gets one, its sizes
            // 0. The date is taken from the document written rather than read
            // back from its file.
            ExifXmlDocument written;
            bool sideFileWritten = false;
            QString unflushed;
            if (sideFile.Started()) {
                sideFileWritten = sideFile.Wait(&written);
                unflushed = sideFile.Unflushed();
            } else {
                ExifPictureInfo info;
                (void)ReadExifPictureInfo(writtenPath, &info);
                sideFileWritten = WriteItemExifXmlAt(
                    db->m_strPath, item, writtenPath, false, info, &written, nullptr, &unflushed);
            }
            if (sideFileWritten && !unflushed.isEmpty())
                pending.Add(-1, unflushed, ExifSideFilePath(db->m_strPath, item.ItemNo), true);
            COleDateTime date;
            if (sideFileWritten && ExifDateTimeOf(written, date)) {
                item.ItemDateTime = date;
                dated = true;
            }
        }
        if (!dated) {
            // The stored file carries the source's modification time; read it
            // from the file itself, which also serves an album that is not the
            // current one.
            QDateTime modified = QFileInfo(writtenPath).lastModified().toLocalTime();
            if (modified.isValid()) {
                const QTime t = modified.time();
                modified.setTime(QTime(t.hour(), t.minute(), t.second()));
                item.ItemDateTime = COleDateTime(modified);
            }
        }
        if (!db->UpdateItem(CdbDatabase::UPD_DATE, item))
            return failStoredPage();
        // Outside a run the page's files take their names now, just before
        // its rows are committed; in a run, with their group.
        if (!grouped) {
            if (const int err = pending.NameAlone(item.ItemNo, pageJournal); err != 0) {
                transaction.rollback(item.ItemNo);
                dropStoredFile();
                dropSideFiles();
                NamingFailure(err);
                return IMPORT_FAILED;
            }
            PassImportStep(ImportStep::PageNamed);
        }
        if (!transaction.commit())
            return failStoredPage();
        if (!grouped) {
            PassImportStep(ImportStep::PageCommitted);
            pending.KeepNamed();
            pageJournal.Clear();
        }
        if (thumbLater) {
            pending.SetFinisher([renderer = thumbRenderer, db, itemNo = item.ItemNo, sourcePath](bool write) {
                ThumbData made;
                InitThumbData(&made);
                const bool rendered = renderer->Wait(&made);
                if (!write)
                    return true;
                if (!rendered) {
                    // The run takes back the page's rows and files; its side
                    // files go here, as an unrendered page's do.
                    DeleteItemSideFilesIn(db->GetItemDataFolder(), itemNo);
                    RefuseContent(sourcePath, kNotAPicture);
                    return false;
                }
                made.ItemNo = itemNo;
                g_DesktopManager.StoreThumbnail(db, made);
                return true;
            });
        }
        if (grouped)
            run->AddPage(item.ItemNo, std::move(pending), contents ? source.Size() : 0);
        SetPos(progress, 100);
    }

    spoolPages.keep = true;
    if (pageCount == 1) {
        if (outItem)
            *outItem = item;
        if (outThumb)
            *outThumb = thumb;
    }
    return IMPORT_DONE;
}
