#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

class IfFrame;

// The writer of one channel of the local archive. Owned by its storage, which keeps one per
// channel; not reference-counted.
class IfArchiveStorageWriter : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{47A172DD-B63B-4B2D-BD23-941DB852669F}")

    // The frame's extended data is kept with it as its metadata block.
    virtual bool write(IfFrame* frame) = 0;
};

// An archive storage of the engine. Channels are named by archive channel names
// ("video..arch..0..hux.localarchive..1024"). Owned by the storage controller.
class IfArchiveStorage : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{B976D7F4-63FE-4C80-B386-BBC7CA8EEA1A}")

    virtual bool hasChannel(const QString& name) = 0;
    virtual bool addChannel(const QString& name, const QString& description, int number) = 0;
    // The storage's writer of the channel, owned by the storage; null for an unknown channel.
    virtual IfArchiveStorageWriter* writer(const QString& name) = 0;
};
