#include "qbuiltinvideolayers.h"

#include "qvideolayeractions.h"
#include "qvideolayerbackground.h"
#include "qvideolayercamera.h"
#include "qvideolayerchanneleditor.h"
#include "qvideolayercontextinfo.h"
#include "qvideolayergrideditor.h"
#include "qvideolayerptz.h"
#include "qvideolayertext.h"
#include "qvideolayerzoom.h"
#include "videodisplayinterface.h"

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
