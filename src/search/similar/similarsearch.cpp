#include "search/similar/similarsearch.h"

#include "platform/fs/regularfile.h"
#include "platform/imaging/leadex.h"
#include "platform/simrel/simrel.h"
#include "platform/simrel/simreldecode.h"
#include "platform/simrel/simrelfeaturefile.h"
#include "platform/ui/messagebox.h"
#include "search/targets/searchtargets.h"
#include "shell/progress/dlgprogresstext.h"
#include "store/db/batchtransaction.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/services/mainframe.h"
#include "store/services/textsearchdata.h"
#include "store/sidefiles/sidefiles.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kCaption = QStringLiteral("似たもの検索");

// The library's handles, released in the order the library asks for.
struct Handles {
    SimrelEnv* env = nullptr;
    SimrelExtractor* extractor = nullptr;
    SimrelNormaliser* normaliser = nullptr;
    SimrelSearch* search = nullptr;
    ~Handles()
    {
        if (search)
            SimrelSearchPost(search);
        if (normaliser)
            SimrelImageNormPost(normaliser);
        if (extractor)
            SimrelExtFeatPost(extractor);
        if (env)
            SimrelEnvFinish(env);
    }
};

// The least size on each side of a picture read for its features other than
// by the direct JPEG decode.
constexpr int kFeatureLoadSide = 1024;

bool StartsLikeJpeg(const QString& path)
{
    QFile f;
    if (!OpenRegularFile(f, path))
        return false;
    const QByteArray head = f.read(3);
    return head.size() == 3 && head == QByteArray("\xFF\xD8\xFF", 3);
}

bool DecodeFile(const QString& path, SimrelDecoded* out)
{
    // Only a regular file: a pipe under an item's name would stop the search.
    const int fd = OpenRegularFileDescriptor(path);
    FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const int status = DecodeJpegForFeatures(file, out);
    std::fclose(file);
    return status == 0;
}

