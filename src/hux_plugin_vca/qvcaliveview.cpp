#include "qvcaliveview.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "qdevicebinding.h"
#include "qhuxutils.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeWidget>

QVcaLiveView::QVcaLiveView(HuxInterface* app, const QString&, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
    , m_binding(app)
{
    delete localSettings;
    delete globalSettings;
    setObjectName(QStringLiteral("QVcaLiveView"));
    setWindowTitle(tr("Form"));
    resize(969, 588);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setRootIsDecorated(false);
    m_tree->header()->setDefaultSectionSize(150);
    m_tree->setHeaderLabels({ tr("Type"), tr("Rule"), tr("Zone"), tr("Class"), tr("Source"), tr("Start time"),
        tr("End time") });
    auto* times = new QTimestampItemDelegate(m_tree);
    m_tree->setItemDelegateForColumn(StartColumn, times);
    m_tree->setItemDelegateForColumn(EndColumn, times);
    grid->addWidget(m_tree, 0, 0);
    QDeviceBinding::followCurrentDevice(app, this, SLOT(connectEventsCallback()));
    connectEventsCallback();
}

QVcaLiveView::~QVcaLiveView() = default;

void QVcaLiveView::connectEventsCallback()
{
    m_binding.release();
    m_tree->clear();
    if (m_binding.bind(QDeviceBinding::currentDevice(m_app), QStringLiteral("object.vca"))
        != QDeviceBinding::Bound)
        return;
    m_typesRequested = false;
    m_binding.listen([this](IfUnknownObject* message) { eventsCallback(message); });
}

void QVcaLiveView::eventsCallback(IfUnknownObject* message)
{
    IfVcaEventNotify* notify = nullptr;
    if (!message || !message->queryInterface(IfVcaEventNotify::IID, reinterpret_cast<void**>(&notify)) || !notify)
        return;
    const QVcaEvent event = notify->data().event;
    notify->release();
    if (!m_typesRequested)
        loadVcaInfo();
    if (event.time1 > 0)
        addEvent(event);
    else if (event.time2 > 0)
        endEvent(event);
}

void QVcaLiveView::loadVcaInfo()
{
    m_typeNames.clear();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfVcaGetInfo* cmd = nullptr;
    if (!m_binding.proxy() || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfVcaGetInfo> held = QIfPtr<IfVcaGetInfo>::adopt(cmd);
    // The view may be rebound while the wait dialog runs events: keep this object's proxy.
    const QIfPtr<IfObjectProxy> proxy(m_binding.proxy());
    proxy->send(cmd);
    m_typesRequested = true;
    if (executeCmd(cmd, this, m_app->log(), tr("Unable to get VCA configuration!")))
        for (const QVcaIdName& type : cmd->res().types)
            m_typeNames.insert(type.id, type.name);
}

QString QVcaLiveView::sourceName(int source) const
{
    IfDeviceInfo* device = m_binding.device();
    const QString name = device ? device->itemName(QStringLiteral("video"), source) : QString();
    if (name.isEmpty() || name == QLatin1String("(no name)"))
        return tr("Camera %1").arg(source + 1);
    return name;
}

void QVcaLiveView::addEvent(const QVcaEvent& event)
{
    QScrollBar* bar = m_tree->verticalScrollBar();
    const bool follow = QApplication::mouseButtons() == Qt::NoButton && !bar->isSliderDown() && bar->value() == bar->maximum();
    while (m_tree->topLevelItemCount() >= MaxRows)
        delete m_tree->takeTopLevelItem(0);
    auto* item = new QTreeWidgetItem();
    item->setText(TypeColumn, m_typeNames.value(event.type));
    item->setData(TypeColumn, Qt::UserRole, event.id);
    item->setText(RuleColumn, event.ruleName);
    item->setData(RuleColumn, Qt::UserRole, event.ruleName);
    item->setText(ZoneColumn, event.zoneName);
    item->setData(ZoneColumn, Qt::UserRole, event.zoneName);
    item->setText(ClassColumn, event.className);
    item->setData(ClassColumn, Qt::UserRole, event.className);
    item->setText(SourceColumn, sourceName(event.source));
    item->setData(SourceColumn, Qt::UserRole, event.source);
    item->setData(StartColumn, Qt::DisplayRole, event.time1);
    item->setData(StartColumn, Qt::UserRole, event.time1);
    item->setData(EndColumn, Qt::DisplayRole, event.time2);
    item->setData(EndColumn, Qt::UserRole, event.time2);
    m_tree->addTopLevelItem(item);
    if (follow)
        m_tree->scrollToBottom();
}

void QVcaLiveView::endEvent(const QVcaEvent& event)
{
    for (int row = m_tree->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* item = m_tree->topLevelItem(row);
        // An end already filled is never matched again.
        if (item->data(EndColumn, Qt::UserRole).toLongLong() > 0)
            continue;
        if (item->data(TypeColumn, Qt::UserRole).toLongLong() == event.id
            && item->data(RuleColumn, Qt::UserRole).toString() == event.ruleName
            && item->data(ZoneColumn, Qt::UserRole).toString() == event.zoneName
            && item->data(ClassColumn, Qt::UserRole).toString() == event.className
            && item->data(SourceColumn, Qt::UserRole).toInt() == event.source) {
            item->setData(EndColumn, Qt::DisplayRole, event.time2);
            item->setData(EndColumn, Qt::UserRole, event.time2);
            return;
        }
    }
    addEvent(event);
}

void QVcaLiveView::showCameraForEvent(int row)
{
    IfDeviceInfo* device = m_binding.device();
    if (!device || !m_app)
        return;
    WindowManagerInterface* windows = m_app->windows();
    QString window = m_context.value(QStringLiteral("window")).toString();
    if (window.isEmpty() && windows)
        window = windows->current();
    QTreeWidgetItem* item = row >= 0 && row < m_tree->topLevelItemCount() ? m_tree->topLevelItem(row) : nullptr;
    const int source = item ? item->data(SourceColumn, Qt::UserRole).toInt() : 0;
    const QString channel = device->channelObject(QStringLiteral("video"), source, -1);
    if (WindowStateInterface* state = windows && !window.isEmpty() ? windows->windowState(window) : nullptr)
        state->setView(channel);
    if (CurrentItemInterface* current = m_app->current())
        current->setVideoChannel(channel);
}
