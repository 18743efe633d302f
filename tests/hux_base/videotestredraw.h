#pragma once

#include "interfaces/videodisplayinterface.h"
#include "videotestdisplay.h"

// Drives a layer as the display's ticks do while it wants a drawn tick: a render, then the tick
// counter one on. Answers the number of renders; limit + 1 when the layer never stands still.
inline int rendersUntilStill(VideoLayerInterface& layer, TestDisplay& display, int limit = 1000)
{
    int renders = 0;
    while (layer.wantsRedraw()) {
        if (renders > limit)
            break;
        layer.render();
        ++renders;
        ++display.ticks;
    }
    return renders;
}
