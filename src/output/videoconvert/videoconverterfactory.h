#pragma once
// The FFmpeg converter lent to the item browser's video conversion.
#include "output/videoconvert/videoconverter.h"

class VideoConverterFactory final : public IVideoConverterFactory
{
public:
    std::unique_ptr<IVideoConverter> Create() override { return std::make_unique<CVideoConverter>(); }
};
