#include "manager/qhardwaremanagerconfigview.h"
#include "qobjectviewpoll.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "manager/qaddhardwaredevicewizard.h"
#include "manager/qhardwarechannelmanagerdialog.h"
#include "manager/qhardwaredevicetree.h"

#include "callbacks/qcorecallbackqueued.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhostdialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "qgenericviewfactory.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>
#include <QtWidgets/QVBoxLayout>

namespace {

QAction* execMenu(QMenu* menu, const QPoint& at) { return QModalLoops::execMenu(menu, at); }

QHardwareManagerConfigView::MenuRunner& menuRunner()
{
    static QHardwareManagerConfigView::MenuRunner runner = &execMenu;
    return runner;
}

QIcon iconOf(HuxInterface* app, const QString& name)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(name) : QIcon();
}

// Type and category names come from the engine in English; their translations live in "QObject".
QString translatedName(const QString& text)
{
    return QCoreApplication::translate("QObject", text.toUtf8().constData());
}

const QString kTurnedOff = QStringLiteral("turned off");
const QString kInactive = QStringLiteral("double click to activate...");

// A row of the device tree keeps its four texts and the view's own roles of its first column in
// place while it is built: an item's general store keeps each value in a variant of a vector that
// grows with each column and role set, and a rebuild sets them on thousands of rows.
class DeviceRow : public QTreeWidgetItem
{
public:
    DeviceRow()
        : QTreeWidgetItem(UserType)
    {
    }

    QVariant data(int column, int role) const override
    {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < Columns)
            return m_texts[column];
        const int slot = role - QHardwareManagerConfigView::CategoryRole;
        if (column == QHardwareManagerConfigView::DeviceColumn && slot >= 0 && slot < Slots)
            return m_roles[slot];
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        QVariant* slot = nullptr;
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < Columns)
            slot = &m_texts[column];
        const int index = role - QHardwareManagerConfigView::CategoryRole;
        if (column == QHardwareManagerConfigView::DeviceColumn && index >= 0 && index < Slots)
            slot = &m_roles[index];
        if (!slot) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        // A fresh slot holds nothing to compare with: a variant comparison costs a type lookup.
        if (slot->isValid() == value.isValid()
            && (!slot->isValid() || (*slot == value && slot->isNull() == value.isNull())))
            return;
        *slot = value;
        // In the tree the item's own store takes the value too: its change is what tells the model,
        // for the columns the item's store holds.
        if (treeWidget())
            QTreeWidgetItem::setData(column, role, value);
    }

    QTreeWidgetItem* clone() const override
    {
        auto* copy = new DeviceRow(*this);
        for (int i = 0; i < childCount(); ++i)
            copy->addChild(child(i)->clone());
        return copy;
    }

private:
    static constexpr int Columns = QHardwareManagerConfigView::StatusColumn + 1;
    static constexpr int Slots
        = QHardwareManagerConfigView::RemovableRole - QHardwareManagerConfigView::CategoryRole + 1;
    QVariant m_texts[Columns];
    QVariant m_roles[Slots];
};

} // namespace

QHardwareManagerConfigView::QHardwareManagerConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    buildForm();
    // The page keeps no view settings.
    delete localSettings;
    delete globalSettings;

    m_proxyName = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects())
        Q_VERIFY(m_app->core()->objects()->object(m_proxyName, &m_proxy));
    if (core && core->devices())
        Q_VERIFY(m_app->core()->devices()->device(QConfigItemInfo(m_proxyName).device, &m_localDevice));

    m_categoryFont.setWeight(75);
    m_categoryFont.setPointSize(12);
    m_statusFont.setItalic(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QHardwareManagerConfigView::itemDoubleClicked);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { currentItemChanged(current); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &QHardwareManagerConfigView::showContextMenu);
    connect(m_addButton, &QPushButton::clicked, this, &QHardwareManagerConfigView::addDevice);
    connect(m_removeButton, &QPushButton::clicked, this, &QHardwareManagerConfigView::removeDevice);
    connect(m_configureButton, &QPushButton::clicked, this, &QHardwareManagerConfigView::configureDevice);

    reload();

    if (m_proxy)
        m_callback->connect(m_proxy->messageNotify(), this, &QHardwareManagerConfigView::onHardwareNotify);
    if (m_localDevice)
        m_callback->connect(m_localDevice->notifier(), this, &QHardwareManagerConfigView::onDeviceChanged);
}

