#include "qaccesscontrolliveview.h"

#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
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
    , m_source(app)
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
    QDeviceBinding::followCurrentDevice(app, this, SLOT(setCurrentDevice()));
    setCurrentDevice();
}

QAccessControlLiveView::~QAccessControlLiveView()
{
    m_source.release();
    clearTiles();
}

void QAccessControlLiveView::clearTiles()
{
    qDeleteAll(m_tiles);
    m_tiles.clear();
}

QBitArray QAccessControlLiveView::doorBits() const
{
    IfDeviceInfo* device = m_source.device();
    return device ? device->mask(QStringLiteral("door"), 3, -1) : QBitArray();
}

void QAccessControlLiveView::setCurrentDevice()
{
    const QString id = QDeviceBinding::currentDevice(m_app);
    m_source.release();
    m_doorBits = QBitArray();
    if (m_persons)
        disconnect(m_persons, nullptr, this, nullptr);
    m_persons = nullptr;
    clearTiles();
    // A device without its events object shows nothing.
    if (m_source.bind(id) != QDeviceBinding::Bound) {
        m_source.release();
        return;
    }
    m_persons = personController(m_app, id);
    getRecentEvents();
    m_doorBits = doorBits();
    m_source.listen(
        [this] { onDeviceInfoChanged(); }, [this](IfDoorEventNotify* message) { onMessage(message); });
    if (m_persons)
        connect(m_persons, &PersonControllerInterface::personListChanged, this,
            &QAccessControlLiveView::getRecentEvents);
}

void QAccessControlLiveView::getRecentEvents()
{
    QList<QDoorEvent> events;
    if (!m_source.recent(
            43200000, MaxTiles - 1, this, &events, [](QDoorEventQueryReq& request) { request.type = 2; }))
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
    auto* tile = new QAccessControlItemView(
        m_app, m_source.device(), m_source.proxy(), event, person, m_context.data(), this);
    m_itemsLayout->insertWidget(0, tile, 0, Qt::AlignTop);
    m_tiles.append(tile);
}
