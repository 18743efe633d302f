#pragma once

#include "ifunknown.h"

class IfFrame;
class QChannelInfo;

// What an RTSP session hands the optional metadata plugin: the video frames of one channel.
class IfMetadataObject : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{5B0E7C3A-2F14-4D8B-9A61-C7E3F20D8B45}")

    virtual void videoFrame(IfFrame* frame) = 0;
};

// The interface of the plugin "CorePluginMetadata", when one is loaded.
class IfMetadataPlugin : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{31B579AC-38FA-430C-9B92-A50F18D80929}")

    // A new object for the channel with one reference for the caller; false when it makes none.
    virtual bool createObject(const QChannelInfo& channel, IfMetadataObject** out) = 0;
};
