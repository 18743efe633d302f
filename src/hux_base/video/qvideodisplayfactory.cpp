#include "video/qvideodisplayfactory.h"

#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifsystemwatchdog.h"
#include "tasks/qcoretaskscheduler.h"
#include "services/settings/qsettingslocal.h"
#include "video/qvideodisplay.h"

namespace {

const char* const SettingsGroup = "videoSettings";
const char* const KeepAspectRatioKey = "keepAspectRatio";
const int DefaultThreadPriority = QThread::NormalPriority;

} // namespace

QVideoDisplayFactory::QVideoDisplayFactory(QObject* parent)
    : QObject(parent)
{
}

QVideoDisplayFactory::~QVideoDisplayFactory()
{
    if (!m_stopped && m_watchdog) {
        for (QCoreTaskScheduler* t : qAsConst(m_threads))
            m_watchdog->removeThread(t);
    }
    for (QCoreTaskScheduler* t : qAsConst(m_threads)) {
        t->clear();
        t->stop();
        delete t;
    }
    m_threads.clear();
    delete m_rendererFactory;
    qDeleteAll(m_layerFactories);
}

void QVideoDisplayFactory::init(HuxInterface* app)
{
    m_app = app;
    QSettingsLocal settings(QString::fromLatin1(SettingsGroup));
    m_keepAspectRatio = settings.value(QString::fromLatin1(KeepAspectRatioKey), false).toBool();
}

void QVideoDisplayFactory::stop()
{
    if (m_watchdog) {
        for (QCoreTaskScheduler* t : qAsConst(m_threads))
            m_watchdog->removeThread(t);
    }
    m_stopped = true;
    delete m_rendererFactory;
    m_rendererFactory = nullptr;
    qDeleteAll(m_layerFactories);
    m_layerFactories.clear();
}

void QVideoDisplayFactory::setKeepAspectRatio(bool keep)
{
    if (keep == m_keepAspectRatio)
        return;
    m_keepAspectRatio = keep;
    QSettingsLocal settings(QString::fromLatin1(SettingsGroup));
    settings.setValue(QString::fromLatin1(KeepAspectRatioKey), keep);
    emit aspectRatioChanged(keep);
}

void QVideoDisplayFactory::setDisableOverlays(bool disable)
{
    if (m_disableOverlays.exchange(disable) == disable)
        return;
    emit disableOverlaysChanged(disable);
}

void QVideoDisplayFactory::setRendererFactory(VideoRendererFactoryInterface* factory)
{
    if (factory == m_rendererFactory)
        return;
    delete m_rendererFactory;
    m_rendererFactory = factory;
}

void QVideoDisplayFactory::registerLayerFactory(int priority, VideoLayerFactoryInterface* factory)
{
    if (!factory)
        return;
    m_layerFactories.insert(priority, factory);
}

VideoDisplayInterfaceEx* QVideoDisplayFactory::createDisplay(HuxInterface* app, GridLayoutSettingsInterfaceEx* settings,
                                                             QWidget* widget, const QContextData& context)
{
    if (!m_rendererFactory)
        return nullptr;
    VideoRendererInterface* renderer = m_rendererFactory->createRenderer(widget);
    QCoreTaskScheduler* videoThread = thread(threadKey(renderer, context));
    auto* display = new QVideoDisplay(app, videoThread, renderer, settings, widget, context);

    const int maxPriority = context.value(QStringLiteral("videoLayerMaxPriority"), 0).toInt();
    const QVariantList enabled = context.value(QStringLiteral("videoLayerEnable")).toList();
    const QMultiMap<int, VideoLayerFactoryInterface*> factories = m_layerFactories;
    for (auto it = factories.cbegin(); it != factories.cend(); ++it) {
        const int p = it.key();
        const bool add = (maxPriority == 0 && p < 9999) || p <= maxPriority || enabled.contains(QVariant(p));
        if (!add)
            continue;
        display->addLayer(it.value()->create(app, widget, display));
    }
    return display;
}

QString QVideoDisplayFactory::threadKey(VideoRendererInterface* renderer, const QContextData& context) const
{
    CmdLineInterface* cmdLine = m_app ? m_app->cmdLine() : nullptr;
    const bool multiple = cmdLine ? cmdLine->value(QStringLiteral("video.multipleThreads"), true).toBool() : true;
    const QString window = context.value(QStringLiteral("window")).toString();
    // Without a renderer nothing says the display may have a thread of its own.
    if (multiple && renderer && renderer->supportsOwnThread() && window.startsWith(QLatin1String("window.n")))
        return window;
    return QStringLiteral("other");
}

QCoreTaskScheduler* QVideoDisplayFactory::thread(const QString& key)
{
    if (QCoreTaskScheduler* existing = m_threads.value(key))
        return existing;
    CmdLineInterface* cmdLine = m_app ? m_app->cmdLine() : nullptr;
    const int priority =
        cmdLine ? cmdLine->value(QStringLiteral("video.threadPriority"), DefaultThreadPriority).toInt() : DefaultThreadPriority;

    auto* scheduler = new QCoreTaskScheduler();
    m_threads.insert(key, scheduler);
    scheduler->setObjectName(QStringLiteral("videoThread.") + key);
    scheduler->start(QThread::InheritPriority);
    // 7 is "inherit", which a started thread cannot be set to; other values are no priority at all.
    if (priority >= QThread::IdlePriority && priority <= QThread::TimeCriticalPriority) {
        scheduler->setPriority(static_cast<QThread::Priority>(priority));
    } else if (m_app && m_app->log()) {
        m_app->log()->error(QStringLiteral("video.threadPriority %1 is not a thread priority (0-6); the video thread "
                                           "keeps the inherited priority")
                                .arg(priority),
                            QString());
    }
    if (IfSystemWatchdog* w = watchdog()) {
        m_watchdog = w;
        w->addThread(scheduler, scheduler->objectName(), -1);
    }
    return scheduler;
}

IfSystemWatchdog* QVideoDisplayFactory::watchdog() const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    return core ? core->watchdog() : nullptr;
}
