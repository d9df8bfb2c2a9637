#pragma once
// The similar-image search's run: a feature for every unencrypted picture of the
// chosen folders (taken once and kept in the album's feature folder while the
// picture stays as it was), compared with the query picture's feature under the
// chosen weights; the hits go into the album's hit table with their similarity.
#include <QString>

class IProgress;
class QWidget;
struct SearchTargetData;
struct SimrelDecoded;

// The weights of shape, pattern and colour proportion for the method (0
// standard, 1 shape first, 2 pattern first, 3 colour proportion first); any
// other method gets the standard weights.
void SimilarSearchWeights(int method, float weights[3]);

// The picture's pixels as the feature library takes them. A JPEG file is decoded
// as it is; any other picture (or a JPEG that cannot be decoded so) is loaded by
// the imaging control and saved as a 24-bit JPEG at workPath, which is decoded.
// *decodedFrom names the file that was decoded. False when the picture cannot be
// read or decoded.
bool DecodeForFeatures(
    const QString& path, const QString& workPath, SimrelDecoded* out, QString* decodedFrom);

// Runs the search in the album database open as search target: similarity is
// the threshold in percent, method the weighting; queryPath the picture searched
// for (it may lie outside the album). With no progress given the run shows its
// own dialog owned by owner. Every failure is told; true when the search ran to
// its end (also when it found nothing or the user cancelled the extraction).
bool RunSimilarSearch(const SearchTargetData& target, int similarity, int method, const QString& queryPath,
    IProgress* progress = nullptr, QWidget* owner = nullptr);