QHardwareManagerConfigView::~QHardwareManagerConfigView()
{
    // Subscriptions first, so that no queued notification reaches a page being destroyed.
    m_callback->disconnectAll();
    if (m_device)
        m_device->release();
    if (m_localDevice)
        m_localDevice->release();
    if (m_proxy)
        m_proxy->release();
}

ViewFactoryInterface* QHardwareManagerConfigView::factory(HuxInterface* app, int flags)
{
    return new QGenericViewFactory<QHardwareManagerConfigView>(app, flags);
}

void QHardwareManagerConfigView::setMenuRunner(MenuRunner runner)
{
    menuRunner() = runner ? std::move(runner) : MenuRunner(&execMenu);
}

void QHardwareManagerConfigView::buildForm()
{
    setWindowTitle(tr("Form"));
    resize(944, 706);
    auto* layout = new QVBoxLayout(this);

    m_header = new QLabel(tr("Device list"), this);
    m_header->setObjectName(QStringLiteral("headerLabel"));
    QFont headerFont = m_header->font();
    headerFont.setPointSize(12);
    m_header->setFont(headerFont);
    QPalette palette = m_header->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(105, 105, 105));
    m_header->setPalette(palette);
    m_header->setAutoFillBackground(true);
    m_header->setFrameShape(QFrame::NoFrame);
    m_header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setMargin(10);
    m_header->setMinimumHeight(40);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_header);

    m_tree = new QHardwareDeviceTree(this);
    m_tree->setObjectName(QStringLiteral("deviceTree"));
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setRootIsDecorated(false);
    m_tree->setAnimated(true);
    m_tree->setHeaderLabels({ tr("Hardware device"), tr("DVR channel"), tr("Address"), tr("Status") });
    layout->addWidget(m_tree);

    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_addButton = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add device ..."), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_configureButton = new QPushButton(QIcon(QStringLiteral(":/icons/config.png")), tr("Configure ..."), this);
    m_configureButton->setObjectName(QStringLiteral("configureButton"));
    m_removeButton = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove"), this);
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_configureButton);
    buttons->addWidget(m_removeButton);
    layout->addLayout(buttons);

    m_help = new QLabel(this);
    m_help->setObjectName(QStringLiteral("helpLabel"));
    m_help->setWordWrap(true);
    m_help->setTextFormat(Qt::RichText);
    m_help->setText(tr("Using <b>Hardware manage</b>r you can add additional external hardware like I/O boards, "
                       "Serial Ports etc. to the application. <b>Network cameras</b> have to be added "
                       "separately. Remember to assign correct DVR input, output, channel number to each "
                       "input, output from I/O board."));
    layout->addWidget(m_help);
}

QString QHardwareManagerConfigView::channelCaption(const QString& type, int number)
{
    const int n = number + 1;
    if (type == QLatin1String("video"))
        return tr("CAMERA %1").arg(n);
    if (type == QLatin1String("audio"))
        return tr("AUDIO %1").arg(n);
    if (type == QLatin1String("input"))
        return tr("INPUT %1").arg(n);
    if (type == QLatin1String("output"))
        return tr("OUTPUT %1").arg(n);
    if (type == QLatin1String("serial"))
        return tr("PORT %1").arg(n);
    if (type == QLatin1String("sensor"))
        return tr("SENSOR %1").arg(n);
    if (type == QLatin1String("zone"))
        return tr("ZONE %1").arg(n);
    return tr("CHANNEL %1").arg(n);
}

QString QHardwareManagerConfigView::channelDescription(const QString& type, int number) const
{
    if (number == -1)
        return QString();
    QString text = channelCaption(type, number);
    if (m_device)
        text += QLatin1Char(' ') + m_device->itemName(type, number);
    return text;
}

QString QHardwareManagerConfigView::hardwareChannelName(const QHardwareChannel& channel) const
{
    const QHardwareDeviceData device = m_state.findDevice(channel.hardwareId);
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    IfDeviceInfo* raw = nullptr;
    if (device.schema.isEmpty() || !devices || !devices->createDetachedDevice(channel.hardwareId, &raw) || !raw)
        return QString();
    QIfPtr<IfDeviceInfo> info = QIfPtr<IfDeviceInfo>::adopt(raw);
    if (!info->loadSchema(device.schema))
        return QString();
    return info->itemName(channel.channelType, channel.channel);
}

IfDeviceInfo* QHardwareManagerConfigView::channelDevice() const { return m_device; }

