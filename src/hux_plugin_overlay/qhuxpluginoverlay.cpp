#include "qhuxpluginoverlay.h"

#include "ifapp.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "qoverlayimagestore.h"
#include "qvideolayeroverlay.h"

namespace {

// Every display gets the layer: it comes after the built-in layers.
constexpr int LayerPriority = 34;

} // namespace

QHuxPluginOverlay::QHuxPluginOverlay(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Overlay"));
}

QHuxPluginOverlay::~QHuxPluginOverlay() = default;

bool QHuxPluginOverlay::initialize(const QString& pluginFolder, HuxInterface* hux)
{
    Q_UNUSED(pluginFolder)
    m_app = hux;
    IfApp* core = hux ? hux->core() : nullptr;
    m_store.reset(new QOverlayImageStore(core ? core->settings() : nullptr));
    if (VideoDisplayFactoryInterface* video = hux ? hux->video() : nullptr)
        video->registerLayerFactory(LayerPriority, new QVideoLayerOverlayFactory(m_store));
    if (auto* connection = hux ? dynamic_cast<QObject*>(hux->connection()) : nullptr)
        Q_VERIFY(connect(connection, SIGNAL(loadSettings()), this, SLOT(loadSettings())));
    return true;
}

void QHuxPluginOverlay::exit()
{
    m_store.reset();
}

void QHuxPluginOverlay::loadSettings()
{
    if (m_store)
        m_store->load();
}
