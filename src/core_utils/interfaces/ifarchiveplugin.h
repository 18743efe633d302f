#pragma once

#include "ifunknown.h"

class IfArchiveStorage;

// What an archive engine plugin ("Archive") offers the other plugins.
class IfArchivePlugin : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{4E991107-9ED5-4EF7-8374-9CC758B202B2}")

    // How a channel is recorded; a smaller mode is stronger.
    enum RecMode {
        RecModeAllFrames = 0,
        RecModeDVR = 1, // only frames that carry the event marker
        RecModeDisabled = 2,
    };
    static constexpr int RecModeMax = 2;

    // The storage of the current controller (no reference added); null when there is none.
    virtual IfArchiveStorage* storage() = 0;
};