QTreeWidget* QHardwareManagerConfigView::tree() const { return m_tree; }

QHardwareChannel QHardwareManagerConfigView::itemChannel(const QTreeWidgetItem* item)
{
    QHardwareChannel c;
    if (!item)
        return c;
    c.hardwareId = item->data(DeviceColumn, HardwareIdRole).toString();
    if (c.hardwareId.isEmpty())
        return QHardwareChannel();
    c.channelType = item->data(DeviceColumn, ChannelTypeRole).toString();
    c.channel = item->data(DeviceColumn, ChannelRole).toInt();
    return c;
}

template <class I> bool QHardwareManagerConfigView::runList(I** out)
{
    *out = nullptr;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    if (!io || !io->create(out) || !*out)
        return false;
    if (executeObjectCmd(m_proxyName, *out, this, m_app, QString()))
        return true;
    (*out)->release();
    *out = nullptr;
    return false;
}

void QHardwareManagerConfigView::reload()
{
    m_state.clear();
    IfHardwareCategoryList* categories = nullptr;
    if (runList(&categories)) {
        m_state.setCategories(categories->res().categoryList);
        categories->release();
    }
    IfHardwareTypeList* types = nullptr;
    if (runList(&types)) {
        m_state.setTypes(types->res().hardwareTypeList);
        types->release();
    }
    IfHardwareDeviceList* devices = nullptr;
    if (runList(&devices)) {
        m_state.setDevices(devices->res().hardwareDeviceList);
        devices->release();
    }
    buildTree();
}

