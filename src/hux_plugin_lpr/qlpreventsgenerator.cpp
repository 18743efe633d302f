#include "qlpreventsgenerator.h"

#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/iftask.h"
#include "lpr/qlprmessages.h"
#include "qassert.h"
#include "texts/qtimestamp.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QTime>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <mutex>

// What a tick and the generator share: a tick that has started holds the lock for its whole run,
// so the destructor, which clears the owner under the lock, waits for it.
struct QLprEventsGenerator::Shared
{
    std::mutex lock;
    QLprEventsGenerator* owner = nullptr;
};

class QLprEventsGenerator::Tick : public QRefCounted<IfTaskCancellable>
{
public:
    explicit Tick(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTaskCancellable, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        if (m_shared->owner)
            m_shared->owner->generateEvent();
    }
    bool cancel() override { return true; }

private:
    std::shared_ptr<Shared> m_shared;
};

QLprEventsGenerator::QLprEventsGenerator(IfApp* app, const QString& deviceId, qint64 seed)
    : m_app(app)
    , m_scheduler(app ? app->mainThread() : nullptr)
    , m_shared(std::make_shared<Shared>())
{
    m_prefixes = QStringList { "GA", "GD", "GKS", "GWE", "GPU", "GSP", "GKA", "GBY", "GDA" };
    m_suffixes = QStringList { "45665", "9897A", "346AF", "3N854", "7TT13", "65891", "90656", "90571" };
    IfDeviceInfo* device = nullptr;
    if (app && app->devices() && app->devices()->device(deviceId, &device) && device) {
        IfObjectProxy* proxy = nullptr;
        if (app->objects() && app->objects()->object(device->configItemObject(QStringLiteral("object.lpr")), &proxy))
            m_proxy = proxy;
        device->release();
    }
    m_deviceId = deviceId;
    m_random.seed(std::uint_fast32_t(seed >= 0 ? seed : QTime::currentTime().msecsSinceStartOfDay()));
    m_shared->owner = this;
    schedule(FirstDelayMs);
}

QLprEventsGenerator::~QLprEventsGenerator()
{
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->owner = nullptr;
    }
    if (m_proxy)
        m_proxy->release();
}

int QLprEventsGenerator::rand() { return int(m_random() & 0x7fffffff); }

void QLprEventsGenerator::schedule(qint64 ms)
{
    if (!m_scheduler)
        return;
    auto* tick = new Tick(m_shared);
    tick->addRef();
    if (!m_scheduler->schedule(ms, tick))
        qWarning("LPR test events: the next event could not be scheduled");
    tick->release();
}

QByteArray QLprEventsGenerator::plateImage(const QString& text)
{
    QImage image(260, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(60, 40), text);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

QByteArray QLprEventsGenerator::screenshotImage(int index)
{
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::green);
    {
        QPainter painter(&image);
        painter.setPen(Qt::blue);
        painter.drawText(QPoint(140, 130), QStringLiteral("screenshot %1").arg(index));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

void QLprEventsGenerator::generateEvent()
{
    QLprEvent event;
    event.time = QDateTime::currentMSecsSinceEpoch();
    event.localTime = QTimestamp::utcToLocal(event.time);
    event.source = rand() % 5;
    event.direction = rand() % 3;
    const QString prefix = m_prefixes.at(rand() % m_prefixes.size());
    event.licenceNo = prefix + QLatin1Char(' ') + m_suffixes.at(rand() % m_suffixes.size());
    event.plateImg = plateImage(event.licenceNo);
    const int n = rand() % 4 + 1;
    for (int i = 0; i < n; ++i)
        event.screenshots << screenshotImage(i);
    bool posted = false;
    if (m_proxy && m_proxy->isConnected() && m_app && m_app->ioManager()) {
        IfLprEventNotify* notify = nullptr;
        if (m_app->ioManager()->create(&notify) && notify) {
            notify->data().event = event;
            m_proxy->send(notify);
            notify->release();
            posted = true;
        }
    }
    if (!posted && !m_warned) {
        // Said once: a program without a local plate object would otherwise repeat it every tick.
        m_warned = true;
        qWarning().noquote() << QStringLiteral(
            "LPR test events: \"object.lpr\" of device \"%1\" has no provider; the events are not posted")
                                    .arg(m_deviceId);
    }
    schedule(qint64(rand() % 10) * 1000 + 1000);
}
