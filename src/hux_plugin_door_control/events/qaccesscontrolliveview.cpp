#include "qaccesscontrolliveview.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "ifapp.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/personcontrollerinterface.h"
#include "interfaces/settingsinterface.h"
#include "qaccesscontrolitemview.h"
#include "qdooreventrows.h"

#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using namespace QDoorEventRows;

QAccessControlLiveView::QAccessControlLiveView(HuxInterface* app, const QString&,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    delete localSettings;
    delete globalSettings;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QAccessControlLiveView"));
    resize(269, 323);
    setWindowTitle(tr("Live Access Events"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    layout->setContentsMargins(3, 3, 3, 3);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 260, 314);
    m_itemsLayout = new QVBoxLayout(contents);
    m_itemsLayout->setObjectName(QStringLiteral("accessItemsLayout"));
    m_itemsLayout->setSpacing(0);
    m_itemsLayout->setContentsMargins(0, 0, 0, 0);
    m_itemsLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scroll->setWidget(contents);
    layout->addWidget(scroll);
    if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        connect(current, SIGNAL(deviceChanged()), this, SLOT(setCurrentDevice()));
    setCurrentDevice();
}

QAccessControlLiveView::~QAccessControlLiveView()
{
    m_callback->disconnectAll();
    clearTiles();
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
}

void QAccessControlLiveView::clearTiles()
{
    qDeleteAll(m_tiles);
    m_tiles.clear();
}

QBitArray QAccessControlLiveView::doorBits() const
{
    return m_device ? m_device->mask(QStringLiteral("door"), 3, -1) : QBitArray();
}

void QAccessControlLiveView::setCurrentDevice()
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    const QString id = current ? current->device() : QString();
    m_callback->disconnectAll();
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
    m_device = nullptr;
    m_proxy = nullptr;
    m_doorBits = QBitArray();
    if (m_persons)
        disconnect(m_persons, nullptr, this, nullptr);
    m_persons = nullptr;
    clearTiles();
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->devices() || !core->objects() || id.isEmpty() || !core->devices()->device(id, &m_device)
        || !m_device) {
        m_device = nullptr;
        return;
    }
    if (!core->objects()->object(m_device->configItemObject(QStringLiteral("object.doors.events")), &m_proxy)
        || !m_proxy) {
        m_proxy = nullptr;
        m_device->release();
        m_device = nullptr;
        return;
    }
    m_persons = personController(m_app, id);
    getRecentEvents();
    m_doorBits = doorBits();
    m_callback->connectEmpty(m_device->notifier(), this, &QAccessControlLiveView::onDeviceInfoChanged);
    m_callback->connect(m_proxy->messageNotify(), this, &QAccessControlLiveView::onMessage);
    if (m_persons)
        connect(m_persons, &PersonControllerInterface::personListChanged, this,
            &QAccessControlLiveView::getRecentEvents);
}

void QAccessControlLiveView::getRecentEvents()
{
    if (!m_proxy || !m_proxy->isConnected())
        return;
    QDoorEventQueryReq request;
    request.time2 = now();
    request.time1 = request.time2 - 43200000;
    request.type = 2;
    request.desc = true;
    request.limit = MaxTiles - 1;
    QList<QDoorEvent> events;
    if (!runQuery(m_app, m_proxy, request, this, QStringLiteral("DEFAULT_MESSAGE"), &events))
        return;
    clearTiles();
    for (int i = events.size() - 1; i >= 0; --i)
        addEvent(events.at(i));
}

void QAccessControlLiveView::onDeviceInfoChanged()
{
    const QBitArray bits = doorBits();
    if (bits == m_doorBits)
        return;
    m_doorBits = bits;
    getRecentEvents();
}

void QAccessControlLiveView::onMessage(IfDoorEventNotify* message)
{
    if (message)
        addEvent(message->data().event);
}

void QAccessControlLiveView::addEvent(const QDoorEvent& event)
{
    if (event.type != 2)
        return;
    while (m_tiles.size() >= MaxTiles)
        delete m_tiles.takeFirst();
    if (!m_persons)
        return;
    QPersonData person = m_persons->personWithImage(this, event.personId);
    if (person.dbId == 0)
        person.cardId = event.cardNo;
    auto* tile = new QAccessControlItemView(m_app, m_device, m_proxy, event, person, m_context.data(), this);
    m_itemsLayout->insertWidget(0, tile, 0, Qt::AlignTop);
    m_tiles.append(tile);
}
