#include "qpolonconfigview.h"
#include "dialogs/qmodalloops.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhostdialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "polon/qpolonmessages.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "qpolonimport.h"
#include "qpolonmoduleconfigdialog.h"
#include "tasks/qcoretask.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtCore/QSet>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

QPolonConfigView::QPolonConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_host(parent)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_pollTask(new QCoreTask(app ? app->guiThread() : static_cast<IfTaskScheduler*>(nullptr)))
{
    buildForm();
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    const int dot = viewName.indexOf(QLatin1Char('.'));
    const QString proxyName = dot < 0 ? QString() : viewName.mid(dot + 1);
    IfApp* core = app ? app->core() : nullptr;
    if (!(core && core->objects() && !proxyName.isEmpty() && core->objects()->object(proxyName, &m_proxy)))
        qAssertL(false, "Q_VERIFYL(m_app->core()->objects()->object(proxyName, &m_proxy)) failed at qpolonconfigview:37");
    const QConfigItemInfo info(proxyName);
    if (!(core && core->devices() && !info.device.isEmpty() && core->devices()->device(info.device, &m_device)))
        qAssertL(false, "Q_VERIFYL(m_app->core()->devices()->device(info.device, &m_device)) failed at qpolonconfigview:40");
    m_importButton->setEnabled(false);
    m_configButton->setEnabled(false);
    connect(m_modules, &QListWidget::itemClicked, this, &QPolonConfigView::currentModuleChanged);
    connect(control("addButton"), SIGNAL(clicked()), this, SLOT(addSerialPort()));
    connect(m_modules, SIGNAL(itemDoubleClicked(QListWidgetItem*)), this, SLOT(editModule(QListWidgetItem*)));
    connect(control("editButton"), SIGNAL(clicked()), this, SLOT(editModule()));
    connect(m_removeButton, SIGNAL(clicked()), this, SLOT(removeSerialPort()));
    connect(m_importButton, SIGNAL(clicked()), this, SLOT(importConfiguration()));
    connect(m_configButton, SIGNAL(clicked()), this, SLOT(showConfigView()));
    if (!m_proxy) {
        // Nothing to show or send: the form stays as built, disabled.
        setEnabled(false);
        m_removeButton->setEnabled(false);
        return;
    }
    loadModules();
    connectionStatesRequest();
    if (m_host) {
        m_host->setProperty("applyButton", true);
        if (m_host->metaObject()->indexOfSignal("apply()") >= 0)
            connect(m_host, SIGNAL(apply()), this, SLOT(applySettings()));
        if (m_host->metaObject()->indexOfSlot("setChanged()") >= 0)
            connect(this, SIGNAL(moduleListChanged()), m_host, SLOT(setChanged()));
    }
}

QPolonConfigView::~QPolonConfigView()
{
    m_pollTask->cancel();
    m_callbacks->disconnectAll();
    if (m_pending) {
        m_pending->cancel();
        m_pending->release();
    }
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
}

void QPolonConfigView::buildForm()
{
    setObjectName(QStringLiteral("QPolonConfigView"));
    resize(712, 476);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    QLabel* header = makeConfigHeaderLabel(tr("Fire alarm control panels"), QStringLiteral("configLabel_1"), this);
    header->setMinimumHeight(40);
    grid->addWidget(header, 0, 0, 1, 3);
    m_modules = new QListWidget(this);
    m_modules->setObjectName(QStringLiteral("modulesWidget"));
    grid->addWidget(m_modules, 1, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    const auto button = [this, row](const QString& text, const char* name, const char* icon) {
        auto* b = new QPushButton(QIcon(QString::fromLatin1(icon)), text, this);
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
        return b;
    };
    button(tr("Add control panel"), "addButton", ":/icons/add.png");
    button(tr("Edit"), "editButton", ":/icons/edit.png");
    m_removeButton = button(tr("Remove"), "removeButton", ":/icons/delete.png");
    m_importButton = button(tr("Import configuration"), "importXmlButton", ":/icons/file.png");
    m_importButton->setToolTip(
        tr("Import configuration file exported from the control panel or generated by the control panel configuration program."));
    m_configButton = button(tr("Configure zones and sensors"), "configViewButton", ":/icons/config.png");
    grid->addLayout(row, 2, 0);
    auto* desc = new QLabel(QStringLiteral("<p>") + tr("To enable integration with ")
            + QStringLiteral("<span style=\"text-decoration: underline; color:#7f7f7f;\">POLON 4000</span>")
            + tr(" systems follow the instructions:") + QStringLiteral("<br/>") + tr("Go to menu")
            + QStringLiteral("<i> SYSTEM CONFIGURATION -&gt; HARDWARE DECLATARION -&gt; SERIAL PORTS DECLARATION </i>")
            + tr("and change serial port type to 2 (") + QStringLiteral("<i>PMC-4000 MONITORING</i>")
            + QStringLiteral(").<br/>") + tr("Go to menu")
            + QStringLiteral("<i> SYSTEM CONFIGURATION -&gt; REMOTE HANDLING</i>") + tr(" and enable option ")
            + QStringLiteral("<i>HANDLING FROM MONITORING STATION</i>.</p>"),
        this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setTextFormat(Qt::RichText);
    desc->setWordWrap(true);
    desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(desc, 3, 0, 1, 3);
}

template <class I> I* QPolonConfigView::create()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    I* cmd = nullptr;
    if (!io || !io->create(&cmd))
        return nullptr;
    return cmd;
}

bool QPolonConfigView::hostChanged() const { return m_host && m_host->property("changed").toBool(); }

QString QPolonConfigView::defaultText4000(int serialPort) const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    const QString title = core && core->devices() && m_device
        ? core->devices()->channelName(m_device->id(), QStringLiteral("serial"), serialPort)
        : QString();
    return tr("Fire alarm control panel connected to \"%1\"").arg(title);
}

