#pragma once
// The card maker as the browser's command runs it.
#include "browser/launch/featureservices.h"

class CCardMakerService final : public ICardMaker
{
public:
    bool IsAvailable() const override { return true; }
    // Runs the design dialog; it ends only by closing, so the result is false
    // and the caller opens the main window's album again.
    bool Run(QWidget* parent) override;
};