namespace {

// Every row under the given top-level rows, depth first, in the tree's order.
template <class F> void forEachRow(const QList<QTreeWidgetItem*>& tops, F f)
{
    QList<QTreeWidgetItem*> pending;
    for (int i = tops.size() - 1; i >= 0; --i)
        pending << tops.at(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeLast();
        f(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending << item->child(i);
    }
}

} // namespace

QList<QTreeWidgetItem*> QHardwareManagerConfigView::topRows() const
{
    QList<QTreeWidgetItem*> tops;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        tops << m_tree->topLevelItem(i);
    return tops;
}

void QHardwareManagerConfigView::buildTree()
{
    // The rows are made, linked and given their states before they enter the tree: each change of a
    // row in the tree is a change of its model, which the view answers one by one.
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    m_tree->forgetCellSizes();
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    const QList<QHardwareTreeCategory> rows = m_state.buildTree(devices);
    // The channel links (the last step of building the device rows) and the states; both need the
    // local device's channel list of the reload.
    const bool linked = fetchChannelList();
    const QHash<QString, int> connected = m_state.connectionIndex();
    QHash<QString, QHardwareState> states;
    const bool stated = m_device && fetchStates(&states);
    RowLook look = rowLook();
    look.fresh = true;
    QList<QTreeWidgetItem*> tops;
    for (const QHardwareTreeCategory& category : rows) {
        auto* top = new DeviceRow;
        tops << top;
        top->setFlags(Qt::ItemIsEnabled);
        top->setText(DeviceColumn, translatedName(category.name).toUpper());
        top->setFont(DeviceColumn, m_categoryFont);
        for (int c = 0; c < m_tree->columnCount(); ++c)
            top->setBackground(c, QColor(Qt::lightGray));
        top->setData(DeviceColumn, CategoryRole, category.id);
        for (const QHardwareTreeDevice& device : category.devices) {
            // Attached before its channels: attaching a row walks the rows below it.
            auto* row = new DeviceRow;
            top->addChild(row);
            row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            row->setText(DeviceColumn, device.data.manufacturer + QLatin1Char(' ') + device.data.model);
            if (!device.data.icon.isEmpty())
                row->setIcon(DeviceColumn, iconOf(m_app, device.data.icon));
            row->setText(AddressColumn, device.data.address);
            row->setData(DeviceColumn, HardwareIdRole, device.data.hardwareId);
            row->setData(DeviceColumn, RemovableRole, device.removable);
            QList<QTreeWidgetItem*> channelRows;
            channelRows.reserve(device.channels.size());
            for (const QHardwareTreeChannel& channel : device.channels) {
                auto* item = new DeviceRow;
                channelRows << item;
                item->setFlags(Qt::ItemIsEnabled);
                item->setText(DeviceColumn, channel.title);
                const QIcon icon = iconOf(m_app, channel.object);
                if (!icon.isNull())
                    item->setIcon(DeviceColumn, icon);
                item->setData(DeviceColumn, HardwareIdRole, device.data.hardwareId);
                item->setData(DeviceColumn, ChannelTypeRole, channel.type);
                item->setData(DeviceColumn, ChannelRole, channel.number);
                QHardwareChannel c;
                c.channelType = channel.type;
                c.hardwareId = device.data.hardwareId;
                c.channel = channel.number;
                const QString key = QHardwareManagerState::stateKey(c);
                if (linked)
                    applyChannelLink(item, c, connected.value(key, -1), look);
                if (stated)
                    applyState(item, key, states, look);
            }
            row->addChildren(channelRows);
            if (stated)
                applyState(row, QHardwareManagerState::stateKey(itemChannel(row)), states, look);
        }
        if (stated)
            applyState(top, QString(), states, look);
    }
    m_tree->addTopLevelItems(tops);
    // The categories open with their devices collapsed; an empty category is not shown. Both while
    // the tree's layout is still pending, which the first span carries out once.
    for (QTreeWidgetItem* top : tops) {
        if (top->childCount() == 0)
            top->setHidden(true);
        else
            top->setExpanded(true);
    }
    for (QTreeWidgetItem* top : tops)
        top->setFirstColumnSpanned(true);
    // The columns fit every row, the collapsed channels included.
    resizeColumns();
    m_tree->setUpdatesEnabled(true);
    currentItemChanged(m_tree->currentItem());
}

bool QHardwareManagerConfigView::fetchChannelList()
{
    IfHardwareChannelList* channels = nullptr;
    if (!runList(&channels))
        return false;
    m_state.setConnections(channels->res().channelList);
    // A new detached device of the local device's id takes its schema; without one the previous
    // device stays.
    IfDeviceManager* manager = m_app->core()->devices();
    IfDeviceInfo* device = nullptr;
    if (manager && manager->createDetachedDevice(channels->res().deviceId, &device) && device) {
        if (m_device)
            m_device->release();
        m_device = device;
    }
    if (m_device)
        m_device->loadSchema(channels->res().deviceSchema);
    m_state.setMaxVideoChannelCount(channels->res().maxVideoChannelCount);
    channels->release();
    return m_device != nullptr;
}

bool QHardwareManagerConfigView::fetchChannelLinks()
{
    IfHardwareChannelList* channels = nullptr;
    if (!runList(&channels))
        return false;
    Q_VERIFY(m_device->loadSchema(channels->res().deviceSchema));
    m_state.setConnections(channels->res().channelList);
    channels->release();
    return true;
}

QHardwareManagerConfigView::RowLook QHardwareManagerConfigView::rowLook() const
{
    return { iconOf(m_app, QStringLiteral("link")), iconOf(m_app, QStringLiteral("circle_red")), font() };
}

void QHardwareManagerConfigView::applyChannelLink(
    QTreeWidgetItem* item, const QHardwareChannel& c, int n, const RowLook& look) const
{
    // A new row has no icon, tool tip or disabled flag to take back.
    if (n < 0) {
        if (!look.fresh) {
            item->setIcon(DvrChannelColumn, QIcon());
            item->setToolTip(DvrChannelColumn, QString());
        }
        item->setText(DvrChannelColumn, kTurnedOff);
        item->setDisabled(true);
    } else {
        item->setText(DvrChannelColumn, channelCaption(c.channelType, n));
        item->setIcon(DvrChannelColumn, look.link);
        item->setToolTip(DvrChannelColumn, channelDescription(c.channelType, n));
        if (!look.fresh)
            item->setDisabled(false);
    }
}

void QHardwareManagerConfigView::applyChannelLinks(const QList<QTreeWidgetItem*>& tops)
{
    const RowLook look = rowLook();
    const QHash<QString, int> connected = m_state.connectionIndex();
    forEachRow(tops, [&](QTreeWidgetItem* item) {
        const QHardwareChannel c = itemChannel(item);
        if (!c.hardwareId.isEmpty() && !c.channelType.isEmpty())
            applyChannelLink(item, c, connected.value(QHardwareManagerState::stateKey(c), -1), look);
    });
}

void QHardwareManagerConfigView::refreshChannelLinks()
{
    if (!m_device)
        return;
    if (fetchChannelLinks())
        applyChannelLinks(topRows());
    refreshStatus();
    resizeColumns();
}

bool QHardwareManagerConfigView::fetchStates(QHash<QString, QHardwareState>* index)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfHardwareStateList* states = nullptr;
    if (!io || !io->create(&states) || !states)
        return false;
    states->req().channel = -1;
    if (!executeObjectCmd(m_proxyName, states, this, m_app, QString())) {
        states->release();
        return false;
    }
    *index = QHardwareManagerState::stateIndex(states->res().stateList);
    states->release();
    return true;
}

