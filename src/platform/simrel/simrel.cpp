/*
 * Wraps the picture features, their files and their comparison in functions that work on handles
 * and return status codes. An extractor turns pixels into a feature, which goes either into a file
 * named after the item number or into a search as its query. A similarity run then reads back the
 * files of the listed items that the normaliser's index admits, weighs them against the query and
 * keeps the scores in the search, to be sorted and fetched by index. The extractor's folder must
 * be set before it writes files, and the normaliser's folder and the query before a similarity
 * run.
 */
#include "platform/simrel/simrel.h"

#include "platform/simrel/simrelfeature.h"
#include "platform/simrel/simrelfeaturefile.h"

#include <QDir>
#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

struct SimrelEnv {
    int handles = 0;
};

// The folder serves only the writing of feature files; taking a query works without it. The source
// stamp waits here for one SimrelExtFeature call.
struct SimrelExtractor {
    SimrelEnv* env = nullptr;
    QString folder;
    simrel::SourceStamp source;
};

// An item takes part in a comparison only when it is in the index, so a new normaliser matches
// nothing until one is set. The weights start equal.
struct SimrelNormaliser {
    SimrelEnv* env = nullptr;
    QString folder;
    std::unordered_set<int32_t> index;
    float weights[3] = {1.0f, 1.0f, 1.0f};
};

// The query stays after a run, so one query can be compared with several lists; each completed run
// replaces the results.
struct SimrelSearch {
    SimrelEnv* env = nullptr;
    bool hasQuery = false;
    simrel::Feature query;
    std::vector<std::pair<int32_t, double>> results;
};

namespace {

// The writer, the currency check and the search all build the name here, so they agree on it:
// folder "f" and item 42 give "f/42".
QString FilePath(const QString& folder, int32_t itemNo)
{
    // Only a positive item number in decimal ever names a file, so no name of the
    // folder's other entries ("..", "12abc") can be reached.
    return folder + QLatin1Char('/') + QString::number(itemNo);
}

} // namespace

int SimrelEnvInit(SimrelEnv** env)
{
    if (!env)
        return SIMREL_E_ARGUMENT;
    *env = new SimrelEnv;
    return SIMREL_OK;
}

int SimrelEnvFinish(SimrelEnv* env)
{
    if (!env)
        return SIMREL_E_ARGUMENT;
    // Frees the environment alone; the handles made with it are released by their own Post calls.
    delete env;
    return SIMREL_OK;
}

int SimrelExtFeatInit(SimrelEnv* env, SimrelExtractor** extractor)
{
    if (!env || !extractor)
        return SIMREL_E_ARGUMENT;
    *extractor = new SimrelExtractor;
    (*extractor)->env = env;
    return SIMREL_OK;
}

int SimrelExtFeatSetCodePath(SimrelExtractor* extractor, const QString& featureFolder)
{
    if (!extractor || featureFolder.isEmpty())
        return SIMREL_E_ARGUMENT;
    extractor->folder = featureFolder;
    return SIMREL_OK;
}

int SimrelExtFeatSetSource(SimrelExtractor* extractor, int64_t fileSize, int64_t fileTime)
{
    if (!extractor)
        return SIMREL_E_ARGUMENT;
    extractor->source = {fileSize, fileTime};
    return SIMREL_OK;
}

int SimrelExtFeature(
    SimrelExtractor* extractor, const unsigned char* pixels, int width, int height, int32_t itemNo)
{
    if (!extractor || itemNo <= 0)
        return SIMREL_E_ARGUMENT;
    // Taken out before the folder and picture checks, so a picture that fails them still uses up
    // its stamp. Left in place, it would be written into the next item's file and vouch for the
    // wrong source.
    const simrel::SourceStamp stamp = std::exchange(extractor->source, simrel::SourceStamp());
    if (extractor->folder.isEmpty())
        return SIMREL_E_NO_FOLDER;
    // Extract reads width x height x 3 bytes without checking, so null pixels and impossible sides
    // must stop here.
    if (!simrel::PictureFits(pixels, width, height))
        return SIMREL_E_PICTURE;
    const simrel::Feature f = simrel::Extract(pixels, width, height);
    return simrel::WriteFeatureFile(FilePath(extractor->folder, itemNo), f, stamp) ? SIMREL_OK
                                                                                   : SIMREL_E_WRITE;
}

