#pragma once
// The automatic correction over selected pictures, without a question per
// picture: mode 0 corrects the colour levels, mode 1 the shake and defocus
// (the engine tells its own failures, which count against the picture), mode
// 2 both (a failed shake and defocus step is dropped silently). Each picture
// is written over its own file through the save of corrected pictures: its
// first version kept when the preferences ask for it, its EXIF and side data
// brought up to date. A picture that fails is left as it was and the run goes
// on; too little free space stops it.
#include "browser/operations/itemchanges.h"
#include "store/records/records.h"

#include <vector>

class IProgress;
class QWidget;

struct AutoCorrectOutcome {
    // At least one picture was written.
    bool written = false;
    // A picture was not corrected (or its blur values could not be reset).
    bool failed = false;
    bool cancelled = false;
    std::vector<quint32> saved;
    ItemChanges changes;
};

// Runs over the items in order; anything but an unencrypted picture is passed
// over without counting as a failure. The progress (may be null) shows each
// picture's line and its position, and its cancel ends the run after the
// picture in hand, or inside it while its shake and defocus are analysed or
// corrected, that picture then left as it was. The free-space message is shown
// here.
AutoCorrectOutcome AutoCorrectItems(const std::vector<ItemData>& items, int mode, IProgress* progress);
