#include "lists/qalarmsystemitemsview.h"

#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "lists/qalarmsystemsensorsview.h"
#include "lists/qalarmsystemzonesview.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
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
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("infoLabel"));
    m_info->setWordWrap(true);
    m_info->setAlignment(Qt::AlignCenter);
    m_info->hide();
    layout->addWidget(m_info);
    m_zones = new QAlarmSystemZonesView(this);
    m_zones->setObjectName(QStringLiteral("zonesWidget"));
    group(this, layout, "zonesGroupBox", tr("Zones"), "gridLayout_2", m_zones);
    m_sensors = new QAlarmSystemSensorsView(this);
    m_sensors->setObjectName(QStringLiteral("sensorsWidget"));
    group(this, layout, "sensorsGroupBox", tr("Sensors"), "gridLayout", m_sensors);
    connect(m_zones, &QAlarmSystemZonesView::rebuilt, this, &QAlarmSystemItemsView::updateInfo);
    m_zones->setup(app);
    m_sensors->setup(app);
    connect(m_zones, &QAlarmSystemZonesView::zoneSelected, m_sensors, &QAlarmSystemSensorsView::setZone);
}

void QAlarmSystemItemsView::updateInfo()
{
    if (m_zones->topLevelItemCount() > 0) {
        m_info->hide();
        return;
    }
    // An empty table alone does not tell a server without zones from no server chosen.
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    const QString where = tr("Select a server with an alarm system: click it in the \"Layouts\" panel or one of "
                             "its camera tiles, or choose it in the \"Servers\" panel.");
    m_info->setText(current && !current->device().isEmpty()
            ? tr("The current server offers no alarm system zones.") + QLatin1Char(' ') + where
            : where);
    m_info->show();
}

QAlarmSystemItemsView::~QAlarmSystemItemsView() = default;