int SimrelExtFeatSearch(
    SimrelExtractor* extractor, SimrelSearch* search, const unsigned char* pixels, int width, int height)
{
    if (!extractor || !search)
        return SIMREL_E_ARGUMENT;
    // A refused picture leaves the search's earlier query in force.
    if (!simrel::PictureFits(pixels, width, height))
        return SIMREL_E_PICTURE;
    search->query = simrel::Extract(pixels, width, height);
    search->hasQuery = true;
    return SIMREL_OK;
}

int SimrelExtFeatPost(SimrelExtractor* extractor)
{
    if (!extractor)
        return SIMREL_E_ARGUMENT;
    delete extractor;
    return SIMREL_OK;
}

int SimrelFeatFileCurrent(const QString& featureFolder, int32_t itemNo, int64_t fileSize, int64_t fileTime)
{
    if (featureFolder.isEmpty() || itemNo <= 0)
        return SIMREL_E_ARGUMENT;
    simrel::SourceStamp stamp;
    // Only the stamp is wanted, so no feature is asked for. A failed status comes back as -100
    // minus its value, from which a caller can recover it as -100 - code.
    const simrel::FeatureFileStatus status
        = simrel::ReadFeatureFile(FilePath(featureFolder, itemNo), nullptr, &stamp);
    if (status != simrel::FeatureFileStatus::Ok)
        return -100 - int(status);
    // A negative size never counts as current, even when the caller passes the same negative size.
    if (stamp.size < 0 || !(stamp == simrel::SourceStamp{fileSize, fileTime}))
        return -100 - int(simrel::FeatureFileStatus::Stale);
    return SIMREL_OK;
}

int SimrelImageNormInit(SimrelEnv* env, SimrelNormaliser** normaliser)
{
    if (!env || !normaliser)
        return SIMREL_E_ARGUMENT;
    *normaliser = new SimrelNormaliser;
    (*normaliser)->env = env;
    return SIMREL_OK;
}

int SimrelImageNormSetCodePath(SimrelNormaliser* normaliser, const QString& featureFolder)
{
    if (!normaliser || featureFolder.isEmpty())
        return SIMREL_E_ARGUMENT;
    normaliser->folder = featureFolder;
    return SIMREL_OK;
}

int SimrelImageNormSetIndex(SimrelNormaliser* normaliser, const int32_t* itemNos, int count)
{
    if (!normaliser || count < 0 || (count > 0 && !itemNos))
        return SIMREL_E_ARGUMENT;
    // Replaces the whole index. Repeated numbers fall together, and a count of 0 leaves an index
    // that admits nothing.
    normaliser->index.clear();
    normaliser->index.insert(itemNos, itemNos + count);
    return SIMREL_OK;
}

int SimrelImageNormSetWeight(SimrelNormaliser* normaliser, const float* weights)
{
    if (!normaliser || !weights)
        return SIMREL_E_ARGUMENT;
    // Only the ratio matters, since Similarity divides by the sum: weights 2, 1, 1 with part
    // scores 0.8, 0.4, 0.4 give 2.4 / 4 = 0.6. It takes negative or non-finite weights as 0.
    std::copy(weights, weights + 3, normaliser->weights);
    return SIMREL_OK;
}

int SimrelImageNormPost(SimrelNormaliser* normaliser)
{
    if (!normaliser)
        return SIMREL_E_ARGUMENT;
    delete normaliser;
    return SIMREL_OK;
}

