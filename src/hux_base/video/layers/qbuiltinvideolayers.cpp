#include "video/layers/qbuiltinvideolayers.h"

#include "video/layers/qvideolayeractions.h"
#include "video/layers/qvideolayerbackground.h"
#include "video/layers/qvideolayercamera.h"
#include "video/layers/qvideolayerchanneleditor.h"
#include "video/layers/qvideolayercontextinfo.h"
#include "video/layers/qvideolayergrideditor.h"
#include "video/layers/qvideolayerptz.h"
#include "video/layers/qvideolayertext.h"
#include "video/layers/qvideolayerzoom.h"
#include "interfaces/videodisplayinterface.h"

void QBuiltInVideoLayers::registerLayers(VideoDisplayFactoryInterface* factory)
{
    if (!factory)
        return;
    factory->registerLayerFactory(10, new QVideoLayerFactoryDefault<QVideoLayerBackground>);
    factory->registerLayerFactory(20, new QVideoLayerFactoryDefault<QVideoLayerCamera>);
    factory->registerLayerFactory(25, new QVideoLayerFactoryDefault<QVideoLayerChannelEditor>);
    factory->registerLayerFactory(30, new QVideoLayerFactoryDefault<QVideoLayerText>);
    factory->registerLayerFactory(40, new QVideoLayerFactoryDefault<QVideoLayerPtz>);
    factory->registerLayerFactory(50, new QVideoLayerFactoryDefault<QVideoLayerZoom>);
    factory->registerLayerFactory(60, new QVideoLayerFactoryDefault<QVideoLayerGridEditor>);
    factory->registerLayerFactory(90, new QVideoLayerFactoryDefault<QVideoLayerContextInfo>);
    factory->registerLayerFactory(100, new QVideoLayerFactoryDefault<QVideoLayerActions>);
}
