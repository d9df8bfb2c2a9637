#pragma once
// Which folders and dates a similar-image search covers, from what the search
// sheet holds. Folder texts are relative paths with "/" between their parts and
// are compared exactly, as the disk names them: "/PHOTOS" with its sub-folders
// covers /PHOTOS and /PHOTOS/2005, never /PHOTOS2 nor /photos.
#include "browser/launch/featureservices.h"
#include "store/records/records.h"

class CdbDatabase;

class CSimilarTargets
{
public:
    // Every folder of the album without a folder list: no folder text, the
    // sub-folders included and no colour asked for.
    static bool ListsAll(const SimilarSearchSheet& sheet);
    // Whether the folder row is one the sheet asks for.
    static bool FolderMatches(const FolderData& row, const SimilarSearchSheet& sheet);
    // The date range of the date page: from 00:00:00 of the start day (100-01-01
    // without one) to 23:59:59 of the end day (9999-12-31 without one).
    static void DateRange(const SimilarSearchSheet& sheet, QDateTime* from, QDateTime* to);
    // The record of the search over the album open in db; false when its folder
    // rows cannot be read.
    static bool Build(CdbDatabase& db, const SimilarSearchSheet& sheet, SearchTargetData& target);
};
