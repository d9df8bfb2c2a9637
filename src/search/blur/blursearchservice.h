#pragma once
// The shake and defocus search as the browser reaches it: the criteria sheet and
// the run.
#include "browser/launch/featureservices.h"

class CBlurSearchService final : public IBlurSearch
{
public:
    bool IsAvailable() const override { return true; }
    bool RunSheet(QWidget* parent, SimilarSearchSheet& sheet) override;
    void RunBlurSearch(const SearchTargetData& target, QWidget* owner) override;
};
