#include "search/blur/blursearch.h"

#include "browser/launch/blurservices.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "search/targets/searchtargets.h"
#include "shell/progress/dlgprogresstext.h"
#include "store/db/batchtransaction.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/services/mainframe.h"
#include "store/services/progress.h"
#include "store/services/textsearchdata.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const QString kCaption = QStringLiteral("手ぶれ・ピンぼけ画像検索");

bool Unanalysed(const ItemData& item)
{
    return item.TebureLen == -1.0f && item.TebureAngle == -1.0f && item.PinbokeRadius == -1.0f;
}

struct BlurHit {
    qint32 itemNo;
    double value;
};

// The run's hits under one transaction: a commit each would flush the album
// once per hit. A hit that cannot be written ends the list, the ones before it
// kept; false then.
bool WriteHits(CdbDatabase& db, const std::vector<BlurHit>& hits)
{
    CBatchTransaction batch(db);
    if (!batch.open())
        return false;
    bool ok = true;
    for (const BlurHit& hit : hits) {
        if (!db.AddBlurHit(hit.itemNo, hit.value, -1.0)) {
            ok = false;
            break;
        }
    }
    return batch.commit() && ok;
}

// Pictures up to this longer side are decoded whole for their analysis: a blur
// of a few pixels of a camera picture is only seen in its own pixels. Bigger
// ones are decoded reduced to about kReducedSide, so that the memory stays
// bounded whatever the file claims.
constexpr double kWholeSide = 6000.0;
constexpr double kReducedSide = 4000.0;

// The refused pictures' names under the count, at most a screenful.
QString RefusedMessage(const QStringList& names)
{
    QString text = QStringLiteral("手ぶれ・ピンぼけの解析を行うことができなかった画像が %1 枚ありました。")
                       .arg(names.size());
    constexpr int kShown = 20;
    text += u'\n';
    for (int i = 0; i < names.size() && i < kShown; ++i)
        text += u'\n' + names[i];
    if (names.size() > kShown)
        text += QStringLiteral("\nほか %1 枚").arg(names.size() - kShown);
    return text;
}

} // namespace

double BlurValue(double width, double height, double shakeLength, double defocusRadius)
{
    const double longer = std::max(width, height);
    if (longer <= 0.0)
        return 0.0;
    return (2.0 * defocusRadius + shakeLength) * 1600.0 / longer;
}

int AnalyzeBlurFile(CLeadEx& control, IBlurAnalysis& analysis, const QString& path, double width,
    double height, IProgress* progress, double* shakeLength, double* shakeAngle, double* defocusRadius)
{
    // A very big picture is decoded at a reduced scale and its measures
    // brought back to the file's pixels.
    const double reduce = std::max(width, height) / kReducedSide;
    if (std::max(width, height) > kWholeSide)
        control.SetLoadSizeHint(int(std::ceil(width / reduce)), int(std::ceil(height / reduce)));
    int status = -1;
    // A file that ended before its last row is not measured at all.
    double shake = 0.0, angle = 0.0, defocus = 0.0;
    if (control.LoadImageGuarded(path, 0, 1, 1, 1) == 0 && !control.PictureIsPartial())
        status = analysis.AnalyzeBlur(control, progress, &shake, &angle, &defocus, false);
    control.SetLoadSizeHint(0, 0);
    const double loaded = control.PictureWidth();
    control.SetPictureHandle(0);
    if (status == 0) {
        const double toFile = loaded > 0.0 ? width / loaded : 1.0;
        *shakeLength = shake * toFile;
        *shakeAngle = angle;
        *defocusRadius = defocus * toFile;
    }
    return status;
}

bool RunBlurSearch(const SearchTargetData& target, IProgress* progress, QWidget* owner)
{
    std::unique_ptr<CDlgProgressText> own;
    if (!progress) {
        own = std::make_unique<CDlgProgressText>(QStringLiteral("検索中..."));
        own->Create(owner);
        progress = own.get();
    }
    progress->SetWindowText(QStringLiteral("検索中..."));
    CdbDatabase& db = g_DesktopManager.m_db;
    IBlurAnalysis& analysis = Seam<IBlurAnalysis>();
    CLeadEx control;
    int hits = 0;
    std::vector<BlurHit> found;
    QStringList refused;
    StepCancel cancel(progress);
    bool failed = !db.ClearSearchHits() || !db.FirstSimilarTargets(target) || !db.FirstSearchWorkItem();
    if (!failed) {
        progress->SetRange(0, db.CountSearchWork());
        progress->SetPos(0);
        int visited = 0;
        bool written = true;
        const bool read = VisitSearchWorkItems(db, [&](ItemData& item) {
            ++visited;
            QString path;
            if (SearchTargetPicture(item, &path)) {
                double width = 0.0, height = 0.0;
                if (control.Info().ReadFileInfo(path, 0, 0) == 0) {
                    width = control.Info().InfoWidth();
                    height = control.Info().InfoHeight();
                }
                bool measured = !Unanalysed(item);
                if (!measured && width >= 20.0 && height >= 20.0) {
                    double shake = 0.0, angle = 0.0, defocus = 0.0;
                    // The analysis stays quiet: a picture it refuses is named
                    // once at the end instead of stopping the run.
                    const int status = AnalyzeBlurFile(
                        control, analysis, path, width, height, &cancel, &shake, &angle, &defocus);
                    if (cancel.Pressed())
                        return false;
                    if (status == 0) {
                        item.TebureLen = float(shake);
                        item.TebureAngle = float(angle);
                        item.PinbokeRadius = float(defocus);
                        if (!db.UpdateItem(CdbDatabase::UPD_BLUR, item)) {
                            written = false;
                            return false;
                        }
                        measured = true;
                    } else {
                        refused << QFileInfo(path).fileName();
                    }
                }
                if (measured) {
                    const double value = BlurValue(width, height, item.TebureLen, item.PinbokeRadius);
                    if (value > 0.0) {
                        found.push_back({item.ItemNo, value});
                        ++hits;
                    }
                }
            }
            if (cancel.CheckCancel())
                return false;
            progress->SetPos(visited);
            return true;
        });
        failed = !read || !written;
        // Also after a cancel or a failure: the hits found so far are kept.
        if (!WriteHits(db, found))
            failed = true;
    }
    if (!failed) {
        progress->SetText(hits > 0 ? QStringLiteral("%1 件見つかりました。").arg(hits) : QString());
        if (own) {
            QEventLoop loop;
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    own.reset();
    MainFrameSettings& s = MainFrame().Settings();
    s.SearchProcType = 3;
    s.m_nSearchSort = 11;
    if (failed) {
        AfxMessageBox(
            QStringLiteral("アルバムのデータベースを読み書きできなかったため、検索を中止しました。"),
            MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!refused.isEmpty())
        AfxMessageBox(RefusedMessage(refused), MB_OK | MB_ICONINFORMATION);
    if (hits == 0)
        ShowMessage(QStringLiteral("見つかりませんでした。"), kCaption, MB_OK | MB_ICONINFORMATION);
    return true;
}
