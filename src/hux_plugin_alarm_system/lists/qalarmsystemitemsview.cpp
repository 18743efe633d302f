#include "lists/qalarmsystemitemsview.h"

#include "interfaces/settingsinterface.h"
#include "lists/qalarmsystemsensorsview.h"
#include "lists/qalarmsystemzonesview.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

namespace {

QGroupBox* group(QWidget* parent, QLayout* into, const char* name, const QString& title, const char* gridName,
    QTreeWidget* list)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(box);
    grid->setObjectName(QString::fromLatin1(gridName));
    list->setParent(box);
    list->setIndentation(0);
    list->headerItem()->setText(0, QString());
    grid->addWidget(list, 0, 0);
    into->addWidget(box);
    return box;
}

} // namespace

QAlarmSystemItemsView::QAlarmSystemItemsView(HuxInterface* app, const QString&, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    delete localSettings;
    delete globalSettings;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QAlarmSystemItemsView"));
    resize(618, 498);
    setWindowTitle(tr("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_zones = new QAlarmSystemZonesView(this);
    m_zones->setObjectName(QStringLiteral("zonesWidget"));
    group(this, layout, "zonesGroupBox", tr("Zones"), "gridLayout_2", m_zones);
    m_sensors = new QAlarmSystemSensorsView(this);
    m_sensors->setObjectName(QStringLiteral("sensorsWidget"));
    group(this, layout, "sensorsGroupBox", tr("Sensors"), "gridLayout", m_sensors);
    m_zones->setup(app);
    m_sensors->setup(app);
    connect(m_zones, &QAlarmSystemZonesView::zoneSelected, m_sensors, &QAlarmSystemSensorsView::setZone);
}

QAlarmSystemItemsView::~QAlarmSystemItemsView() = default;
