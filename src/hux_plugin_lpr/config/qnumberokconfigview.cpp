#include "qnumberokconfigview.h"
#include "qobjectviewpoll.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "lpr/qlprmessages.h"
#include "qassert.h"
#include "qwinhelpers.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtCore/QDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

QNumberOkConfigView::QNumberOkConfigView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    delete localSettings;
    delete globalSettings;
    const QString objectName = viewObjectName(viewName);
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->objects() && !objectName.isEmpty() && !core->objects()->object(objectName, &m_proxy))
        m_proxy = nullptr;
    m_folder = QWinHelpers::numberOkFolder();
    const bool commands = !m_folder.isEmpty() && QConfigItemInfo(objectName).device == QLatin1String("kols");
    m_commandsLabel->setVisible(commands);
    m_commands->setVisible(commands);
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
    connect(m_add, &QToolButton::clicked, this, &QNumberOkConfigView::addCamera);
    connect(m_remove, &QToolButton::clicked, this, &QNumberOkConfigView::removeCamera);
    connect(m_run, &QPushButton::clicked, this, &QNumberOkConfigView::startNumberOK);
    connect(m_start, &QPushButton::clicked, this, &QNumberOkConfigView::startService);
    connect(m_stop, &QPushButton::clicked, this, &QNumberOkConfigView::stopService);
    connect(m_enabled, &QCheckBox::toggled, this, &QNumberOkConfigView::enableConfiguration);
    enableConfiguration(false);
    readConfiguration();
}

QNumberOkConfigView::~QNumberOkConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QNumberOkConfigView::buildForm()
{
    setObjectName(QStringLiteral("QNumberOkConfigView"));
    resize(913, 765);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addWidget(makeConfigHeaderLabel(
                        tr("NumberOK Licence plate recognition"), QStringLiteral("configLabel_2"), this),
        0, 0, 1, 3);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_enabled = new QCheckBox(this);
    m_enabled->setObjectName(QStringLiteral("enabledCheckBox"));
    form->addRow(label("enableLabel", tr("Enabled:")), m_enabled);
    m_addressLabel = label("addressLabel", tr("Address:"));
    m_address = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    m_address->setObjectName(QStringLiteral("addressLineEdit"));
    form->addRow(m_addressLabel, m_address);
    m_portLabel = label("portLabel", tr("Port:"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("portSpinBox"));
    m_port->setRange(1, 65535);
    m_port->setValue(7700);
    form->addRow(m_portLabel, m_port);
    form->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_channelsLabel = label("channelsLabel", tr("LPR channels:"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("channelsWidget"));
    form->addRow(m_channelsLabel, m_list);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_available = new QComboBox(this);
    m_available->setObjectName(QStringLiteral("availableChannelsBox"));
    row->addWidget(m_available, 1);
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setIcon(QIcon(QStringLiteral(":/icons/add.png")));
    m_add->setText(tr("Add camera"));
    row->addWidget(m_add);
    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_remove->setIcon(QIcon(QStringLiteral(":/icons/delete.png")));
    m_remove->setText(tr("Remove camera"));
    row->addWidget(m_remove);
    form->addRow(QString(), row);
    form->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_commandsLabel = label("commandsLabel", tr("Execute commands:"));
    m_commands = new QWidget(this);
    m_commands->setObjectName(QStringLiteral("commandsWidget"));
    auto* buttons = new QHBoxLayout(m_commands);
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setContentsMargins(0, 0, 0, 0);
    const auto button = [this](const char* name, const QString& text, const char* icon) {
        auto* b = new QPushButton(QIcon(QString::fromLatin1(icon)), text, m_commands);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_start = button("startServiceButton", tr("Start LPR service"), ":/icons/access.png");
    m_stop = button("stopServiceButton", tr("Stop LPR service"), ":/icons/access.png");
    m_run = button("numberOkButton", tr("Run configuration"), ":/icons/general.png");
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_run);
    form->addRow(m_commandsLabel, m_commands);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 13, 0);
    grid->addLayout(form, 13, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 13, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 15, 0);
    auto* desc = label("descLabel",
        tr("<html><head/><body><p>This module provides integration with external <span style=\" "
           "font-weight:600;\">NumberOK</span> application that can be used instead built-in LPR funcionality. "
           "To use this module you must have <span style=\" font-weight:600;\">NumberOK</span> service installed "
           "and it must be configured correctly. TCP server must be enabled and port settings must match. Option "
           "<span style=\" font-weight:600;\">Don't wait for request packet</span> in <span style=\" "
           "font-weight:600;\">Integration</span> tab must be disabled.</p></body></html>"));
    desc->setWordWrap(true);
    grid->addWidget(desc, 16, 0, 1, 3);
}

void QNumberOkConfigView::readConfiguration()
{
    if (!m_proxy)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprGetNumberOkConfig* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log(), tr("Can't get LPR configuration!"))) {
        cmd->release();
        return;
    }
    const QLprGetNumberOkConfigRes res = cmd->res();
    cmd->release();
    showConfiguration(res);
}