// Waits a moment with events going on, so that the count can be read.
void Linger(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void Failed(const QString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

const QString kDatabaseFailed
    = QStringLiteral("アルバムのデータベースを読み書きできなかったため、検索を中止しました。");

} // namespace

void SimilarSearchWeights(int method, float weights[3])
{
    static const float table[4][3]
        = {{1.0f, 1.0f, 1.0f}, {2.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    const int row = method >= 0 && method < 4 ? method : 0;
    for (int i = 0; i < 3; ++i)
        weights[i] = table[row][i];
}

bool DecodeForFeatures(const QString& path, const QString& workPath, SimrelDecoded* out, QString* decodedFrom)
{
    // The picture's memory is kept for this one.
    out->width = out->height = 0;
    out->size = 0;
    out->pixels.clear();
    // A JPEG is what the work file would be; decoding it directly spares a second
    // compression of the picture.
    if (StartsLikeJpeg(path) && DecodeFile(path, out)) {
        *decodedFrom = path;
        return true;
    }
    // The features are taken from a picture whose shorter side is a few
    // hundred pixels: a JPEG the direct decode refused (one cut short) is read
    // at a fraction of its size, never whole.
    CLeadEx control;
    control.SetLoadSizeHint(kFeatureLoadSide, kFeatureLoadSide);
    if (control.LoadImageGuarded(path, 0, 1, 1, 1) != 0)
        return false;
    const short saved = control.SaveImageFixTiff(workPath, 10, 24, 2, 0);
    control.SetPictureHandle(0);
    if (saved != 0 || !DecodeFile(workPath, out))
        return false;
    *decodedFrom = workPath;
    return true;
}

bool RunSimilarSearch(const SearchTargetData& target, int similarity, int method, const QString& queryPath,
    IProgress* progress, QWidget* owner)
{
    std::unique_ptr<CDlgProgressText> own;
    if (!progress) {
        own = std::make_unique<CDlgProgressText>(QStringLiteral("検索中..."));
        own->Create(owner);
        progress = own.get();
    }
    progress->SetWindowText(QStringLiteral("検索中..."));
    const double threshold = similarity * 0.01;
    CdbDatabase& db = g_DesktopManager.m_db;
    const QString workPath = g_DesktopManager.GetTmpDir() + QStringLiteral("/SIMRELWork.jpg");
    const QString convertedQuery = g_DesktopManager.GetTmpDir() + QStringLiteral("/SIMRELQueryWork.jpg");
    QString queryCopyFrom = queryPath;
    Handles h;
    bool ok = false;
    int hits = 0;

    // Every way out ends here: the search values of the frame, the copy of the
    // query picture for the source-image pane, the handles (by Handles).
    auto finish = [&](bool result) {
        MainFrameSettings& s = MainFrame().Settings();
        s.SearchProcType = 2;
        s.m_nSearchSort = 10;
        s.SelectSearchTag = 0;
        const QString queryCopy = g_DesktopManager.GetSimrelQueryPath();
        if (queryCopyFrom != queryCopy) {
            QFile::remove(queryCopy);
            QFile::copy(queryCopyFrom, queryCopy);
        }
        QFile::remove(workPath);
        QFile::remove(convertedQuery);
        own.reset();
        return result;
    };

    if (!db.ClearSearchHits()) {
        Failed(kDatabaseFailed);
        return finish(false);
    }
    const QString featureFolder = FeatureFolderOf(CurrentAlbumDbPath());
    if (SimrelEnvInit(&h.env) != 0 || SimrelExtFeatInit(h.env, &h.extractor) != 0) {
        Failed(QStringLiteral("似たもの検索の準備ができませんでした。"));
        return finish(false);
    }
    if (featureFolder.isEmpty() || !QDir().mkpath(featureFolder)
        || SimrelExtFeatSetCodePath(h.extractor, featureFolder) != 0) {
        Failed(QStringLiteral("特徴データのフォルダを作成できませんでした。\n%1").arg(featureFolder));
        return finish(false);
    }

    if (!db.FirstSimilarTargets(target) || !db.FirstSearchWorkItem()) {
        Failed(kDatabaseFailed);
        return finish(false);
    }
    progress->SetRange(0, db.CountSearchWork() + 1);
    progress->SetPos(0);
    std::vector<int32_t> candidates;
    // One picture's memory for every candidate in turn.
    SimrelDecoded picture;
    bool databaseFailed = !VisitSearchWorkItems(db, [&](const ItemData& item) {
        QString path;
        if (SearchTargetPicture(item, &path)) {
            const simrel::SourceStamp stamp = simrel::StampOf(path);
            // A feature joins as it is only while it checks and the picture is the
            // one it was taken from; otherwise it is taken afresh.
            if (stamp.size >= 0
                && SimrelFeatFileCurrent(featureFolder, item.ItemNo, stamp.size, stamp.time) == 0) {
                candidates.push_back(item.ItemNo);
            } else if (stamp.size >= 0) {
                QString from;
                if (DecodeForFeatures(path, workPath, &picture, &from)
                    && SimrelExtFeatSetSource(h.extractor, stamp.size, stamp.time) == 0
                    && SimrelExtFeature(
                           h.extractor, picture.pixels.data(), picture.width, picture.height, item.ItemNo)
                        == 0)
                    candidates.push_back(item.ItemNo);
            }
        }
        // A cancel stops the collecting; what was collected is still searched.
        if (progress->CheckCancel())
            return false;
        progress->SetPos(int(candidates.size()));
        return true;
    });
    if (databaseFailed) {
        Failed(kDatabaseFailed);
        return finish(false);
    }

    if (SimrelImageNormInit(h.env, &h.normaliser) != 0
        || SimrelImageNormSetCodePath(h.normaliser, featureFolder) != 0) {
        Failed(QStringLiteral("似たもの検索の準備ができませんでした。"));
        return finish(false);
    }
    if (candidates.empty()) {
        ShowMessage(
            QStringLiteral("検索先にデータがありませんでした。"), kCaption, MB_OK | MB_ICONINFORMATION);
        return finish(false);
    }
    if (SimrelImageNormSetIndex(h.normaliser, candidates.data(), int(candidates.size())) != 0
        || SimrelSearchInit(h.env, &h.search) != 0) {
        Failed(QStringLiteral("似たもの検索の準備ができませんでした。"));
        return finish(false);
    }

    SimrelDecoded query;
    QString queryFrom;
    if (!DecodeForFeatures(queryPath, workPath, &query, &queryFrom)
        || SimrelExtFeatSearch(h.extractor, h.search, query.pixels.data(), query.width, query.height) != 0) {
        Failed(QStringLiteral("検索元の画像を読み込めませんでした。\n%1").arg(queryPath));
        return finish(false);
    }
    // The converted picture is what the source-image pane can show.
    if (queryFrom == workPath) {
        QFile::remove(convertedQuery);
        if (QFile::rename(workPath, convertedQuery))
            queryCopyFrom = convertedQuery;
    }
    query = SimrelDecoded();

    float weights[3];
    SimilarSearchWeights(method, weights);
    int count = 0;
    if (SimrelImageNormSetWeight(h.normaliser, weights) != 0
        || SimrelSearchSimilarity(h.search, h.normaliser, candidates.data(), int(candidates.size())) != 0
        || SimrelSearchResultSort(h.search, 0) != 0 || SimrelSearchResultNum(h.search, &count) != 0) {
        Failed(QStringLiteral("類似度を計算できませんでした。"));
        return finish(false);
    }
    candidates.clear();
    // All hits under one transaction rather than a flush of the album each; a
    // hit that cannot be written ends the list with the ones before it kept.
    {
        CBatchTransaction batch(db);
        databaseFailed = !batch.open();
        for (int i = 0; !databaseFailed && i < count; ++i) {
            int32_t itemNo = 0;
            double value = 0.0;
            if (SimrelSearchGetResult(h.search, i, &itemNo, &value) != 0)
                continue;
            // The stored similarity is rounded the same way when the hits are shown.
            if (value + 0.00000001 >= threshold) {
                if (!db.AddSimilarityHit(itemNo, value)) {
                    databaseFailed = true;
                    break;
                }
                ++hits;
            }
        }
        if (batch.open() && !batch.commit()) {
            databaseFailed = true;
            hits = 0;
        }
    }
    progress->SetText(hits > 0 ? QStringLiteral("%1 件見つかりました。").arg(hits) : QString());
    if (own)
        Linger(1000);
    ok = !databaseFailed;
    if (databaseFailed)
        Failed(kDatabaseFailed);
    else if (hits == 0)
        ShowMessage(QStringLiteral("見つかりませんでした。"), kCaption, MB_OK | MB_ICONINFORMATION);
    return finish(ok);
}