int SimrelSearchInit(SimrelEnv* env, SimrelSearch** search)
{
    if (!env || !search)
        return SIMREL_E_ARGUMENT;
    *search = new SimrelSearch;
    (*search)->env = env;
    return SIMREL_OK;
}

int SimrelSearchSimilarity(
    SimrelSearch* search, SimrelNormaliser* normaliser, const int32_t* itemNos, int count)
{
    if (!search || !normaliser || count < 0 || (count > 0 && !itemNos))
        return SIMREL_E_ARGUMENT;
    if (!search->hasQuery)
        return SIMREL_E_NO_QUERY;
    if (normaliser->folder.isEmpty())
        return SIMREL_E_NO_FOLDER;
    // Reading the files is most of the work: a few threads read and compare
    // slices of the list, each into its own slots, so the results come out in
    // the list's order whatever the number of threads.
    std::vector<double> similarity(size_t(count), -1.0);
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
    // thread.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    const int workers = count < 256 ? 1 : threads;
    std::atomic<int> next{0};
    // The workers only read the query, index, folder and weights, so they need no lock; neither
    // handle may be changed while a run is under way.
    auto work = [&] {
        for (;;) {
            // Each fetch claims 64 positions. With 300 items the starts are 0, 64, 128, 192 and
            // 256, the last slice ends at 300, and a fetch of 320 or more ends the worker.
            const int start = next.fetch_add(64);
            if (start >= count)
                return;
            const int end = std::min(count, start + 64);
            for (int i = start; i < end; ++i) {
                const int32_t no = itemNos[i];
                // Tested before the file is opened, so items outside the index cost no reading.
                // Their slots keep -1, which no real score can be.
                if (no <= 0 || !normaliser->index.count(no))
                    continue;
                simrel::Feature f;
                if (simrel::ReadFeatureFile(FilePath(normaliser->folder, no), &f, nullptr)
                    != simrel::FeatureFileStatus::Ok)
                    continue;
                similarity[size_t(i)] = simrel::Similarity(search->query, f, normaliser->weights);
            }
        }
    };
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread is itself a worker.
    for (int t = 1; t < workers; ++t)
        pool.emplace_back(work);
    work();
    // The workers write into this call's locals, so all must have ended before the slots are read.
    for (std::thread& t : pool)
        t.join();
    search->results.clear();
    // A score of 0 is still a result; only the -1 slots drop out. A number listed twice gives two
    // results.
    for (int i = 0; i < count; ++i)
        if (similarity[size_t(i)] >= 0)
            search->results.emplace_back(itemNos[i], similarity[size_t(i)]);
    return SIMREL_OK;
}

int SimrelSearchResultSort(SimrelSearch* search, int order)
{
    if (!search || order != 0)
        return SIMREL_E_ARGUMENT;
    // Scores 5: 0.9, 2: 0.9 and 7: 0.95 come out as 7, 2, 5.
    std::stable_sort(search->results.begin(), search->results.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first < b.first;
    });
    return SIMREL_OK;
}

int SimrelSearchResultNum(SimrelSearch* search, int* count)
{
    if (!search || !count)
        return SIMREL_E_ARGUMENT;
    *count = int(search->results.size());
    return SIMREL_OK;
}

int SimrelSearchGetResult(SimrelSearch* search, int index, int32_t* itemNo, double* similarity)
{
    if (!search || !itemNo || !similarity)
        return SIMREL_E_ARGUMENT;
    // The index counts in the present order, so sorting changes which item it names. Out of range,
    // the outputs are left untouched.
    if (index < 0 || index >= int(search->results.size()))
        return SIMREL_E_RANGE;
    *itemNo = search->results[size_t(index)].first;
    *similarity = search->results[size_t(index)].second;
    return SIMREL_OK;
}

int SimrelSearchPost(SimrelSearch* search)
{
    if (!search)
        return SIMREL_E_ARGUMENT;
    delete search;
    return SIMREL_OK;
}
