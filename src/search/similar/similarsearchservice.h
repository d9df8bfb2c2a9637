#pragma once
// The similar-image search as the browser reaches it: the criteria sheet and the
// run.
#include "browser/launch/featureservices.h"

class CDlgSearchFile;
class CDlgSearchDate;
class CDlgSearchPropertySheet;

// What the closed sheet's file and date pages hold (a file page never shown
// searches the current node's album, else the first registered one).
void ReadSearchPages(const CDlgSearchPropertySheet& dlg, const CDlgSearchFile& file,
    const CDlgSearchDate& date, SimilarSearchSheet& sheet);

class CSimilarSearchService final : public ISimilarSearch
{
public:
    bool IsAvailable() const override { return true; }
    bool RunSheet(QWidget* parent, SimilarSearchSheet& sheet) override;
    void RunSimilarSearch(const SearchTargetData& target, int similarity, int method,
        const QString& queryPath, qint32 queryItemNo) override;
};
