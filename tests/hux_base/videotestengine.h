#pragma once

#include "fakeapp.h"
#include "fakedecoder.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"

#include <gtest/gtest.h>

// The engine a display's channels come from, as the display and layer tests set it up: the app's
// messages, codecs and picture allocator, and a registry that makes "video" channels.
template <class Allocator>
::testing::AssertionResult startVideoEngine(FakeApp& app, QIoManager& messages, FakeCodecFactory& codecs,
                                            Allocator& allocator, QCoreObjectManager& registry)
{
    messages.init(&app);
    app.setIoManager(&messages);
    app.setCodecs(&codecs);
    app.setFrameAllocator(&allocator);
    app.setObjects(&registry);
    if (!registry.registerObject("video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()))
        return ::testing::AssertionFailure() << "the \"video\" channel factory was not registered";
    return ::testing::AssertionSuccess();
}
