#pragma once
// The similar-image library: the calls the similar-image search makes, over our
// own features (simrelfeature.h) and feature files (simrelfeaturefile.h).
//
// Every call returns 0 (SIMREL_OK) on success and a negative code otherwise;
// handles are small objects made by the Init calls and released by the Post
// calls (and SimrelEnvFinish). Pictures are handed over as bottom-up rows of
// width x 3 bytes in the order R, G, B, width x height x 3 bytes in all.
#include <QString>
#include <cstdint>

enum SimrelStatus {
    SIMREL_OK = 0,
    SIMREL_E_ARGUMENT = -1, // a null handle or pointer, a bad count or item number
    SIMREL_E_PICTURE = -2, // no pixels, or sides out of range
    SIMREL_E_WRITE = -3, // the feature file could not be written
    SIMREL_E_NO_FOLDER = -4, // no feature folder was given
    SIMREL_E_NO_QUERY = -5, // the search has no query feature yet
    SIMREL_E_RANGE = -6, // a result index out of range
};

struct SimrelEnv;
struct SimrelExtractor;
struct SimrelNormaliser;
struct SimrelSearch;

int SimrelEnvInit(SimrelEnv** env);
int SimrelEnvFinish(SimrelEnv* env);

int SimrelExtFeatInit(SimrelEnv* env, SimrelExtractor** extractor);
int SimrelExtFeatSetCodePath(SimrelExtractor* extractor, const QString& featureFolder);
// The size and modification time (whole seconds) of the item's file that the
// next SimrelExtFeature reads; they go into its feature file, so that a file
// changed later is seen. Used once: without it the file records none and is
// never taken as current.
int SimrelExtFeatSetSource(SimrelExtractor* extractor, int64_t fileSize, int64_t fileTime);
// Writes the feature file of the item (a positive number) into the folder.
int SimrelExtFeature(
    SimrelExtractor* extractor, const unsigned char* pixels, int width, int height, int32_t itemNo);
// The query's feature, kept by the search (no file).
int SimrelExtFeatSearch(
    SimrelExtractor* extractor, SimrelSearch* search, const unsigned char* pixels, int width, int height);
int SimrelExtFeatPost(SimrelExtractor* extractor);

// 0 when the item's feature file in the folder checks and was taken from a file
// of this size and time; otherwise the file must be taken afresh.
int SimrelFeatFileCurrent(const QString& featureFolder, int32_t itemNo, int64_t fileSize, int64_t fileTime);

int SimrelImageNormInit(SimrelEnv* env, SimrelNormaliser** normaliser);
int SimrelImageNormSetCodePath(SimrelNormaliser* normaliser, const QString& featureFolder);
int SimrelImageNormSetIndex(SimrelNormaliser* normaliser, const int32_t* itemNos, int count);
// Three weights: shape, pattern, colour proportion.
int SimrelImageNormSetWeight(SimrelNormaliser* normaliser, const float* weights);
int SimrelImageNormPost(SimrelNormaliser* normaliser);

int SimrelSearchInit(SimrelEnv* env, SimrelSearch** search);
// Compares the query with the feature file of every listed item that is in the
// normaliser's index; a file that fails its checks gives no result.
int SimrelSearchSimilarity(
    SimrelSearch* search, SimrelNormaliser* normaliser, const int32_t* itemNos, int count);
// Falling similarity, equal ones by rising item number. The order argument is
// kept for the callers' sake; 0 is the only order.
int SimrelSearchResultSort(SimrelSearch* search, int order);
int SimrelSearchResultNum(SimrelSearch* search, int* count);
int SimrelSearchGetResult(SimrelSearch* search, int index, int32_t* itemNo, double* similarity);
int SimrelSearchPost(SimrelSearch* search);
