#include "objects/qobjectfactories.h"

#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "objects/qobjectfactory.h"
#include "archive/qcorearchivemap.h"
#include "channels/qalarmsystemsensor.h"
#include "channels/qaudiobackchannel.h"
#include "channels/qaudiochannel.h"
#include "channels/qalarmsystemzone.h"
#include "channels/qdoor.h"
#include "channels/qinput.h"
#include "objects/qobjectproxy.h"
#include "channels/qoutput.h"
#include "channels/qposchannel.h"
#include "channels/qvideochannel.h"
#include "channels/qvideoplaybackchannel.h"

namespace {

template <class T> void add(IfApp* app, IfObjectManager* objects, const char* type)
{
    auto* factory = new QObjectFactory<T>(app);
    factory->addRef();
    objects->registerObject(QLatin1String(type), factory);
    factory->release();
}

} // namespace

void registerObjectFactories(IfApp* app)
{
    IfObjectManager* objects = app ? app->objects() : nullptr;
    if (!objects)
        return;
    add<QObjectProxy>(app, objects, "object");
    add<QVideoChannel>(app, objects, "video");
    add<QVideoPlaybackChannel>(app, objects, "videoPlayback");
    add<QInput>(app, objects, "input");
    add<QOutput>(app, objects, "output");
    add<QDoor>(app, objects, "door");
    add<QAlarmSystemSensor>(app, objects, "sensor");
    add<QAudioChannel>(app, objects, "audio");
    add<QAudioBackChannel>(app, objects, "audioback");
    add<QAlarmSystemZone>(app, objects, "zone");
    add<QObjectProxy>(app, objects, "scheduler");
    add<QObjectProxy>(app, objects, "kols");
    add<QCoreArchiveMap>(app, objects, "map");
    add<QObjectProxy>(app, objects, "serial");
    add<QPosChannel>(app, objects, "pos");
    add<QObjectProxy>(app, objects, "app");
}
