#include "qvideodisplay.h"

#include "cmdlineinterface.h"
#include "huxinterface.h"
#include "qassert.h"
#include "qvideodisplayfactory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtWidgets/QWidget>

QVideoDisplay::QVideoDisplay(HuxInterface* app, IfTaskScheduler* thread, VideoRendererInterface* renderer,
                             GridLayoutSettingsInterfaceEx* settings, QWidget* widget, const QContextData& context)
    : m_app(app)
    , m_thread(thread)
    , m_renderer(renderer)
    , m_settings(settings)
    , m_widget(widget)
    , m_context(context)
{
    if (m_app && m_app->cmdLine())
        m_refreshInterval = m_app->cmdLine()->value(QStringLiteral("refreshInterval"), 0).toInt();
    if (m_app && m_app->video()) {
        m_keepAspectRatio = m_app->video()->keepAspectRatio();
        if (auto* factory = dynamic_cast<QVideoDisplayFactory*>(m_app->video()))
            connect(factory, &QVideoDisplayFactory::aspectRatioChanged, this, &QVideoDisplay::setKeepAspectRatio);
    }
}

QVideoDisplay::~QVideoDisplay()
{
    Q_ASSERTL(QThread::currentThread() == thread());
    // The layers are children; they go with the QObject base after the renderer.
    delete m_renderer;
}

bool QVideoDisplay::addLayer(VideoLayerInterface* layer)
{
    QObject* object = dynamic_cast<QObject*>(layer);
    const bool ok = layer && object && object->parent() == nullptr;
    if (!qAssertL(ok,
                  "Q_ASSERTL(layer && dynamic_cast<QObject*>(layer)->parent()==NULL) failed at " __FILE__
                  ":" Q_ASSERTL_STR(__LINE__),
                  __FILE__, __LINE__))
        return false;
    object->setParent(this);
    m_layers.append(layer);
    return true;
}

void QVideoDisplay::setKeepAspectRatio(bool keep)
{
    m_keepAspectRatio = keep;
}