void QNumberOkConfigView::showConfiguration(const QLprGetNumberOkConfigRes& res)
{
    m_maxChannelCount = res.maxChannelCount;
    if (res.port < 1) {
        m_enabled->setChecked(false);
    } else {
        m_enabled->setChecked(true);
        m_address->setText(res.address);
        // The spin box clips a port above 65535 to its top, in sight of the user.
        m_port->setValue(res.port);
    }
    m_names.clear();
    for (const QLprChannelInfo& channel : res.availableChannels)
        m_names.insert(channel.number, channel.name);
    for (qint32 number : res.channels)
        appendCamera(number);
    refreshAvailable();
}

void QNumberOkConfigView::appendCamera(int number)
{
    if (!Q_ASSERTL(m_list->count() < m_maxChannelCount))
        return;
    const QString name = m_names.contains(number) ? m_names.value(number) : QStringLiteral("C%1").arg(qint64(number) + 1);
    auto* item = new QListWidgetItem(QStringLiteral("%1.  %2").arg(m_list->count() + 1).arg(name), m_list);
    item->setData(Qt::UserRole, number);
    m_selected.insert(number);
}

void QNumberOkConfigView::refreshAvailable()
{
    m_available->clear();
    for (auto it = m_names.constBegin(); it != m_names.constEnd(); ++it)
        if (!m_selected.contains(it.key()))
            m_available->addItem(it.value(), it.key());
}

void QNumberOkConfigView::addCamera()
{
    if (m_list->count() >= m_maxChannelCount || m_available->currentIndex() < 0)
        return;
    appendCamera(m_available->currentData().toInt());
    refreshAvailable();
}

void QNumberOkConfigView::removeCamera()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    m_selected.remove(item->data(Qt::UserRole).toInt());
    delete item;
    refreshAvailable();
}

void QNumberOkConfigView::enableConfiguration(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*> { m_addressLabel, m_address, m_portLabel, m_port,
             m_channelsLabel, m_list, m_available, m_add, m_remove })
        w->setEnabled(enabled);
}

QLprSetNumberOkConfigReq QNumberOkConfigView::request() const
{
    QLprSetNumberOkConfigReq req;
    // Switched off, the link is sent as port 0 without address or cameras.
    if (m_enabled->isChecked()) {
        req.address = m_address->text();
        req.port = m_port->value();
        for (int i = 0; i < m_list->count(); ++i)
            req.channels << m_list->item(i)->data(Qt::UserRole).toInt();
    }
    return req;
}

void QNumberOkConfigView::applyChanges()
{
    if (!m_proxy)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprSetNumberOkConfig* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    cmd->req() = request();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
    cmd->release();
}

void QNumberOkConfigView::startNumberOK()
{
    QWinHelpers::shellExecute(QDir(m_folder).filePath(QStringLiteral("NumberOk3.exe")), { QStringLiteral("-exec") }, false);
}

void QNumberOkConfigView::startService()
{
    QWinHelpers::shellExecute(QDir(m_folder).filePath(QStringLiteral("start_LPR_service.cmd")), {}, true);
}

void QNumberOkConfigView::stopService()
{
    QWinHelpers::shellExecute(
        QStringLiteral("net.exe"), { QStringLiteral("stop"), QStringLiteral("LPR service") }, true);
}
