#include "config/qdvralarmmanagerview.h"

#include "config/qdvralarmconfigurationdialog.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "qdvralarmmanager.h"
#include "dialogs/qviewhooks.h"
#include "texts/qeventtexts.h"
#include "widgets/qdvralarmcombobox.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

QDvrAlarmManagerView::QDvrAlarmManagerView(QDvrAlarmManager* manager, HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_app(app)
{
    Q_UNUSED(name)
    Q_UNUSED(context)
    delete localSettings;
    delete globalSettings;

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrAlarmManagerView"));
    resize(642, 619);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("alarmTreeWidget"));
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setSortingEnabled(true);
    m_tree->header()->setProperty("showSortIndicator", true);
    m_tree->setHeaderLabels({ tr("Name"), tr("Severity"), tr("Users") });
    grid->addWidget(m_tree, 0, 0, 1, 3);
    auto* addButton = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add alarm"), this);
    addButton->setObjectName(QStringLiteral("addButton"));
    auto* editButton = new QPushButton(QIcon(QStringLiteral(":/icons/edit.png")), tr("Edit alarm"), this);
    editButton->setObjectName(QStringLiteral("editButton"));
    auto* removeButton = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove alarm"), this);
    removeButton->setObjectName(QStringLiteral("removeButton"));
    grid->addWidget(addButton, 1, 0);
    grid->addWidget(editButton, 1, 1);
    grid->addWidget(removeButton, 1, 2);
    setTabOrder(m_tree, addButton);
    setTabOrder(addButton, editButton);
    setTabOrder(editButton, removeButton);

    connect(addButton, &QPushButton::clicked, this, &QDvrAlarmManagerView::addAlarm);
    connect(removeButton, &QPushButton::clicked, this, &QDvrAlarmManagerView::removeAlarm);
    connect(editButton, &QPushButton::clicked, this, &QDvrAlarmManagerView::editAlarm);
    if (m_manager)
        refreshList();
}

QDvrAlarmManagerView::~QDvrAlarmManagerView() = default;

void QDvrAlarmManagerView::refreshList()
{
    m_tree->clear();
    if (!m_manager)
        return;
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    for (const QDvrAlarmConfiguration& c : m_manager->configurations()) {
        auto* row = new QTreeWidgetItem;
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        row->setText(0, c.name);
        row->setToolTip(0, c.message);
        if (icons)
            row->setIcon(0, icons->icon(alarmSeverityIconName(c.severity)));
        row->setData(0, Qt::UserRole, c.id);
        row->setText(1, dvrEventSeverityName(c.severity));
        row->setText(2, c.users.join(QLatin1Char(',')));
        m_tree->addTopLevelItem(row);
    }
    m_tree->resizeColumnToContents(0);
}

void QDvrAlarmManagerView::runDialog(const QDvrAlarmConfiguration& configuration)
{
    // The program may close this view while the dialog runs (a lost connection, the program's end
    // with the dialog open): the dialog is then deleted with the view, so it lives on the heap, and
    // nothing of the view is touched after it returns.
    const QPointer<QDvrAlarmManagerView> self(this);
    const QPointer<QDvrAlarmConfigurationDialog> dialog
        = new QDvrAlarmConfigurationDialog(configuration, m_manager, m_app, this, 0);
    QViewHooks::runDialog(dialog);
    if (!self)
        return;
    delete dialog.data();
    refreshList();
}

void QDvrAlarmManagerView::addAlarm()
{
    if (!m_manager)
        return;
    runDialog(QDvrAlarmConfiguration());
}

void QDvrAlarmManagerView::editAlarm()
{
    QTreeWidgetItem* row = m_tree->currentItem();
    if (!row || !m_manager)
        return;
    const QDvrAlarmConfiguration c = m_manager->configuration(row->data(0, Qt::UserRole).toString());
    if (c.id.isEmpty())
        return;
    runDialog(c);
}

void QDvrAlarmManagerView::removeAlarm()
{
    QTreeWidgetItem* row = m_tree->currentItem();
    if (!row || !m_manager)
        return;
    const QString id = row->data(0, Qt::UserRole).toString();
    const QPointer<QDvrAlarmManagerView> self(this);
    const bool yes = QViewHooks::message(QMessageBox::Question, this, tr("Remove alarm"),
                         tr("Are you sure you want to remove alarm \"%1\"?").arg(row->text(0)),
                         QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
    // Closed while the question was open: nothing is removed.
    if (!yes || !self)
        return;
    m_manager->removeConfiguration(id, this);
    refreshList();
}