QListWidgetItem* QPolonConfigView::addItem4000(const QString& key, const QString& name, int serialPort)
{
    auto* item = new QListWidgetItem(name.isEmpty() ? defaultText4000(serialPort) : name, m_modules);
    item->setData(KeyRole, key);
    item->setData(SerialPortRole, serialPort);
    item->setData(AddressRole, QString());
    item->setData(PortRole, -1);
    return item;
}

QListWidgetItem* QPolonConfigView::addItem6000(const QString& key, const QString& name, const QString& address, int port)
{
    auto* item = new QListWidgetItem(name.isEmpty() ? tr("%1 - POLON 6000").arg(address) : name, m_modules);
    item->setData(KeyRole, key);
    item->setData(SerialPortRole, -1);
    item->setData(AddressRole, address);
    item->setData(PortRole, port);
    return item;
}

void QPolonConfigView::loadModules()
{
    IfPolonGetModules* cmd = m_proxy ? create<IfPolonGetModules>() : nullptr;
    if (cmd) {
        m_proxy->send(cmd);
        if (executeCmd(cmd, this, m_app->log())) {
            const int row = m_modules->currentRow();
            m_modules->clear();
            const QPolonGetModulesRes& res = cmd->res();
            for (auto it = res.modules4000.cbegin(); it != res.modules4000.cend(); ++it)
                addItem4000(it.key(), it.value().name, it.value().serialPort);
            for (auto it = res.modules6000.cbegin(); it != res.modules6000.cend(); ++it)
                addItem6000(it.key(), it.value().name, it.value().address, it.value().port);
            if (row >= 0 && m_modules->count() > 0)
                m_modules->setCurrentRow(qMin(row, m_modules->count() - 1));
        }
        cmd->release();
    }
    m_removeButton->setEnabled(m_modules->count() > 0);
}

void QPolonConfigView::applySettings()
{
    if (!m_proxy)
        return;
    IfPolonSetModules* cmd = create<IfPolonSetModules>();
    if (!cmd)
        return;
    QPolonSetModulesReq& req = cmd->req();
    for (int i = 0; i < m_modules->count(); ++i) {
        const QListWidgetItem* item = m_modules->item(i);
        const int serialPort = item->data(SerialPortRole).toInt();
        if (serialPort >= 0)
            req.modules4000.append(QPolonModule4000 { item->text(), serialPort });
        else
            req.modules6000.append(
                QPolonModule6000 { item->text(), item->data(AddressRole).toString(), item->data(PortRole).toInt() });
    }
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log());
    cmd->release();
    if (ok)
        loadModules();
}

void QPolonConfigView::connectionStatesRequest()
{
    if (m_pending) {
        m_callbacks->disconnectAll();
        m_pending->release();
        m_pending = nullptr;
    }
    if (!m_proxy)
        return;
    IfPolonGetConnectionStates* cmd = create<IfPolonGetConnectionStates>();
    if (!cmd)
        return;
    m_pending = cmd;
    // Asked again 5000 ms after every answer: the log keeps only a changed failure.
    cmd->setRepeated();
    m_callbacks->connectEmpty(cmd->notifier(), this, &QPolonConfigView::statesCompleted);
    m_proxy->send(cmd);
}

void QPolonConfigView::statesCompleted()
{
    IfPolonGetConnectionStates* cmd = m_pending;
    if (!cmd || cmd->isReady())
        return;
    m_callbacks->disconnectAll();
    QMap<qint32, bool> states4000;
    QMap<QString, bool> states6000;
    if (cmd->isSuccess()) {
        states4000 = cmd->res().states4000;
        states6000 = cmd->res().states6000;
    }
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const auto icon = [icons](bool connected) {
        return icons ? icons->icon(connected ? QStringLiteral("circle_green") : QStringLiteral("circle_red")) : QIcon();
    };
    {
        const QSignalBlocker blocker(m_modules);
        for (int i = 0; i < m_modules->count(); ++i) {
            QListWidgetItem* item = m_modules->item(i);
            const QString address = item->data(AddressRole).toString();
            const int serialPort = item->data(SerialPortRole).toInt();
            if (states6000.contains(address))
                item->setIcon(icon(states6000.value(address)));
            else if (states4000.contains(serialPort))
                item->setIcon(icon(states4000.value(serialPort)));
            else
                item->setIcon(QIcon());
        }
    }
    m_pending = nullptr;
    cmd->release();
    m_pollTask->set(this, &QPolonConfigView::connectionStatesRequest);
    m_pollTask->schedule(PollDelayMs);
}