void QHardwareManagerConfigView::applyState(QTreeWidgetItem* item, const QString& key,
    const QHash<QString, QHardwareState>& index, const RowLook& look) const
{
    const QHardwareStatusCell cell
        = hardwareStatusCell(index, key, m_showFull, item->isDisabled(), kInactive);
    // A new row's empty text, missing icon and the tree's font are what a plain cell shows.
    if (!look.fresh || !cell.text.isEmpty())
        item->setText(StatusColumn, cell.text);
    if (!look.fresh || cell.errorIcon)
        item->setIcon(StatusColumn, cell.errorIcon ? look.error : QIcon());
    if (!look.fresh || cell.statusFont)
        item->setFont(StatusColumn, cell.statusFont ? m_statusFont : look.font);
}

void QHardwareManagerConfigView::applyStates(
    const QList<QTreeWidgetItem*>& tops, const QHash<QString, QHardwareState>& index)
{
    const RowLook look = rowLook();
    forEachRow(tops, [&](QTreeWidgetItem* item) {
        const QHardwareChannel c = itemChannel(item);
        // Category rows carry no hardware id and never show a state.
        applyState(
            item, c.hardwareId.isEmpty() ? QString() : QHardwareManagerState::stateKey(c), index, look);
    });
}

void QHardwareManagerConfigView::refreshStatus()
{
    QHash<QString, QHardwareState> index;
    if (fetchStates(&index))
        applyStates(topRows(), index);
}

void QHardwareManagerConfigView::resizeColumns() { m_tree->fitColumns(30); }

void QHardwareManagerConfigView::currentItemChanged(QTreeWidgetItem* current)
{
    m_removeButton->setEnabled(current && current->data(DeviceColumn, RemovableRole).toBool());
    const QHardwareChannel c = itemChannel(current);
    const int n = m_state.connectedDeviceChannel(c);
    if (m_device && n >= 0 && m_device->inMask(c.channelType, n, 3, -1)) {
        m_configureButton->setEnabled(!m_device->itemConfigView(c.channelType, n).isEmpty());
    } else if (!c.channelType.isEmpty()) {
        m_configureButton->setEnabled(false);
    } else {
        const QHardwareTypeInfo t = m_state.findType(QHardwareManagerState::typeIdOf(c.hardwareId));
        m_configureButton->setEnabled(!t.configView.isEmpty());
    }
}

void QHardwareManagerConfigView::configureDevice()
{
    const QHardwareChannel c = itemChannel(m_tree->currentItem());
    if (!c.channelType.isEmpty()) {
        configureChannel(c, m_state.connectedDeviceChannel(c));
        return;
    }
    const QHardwareTypeInfo t = m_state.findType(QHardwareManagerState::typeIdOf(c.hardwareId));
    if (t.configView.isEmpty())
        return;
    QContextData parameters;
    parameters.insert(QStringLiteral("hardwareId"), c.hardwareId);
    QViewHostDialog dialog(t.configView + QLatin1Char('.') + m_proxyName,
        tr("Configure %1").arg(translatedName(t.itemName)), m_app, this, parameters, true);
    QModalLoops::execDialog(&dialog);
}

void QHardwareManagerConfigView::configureChannel(const QHardwareChannel& c, int n)
{
    if (!m_device || n < 0 || c.channelType.isEmpty())
        return;
    const QBitArray bits = m_device->mask(c.channelType, 3, -1);
    if (n < bits.size() && bits.testBit(n) && m_localDevice) {
        const QString name = m_localDevice->itemName(c.channelType, n);
        const QString object = m_localDevice->channelObject(c.channelType, n, -1);
        const QString view = m_localDevice->itemConfigView(c.channelType, n);
        if (!view.isEmpty()) {
            QViewHostDialog dialog(view + QLatin1Char('.') + object, name, m_app, this, QContextData(), true);
            QModalLoops::execDialog(&dialog);
        } else {
            QHuxUtils::showMessage(QMessageBox::Information, this, name,
                tr("This item has no configuration settings."), QMessageBox::Ok);
        }
        return;
    }
    QHuxUtils::showMessage(
        QMessageBox::Information, this, QString(), tr("This item is turned off."), QMessageBox::Ok);
}

