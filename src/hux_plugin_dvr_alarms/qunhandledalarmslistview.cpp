#include "qunhandledalarmslistview.h"

#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qcmdutils.h"
#include "qdvralarmitem.h"
#include "qdvralarmmanager.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

QUnhandledAlarmsListView::QUnhandledAlarmsListView(QDvrAlarmManager* manager, HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_alarmManager(manager)
    , m_app(app)
{
    Q_UNUSED(name)
    Q_UNUSED(context)
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QUnhandledAlarmsListView"));
    resize(528, 615);
    setWindowTitle(tr("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setAlternatingRowColors(true);
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setIndentation(0);
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(false);
    m_tree->header()->setVisible(false);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setColumnCount(1);
    m_tree->headerItem()->setText(0, tr("Active alarms"));
    grid->addWidget(m_tree, 0, 0);

    Q_ASSERTL(m_alarmManager);
    refreshAlarmsWidget();
    if (m_alarmManager) {
        connect(m_alarmManager, &QDvrAlarmManager::unhandledAlarmListChanged, this,
            &QUnhandledAlarmsListView::refreshAlarmsWidget);
        connect(m_alarmManager, &QDvrAlarmManager::stateChanged, this,
            &QUnhandledAlarmsListView::refreshAlarmsWidget);
    }
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &QUnhandledAlarmsListView::onItemSelected);
}

void QUnhandledAlarmsListView::refreshAlarmsWidget()
{
    // A rebuild that selects the current alarm's row is no operator's choice.
    const bool blocked = m_tree->blockSignals(true);
    m_tree->clear();
    m_tree->setEnabled(true);
    if (m_alarmManager) {
        const qint64 currentId = m_alarmManager->currentAlarm().id;
        const QList<QDvrEvent> alarms = m_alarmManager->unhandledAlarms();
        // The rows go in at once and get their tiles after that: a tile given to a row while the
        // tree's layout is current makes the tree place it at once, which sums the heights of all
        // rows above it, so that adding the tiles one by one took time square in their number.
        QList<QTreeWidgetItem*> rows;
        QList<QDvrAlarmItem*> tiles;
        rows.reserve(alarms.size());
        tiles.reserve(alarms.size());
        for (const QDvrEvent& alarm : alarms) {
            auto* item = new QTreeWidgetItem();
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setData(0, Qt::UserRole, alarm.id);
            // Made where the tree keeps its item widgets, so that giving it to the row moves nothing.
            auto* tile = new QDvrAlarmItem(m_app, m_alarmManager, m_tree->viewport());
            tile->setAlarm(alarm);
            item->setSizeHint(0, tile->sizeHint().expandedTo(QSize(0, tile->minimumHeight())));
            rows << item;
            tiles << tile;
        }
        m_tree->addTopLevelItems(rows);
        for (int i = 0; i < rows.size(); ++i) {
            m_tree->setItemWidget(rows[i], 0, tiles[i]);
            if (alarms[i].id == currentId)
                rows[i]->setSelected(true);
        }
        if (m_alarmManager->state() != 0) {
            m_tree->setEnabled(false);
            auto* row = new QTreeWidgetItem(m_tree);
            row->setText(0, QCmdUtils::statusText(m_alarmManager->state()));
        }
    }
    m_tree->blockSignals(blocked);
}

void QUnhandledAlarmsListView::onItemSelected()
{
    if (!m_alarmManager)
        return;
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty()) {
        m_alarmManager->clearCurrentAlarm();
        return;
    }
    const qint64 id = selected.first()->data(0, Qt::UserRole).toLongLong();
    m_alarmManager->setCurrentAlarm(m_alarmManager->unhandledAlarm(id));
}
