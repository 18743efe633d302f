#include "current/qdvrcurrentalarmhistoryview.h"

#include "interfaces/archiveinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qcmdutils.h"
#include "qdvralarmmanager.h"
#include "qhuxutils.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

QDvrCurrentAlarmHistoryView::QDvrCurrentAlarmHistoryView(QDvrAlarmManager* manager, HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_alarmManager(manager)
    , m_app(app)
    , m_context(context)
{
    Q_UNUSED(name)
    delete localSettings;
    delete globalSettings;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrCurrentAlarmHistoryView"));
    resize(467, 435);
    setWindowTitle(tr("Form"));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("historyTreeWidget"));
    m_tree->setAlternatingRowColors(true);
    m_tree->setIndentation(30);
    m_tree->setRootIsDecorated(false);
    m_tree->setWordWrap(true);
    m_tree->setColumnCount(4);
    m_tree->setHeaderLabels({ tr("Status"), tr("Time"), tr("User"), tr("Message") });
    m_tree->header()->setVisible(false);
    m_tree->setItemDelegateForColumn(1, new QTimestampItemDelegate(this));
    layout->addWidget(m_tree);

    Q_ASSERTL(m_alarmManager);
    if (m_alarmManager) {
        connect(m_alarmManager, &QDvrAlarmManager::stateChanged, this,
            &QDvrCurrentAlarmHistoryView::refreshHistoryTreeWidget);
        connect(m_alarmManager, &QDvrAlarmManager::currentAlarmHistoryChanged, this,
            &QDvrCurrentAlarmHistoryView::onCurrentAlarmHistoryChanged);
    }
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* item, int) { onItemDoubleClicked(item); });
    refreshHistoryTreeWidget();
}

QString QDvrCurrentAlarmHistoryView::severityIconName(int severity)
{
    static const char* const names[] = { "info", "alarm", "warning", "error" };
    return severity >= 0 && severity < 4 ? QString::fromLatin1(names[severity]) : QStringLiteral("question");
}

QString QDvrCurrentAlarmHistoryView::historyIconName(qint64 kind)
{
    static const char* const names[] = { "user", "view", "message", "yes", "no", "close", "ok" };
    return kind >= 1 && kind <= 7 ? QString::fromLatin1(names[kind - 1]) : QStringLiteral("question");
}

void QDvrCurrentAlarmHistoryView::onCurrentAlarmHistoryChanged() { refreshHistoryTreeWidget(); }

void QDvrCurrentAlarmHistoryView::refreshHistoryTreeWidget()
{
    m_tree->clear();
    m_tree->setEnabled(true);
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const QList<QDvrEvent> history
        = m_alarmManager ? m_alarmManager->currentAlarmHistory() : QList<QDvrEvent>();
    for (const QDvrEvent& entry : history) {
        auto* item = new QTreeWidgetItem(m_tree);
        const QString iconName
            = entry.type == 100 ? severityIconName(entry.severity) : historyIconName(entry.value);
        if (icons)
            item->setIcon(0, icons->icon(iconName, 0, 0));
        item->setData(1, Qt::DisplayRole, qlonglong(entry.time1));
        item->setData(1, Qt::UserRole, qlonglong(entry.time1));
        item->setText(2, entry.user);
        auto* message = new QTreeWidgetItem(item);
        message->setText(0, entry.message);
        message->setFirstColumnSpanned(true);
        message->setSizeHint(3, QSize(0, 50));
    }
    m_tree->expandAll();
    for (int column = 0; column < 3; ++column)
        m_tree->resizeColumnToContents(column);
    const int state = m_alarmManager ? m_alarmManager->state() : 9;
    if (state != 0) {
        m_tree->setEnabled(false);
        auto* status = new QTreeWidgetItem(m_tree);
        status->setText(2, QCmdUtils::statusText(state));
    }
}

void QDvrCurrentAlarmHistoryView::onItemDoubleClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const qint64 time = item->data(1, Qt::UserRole).toLongLong();
    if (time <= 0)
        return;
    if (ArchivePlayerInterface* player = m_context.archivePlayer(m_app))
        player->seek(time);
}
