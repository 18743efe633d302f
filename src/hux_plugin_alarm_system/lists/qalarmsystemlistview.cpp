#include "lists/qalarmsystemlistview.h"
#include "dialogs/qmodalloops.h"

#include "callbacks/qcorecallback.h"
#include "ifapp.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

QAlarmSystemListView::QAlarmSystemListView(QWidget* parent)
    : QTreeWidget(parent)
    , m_runMenu([](QMenu* menu, const QPoint& globalPos) { QModalLoops::execMenu(menu, globalPos); })
    , m_runAction([](QAction* action) { action->activate(QAction::Trigger); })
{
    setEnabled(false);
}

QAlarmSystemListView::~QAlarmSystemListView() = default;

QString QAlarmSystemListView::rowObject(int row) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void QAlarmSystemListView::setUpList(HuxInterface* app, const QStringList& headers, const char* resetSlot)
{
    setEnabled(true);
    setHeaderLabels(headers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_app = app;
    m_resetSlot = resetSlot;
    m_callbacks.reset(new QCoreCallback(app ? app->guiThread() : nullptr, 0));
    connect(this, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(showContextMenu(QPoint)));
    if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        connect(current, SIGNAL(deviceChanged()), this, resetSlot);
}

IfDeviceInfo* QAlarmSystemListView::beginRebuild()
{
    if (m_callbacks)
        m_callbacks->disconnectAll();
    ++m_generation;
    clear();
    releaseRows();
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    const QString id = current ? current->device() : QString();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (id.isEmpty() || !devices || !devices->device(id, &device))
        return nullptr;
    return device;
}

bool QAlarmSystemListView::currentRow(qint64 key, int* row) const
{
    if (quint32(quint64(key) >> 32) != m_generation)
        return false;
    *row = int(quint32(key & 0xffffffff));
    return true;
}

void QAlarmSystemListView::openContextMenu(const QPoint& pos)
{
    QMenu menu;
    QAction* refresh = menu.addAction(tr("Refresh"));
    connect(refresh, SIGNAL(triggered()), this, m_resetSlot);
    m_runMenu(&menu, viewport()->mapToGlobal(pos));
}

void QAlarmSystemListView::activateRowAction(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->pos());
    if (!item || event->button() != Qt::LeftButton || !m_app)
        return;
    activateAction(item->data(0, Qt::UserRole).toString());
}

void QAlarmSystemListView::activateAction(const QString& name)
{
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    QAction* action = actions ? actions->createAction(this, name, QContextData()) : nullptr;
    if (!action)
        return;
    m_runAction(action);
    action->deleteLater();
}
