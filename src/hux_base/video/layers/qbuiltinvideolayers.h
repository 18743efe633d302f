#pragma once

class VideoDisplayFactoryInterface;

namespace QBuiltInVideoLayers {

// Registers the program's own video layers with their priorities, bottom first: background 10,
// camera 20, channel editor 25, text 30, PTZ 40, zoom 50, grid editor 60, input-context banner
// 90, action buttons 100.
void registerLayers(VideoDisplayFactoryInterface* factory);

} // namespace QBuiltInVideoLayers