// The integration keys a panel by its device's identifier on the integration's own engine. A
// workstation that mirrors that engine under another identifier (a recorder "kols" as "kols.001")
// carries the panel's device as the mirror's child, which knows the engine's identifier as its alias.
QString QPolonConfigView::panelDevice(const QString& key) const
{
    if (!m_device || key.isEmpty())
        return key;
    for (const QString& id : m_device->children()) {
        IfDeviceInfo* child = nullptr;
        if (!m_device->child(id, &child) || !child)
            continue;
        const bool match = id == key || child->alias() == key;
        child->release();
        if (match)
            return id;
    }
    return key;
}

void QPolonConfigView::currentModuleChanged()
{
    QListWidgetItem* item = m_modules->currentItem();
    const bool keyed = item && !item->data(KeyRole).toString().isEmpty();
    m_importButton->setEnabled(keyed);
    m_configButton->setEnabled(keyed);
}

void QPolonConfigView::addSerialPort()
{
    QPolonModuleConfigDialog dialog(m_app, m_device, this);
    dialog.setName(tr("POLON control panel %1").arg(m_modules->count() + 1));
    QSet<int> used;
    for (int i = 0; i < m_modules->count(); ++i)
        used.insert(m_modules->item(i)->data(SerialPortRole).toInt());
    dialog.setUsedSerialPorts(used);
    if (QModalLoops::execDialog(&dialog) == QDialog::Accepted) {
        if (dialog.type() == 1) {
            const QPolonModule4000 m = dialog.module4000();
            addItem4000(QString(), m.name, m.serialPort);
        } else {
            const QPolonModule6000 m = dialog.module6000();
            addItem6000(QString(), m.name, m.address, m.port);
        }
        emit moduleListChanged();
    }
    m_removeButton->setEnabled(m_modules->count() > 0);
}

void QPolonConfigView::editModule() { editModule(m_modules->currentItem()); }

void QPolonConfigView::editModule(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString address = item->data(AddressRole).toString();
    const int serialPort = item->data(SerialPortRole).toInt();
    QPolonModuleConfigDialog dialog(m_app, m_device, this);
    if (!address.isEmpty()) {
        dialog.setModule6000(QPolonModule6000 { item->text(), address, item->data(PortRole).toInt() }, true);
        if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
            return;
        const QPolonModule6000 m = dialog.module6000();
        item->setText(m.name.isEmpty() ? tr("%1 - POLON 6000").arg(m.address) : m.name);
        item->setData(AddressRole, m.address);
        item->setData(PortRole, m.port);
        emit moduleListChanged();
        return;
    }
    if (serialPort == -1)
        return;
    dialog.setModule4000(QPolonModule4000 { item->text(), serialPort }, true);
    QSet<int> used;
    for (int i = 0; i < m_modules->count(); ++i)
        used.insert(m_modules->item(i)->data(SerialPortRole).toInt());
    dialog.setUsedSerialPorts(used);
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
        return;
    const QPolonModule4000 m = dialog.module4000();
    item->setText(m.name.isEmpty() ? defaultText4000(m.serialPort) : m.name);
    item->setData(SerialPortRole, m.serialPort);
    emit moduleListChanged();
}

void QPolonConfigView::removeSerialPort()
{
    if (QListWidgetItem* item = m_modules->currentItem()) {
        delete item;
        emit moduleListChanged();
    }
    m_removeButton->setEnabled(m_modules->count() > 0);
}

void QPolonConfigView::importConfiguration()
{
    QListWidgetItem* item = m_modules->currentItem();
    if (!item)
        return;
    const QString text = importPolonConfiguration();
    if (text.isEmpty())
        return;
    const QString key = item->data(KeyRole).toString();
    const QString name = item->text();
    if (hostChanged())
        applySettings();
    IfPolonSetConfiguration* cmd = create<IfPolonSetConfiguration>();
    if (!cmd)
        return;
    cmd->req().configuration = text;
    cmd->req().name = name;
    const bool ok
        = executeObjectCmd(QConfigItemInfo(QStringLiteral("object.polonModule"), panelDevice(key)).name(), cmd, this, m_app);
    cmd->release();
    if (ok)
        QHuxUtils::showMessage(QMessageBox::Information, this, tr("Information"),
            tr("The configuration has been imported."), QMessageBox::Ok);
}

void QPolonConfigView::showConfigView()
{
    QListWidgetItem* item = m_modules->currentItem();
    if (!item)
        return;
    const QString key = item->data(KeyRole).toString();
    if (hostChanged())
        applySettings();
    if (key.isEmpty())
        return;
    QViewHostDialog dialog(
        QStringLiteral("ConfigView.") + panelDevice(key), tr("Configuration"), m_app, this, QContextData(), false);
    QModalLoops::execDialog(&dialog);
    loadModules();
}