void QHardwareManagerConfigView::itemDoubleClicked(QTreeWidgetItem* item, int column)
{
    if (!m_device || !item)
        return;
    const QHardwareChannel c = itemChannel(item);
    if (column == DvrChannelColumn || item->isDisabled())
        assignChannel(c);
    else
        configureChannel(c, m_state.connectedDeviceChannel(c));
}

void QHardwareManagerConfigView::sendAction(IfCmd* cmd)
{
    // Without the object nothing would ever answer; the lookup failure is logged already.
    if (!m_proxy) {
        cmd->release();
        return;
    }
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app ? m_app->log() : nullptr, QStringLiteral("DEFAULT_MESSAGE"));
    cmd->release();
}

void QHardwareManagerConfigView::assignChannel(const QHardwareChannel& c)
{
    if (c.channelType.isEmpty() || m_state.findDevice(c.hardwareId).hardwareId.isEmpty())
        return;
    QHardwareChannelManagerDialog dialog(this, m_app, c);
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
        return;
    const int d = dialog.selectedChannel();
    IfIoManager* io = m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!io)
        return;
    if (d == -1) {
        IfHardwareDisconnectChannel* cmd = nullptr;
        if (!io->create(&cmd) || !cmd)
            return;
        cmd->req().hardwareChannel = c;
        sendAction(cmd);
    } else {
        IfHardwareConnectChannel* cmd = nullptr;
        if (!io->create(&cmd) || !cmd)
            return;
        cmd->req().hardwareChannel = c;
        cmd->req().connectToDeviceChannel = d;
        sendAction(cmd);
    }
}

void QHardwareManagerConfigView::addDevice()
{
    QAddHardwareDeviceWizard wizard(this);
    if (QModalLoops::execDialog(&wizard) != QDialog::Accepted)
        return;
    const QHardwareTypeInfo t = m_state.findType(wizard.selectedTypeId());
    if (t.addView.isEmpty())
        return;
    QContextData parameters;
    parameters.insert(QStringLiteral("add"), true);
    QViewHostDialog dialog(t.addView + QLatin1Char('.') + m_proxyName,
        tr("Add new %1").arg(translatedName(t.itemName)), m_app, this, parameters, false);
    QModalLoops::execDialog(&dialog);
}

void QHardwareManagerConfigView::removeDevice()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current)
        return;
    if (!current->data(DeviceColumn, RemovableRole).toBool()) {
        QHuxUtils::showMessage(QMessageBox::Information, this, tr("Remove device"),
            tr("Can't remove this device !"), QMessageBox::Ok);
        return;
    }
    const QString hardwareId = current->data(DeviceColumn, HardwareIdRole).toString();
    if (hardwareId.isEmpty())
        return;
    const QHardwareDeviceData d = m_state.findDevice(hardwareId);
    const auto answer = QHuxUtils::showMessage(QMessageBox::Question, this,
        QStringLiteral("%1 %2 %3").arg(d.manufacturer, d.model, d.address),
        QHardwareManagerState::removeQuestion(m_state.recordedChannels(hardwareId, m_localDevice)),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    IfHardwareRemove* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().hardwareId = hardwareId;
    sendAction(cmd);
}

void QHardwareManagerConfigView::showContextMenu()
{
    QMenu menu(this);
    QAction* full = menu.addAction(tr("Show full information"));
    full->setCheckable(true);
    full->setChecked(m_showFull);
    if (menuRunner()(&menu, QCursor::pos()) == full) {
        m_showFull = full->isChecked();
        refreshStatus();
    }
}

void QHardwareManagerConfigView::onHardwareNotify(IfMsg* message)
{
    IfHardwareStateNotify* state = nullptr;
    if (message && message->queryInterface(IfHardwareStateNotify::IID, reinterpret_cast<void**>(&state))
        && state) {
        state->release();
        refreshChannelLinks();
        return;
    }
    IfHardwareListNotify* list = nullptr;
    if (message && message->queryInterface(IfHardwareListNotify::IID, reinterpret_cast<void**>(&list)) && list) {
        list->release();
        reload();
    }
}

void QHardwareManagerConfigView::onDeviceChanged(IfDeviceInfo*) { refreshChannelLinks(); }
