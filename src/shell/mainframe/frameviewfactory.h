#pragma once
// The seam through which the main frame gets its client window. The item
// browser's layer registers the maker of its main view at start-up; until then
// the substitute makes none and the frame runs without a view.
#include "platform/seams/seams.h"
#include "shell/mainframe/frameview.h"

#include <memory>

class IFrameViewFactory
{
public:
    static constexpr const char* kSeamName = "IFrameViewFactory";
    static IFrameViewFactory& Substitute();
    virtual ~IFrameViewFactory() = default;
    virtual bool IsAvailable() const = 0;
    // The view of the frame, made while the frame is created; null when it
    // cannot be made.
    virtual std::unique_ptr<IFrameView> Create(CMainFrame& frame) = 0;
};
