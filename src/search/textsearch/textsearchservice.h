#pragma once
// The text search as the browser reaches it: the criteria sheet, the check of the
// words and the run.
#include "browser/launch/featureservices.h"

class CDlgSearchPropertySheet;
class CDlgSearchString;
class CDlgSearchFile;
class CDlgSearchDate;

class CTextSearchService final : public ITextSearch
{
public:
    bool IsAvailable() const override { return true; }
    bool RunSheet(QWidget* parent, TextSearchSheet& sheet) override;
    bool CheckWords(const SearchConditionData& condition) override;
    void RunTextSearch(const SearchConditionData& condition, QWidget* owner) override;

    // The album searched when the file page was never shown: the current node's
    // album (on the search results, the album they came from), else the first
    // local, network or removable album; kind 0 for none.
    static void DefaultAlbum(int* kind, int* number);
    // What the closed sheet's pages hold.
    static void ReadSheet(const CDlgSearchPropertySheet& dlg, const CDlgSearchString& words,
        const CDlgSearchFile& file, const CDlgSearchDate& date, TextSearchSheet& sheet);
};
