#pragma once

// The engine's frame metadata service as the motion search uses it: a plugin named
// "CorePluginMetadata" that keeps, per device, which provider attaches which kind of metadata to the
// frames of each camera before they are recorded. No program of this system ships it; the motion
// search works without it and only its fast-search channels need it.

#include "ifunknown.h"

#include <QtCore/QString>

class IfFrameMeta;

// A source of one kind of metadata for a camera's frames: called for every frame of the camera, on
// the metadata service's thread, before the frame is recorded.
class IfFrameMetadataObserver
{
public:
    virtual ~IfFrameMetadataObserver() = default;
    virtual void frameMetadata(int kind, IfFrameMeta* frame) = 0;
};

// The metadata of one device's frames.
class IfFrameMetadataDevice
{
public:
    virtual ~IfFrameMetadataDevice() = default;
    // Makes provider the source of the kind of metadata for the camera; a null provider removes it.
    virtual void setProvider(int camera, int kind, int flags, IfFrameMetadataObserver* provider) = 0;
};

// The face the metadata plugin answers under its name.
class IfFrameMetadataPlugin : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{31B579AC-38FA-430C-9B92-A50F18D80929}")

    // The device's metadata, or null; owned by the plugin.
    virtual IfFrameMetadataDevice* metadataDevice(const QString& deviceId) = 0;
};
