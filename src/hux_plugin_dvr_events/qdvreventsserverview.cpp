#include "qdvreventsserverview.h"

#include "dialogs/qcmddialog.h"
#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

QDvrEventsServerView::QDvrEventsServerView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    resize(576, 461);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    auto* portLabel = new QLabel(tr("Port: *"), this);
    portLabel->setObjectName(QStringLiteral("portLabel"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("portSpinBox"));
    m_port->setRange(1, 65535);
    m_port->setValue(1234);
    auto* interfaceLabel = new QLabel(tr("Bind to interface (optional):"), this);
    interfaceLabel->setObjectName(QStringLiteral("interfaceLabel"));
    m_interface = new QLineEdit(this);
    m_interface->setObjectName(QStringLiteral("interfaceLineEdit"));
    auto* passwordLabel = new QLabel(tr("Password (optional):"), this);
    passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordLineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(portLabel, m_port);
    form->addRow(interfaceLabel, m_interface);
    form->addRow(passwordLabel, m_password);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    grid->addLayout(form, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    auto* note
        = new QLabel(tr("* Hux VUR will receive reports and events from DVRs on this port. Make sure this "
                        "port is reachable on WAN network."),
            this);
    note->setObjectName(QStringLiteral("label_2"));
    note->setWordWrap(true);
    grid->addWidget(note, 2, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 1);
    setTabOrder(m_port, m_interface);
    setTabOrder(m_interface, m_password);

    delete localSettings;
    delete globalSettings;
    if (parent)
        parent->setProperty("applyButton", true);
    IfApp* core = app ? app->core() : nullptr;
    const QString object = viewName.section(QLatin1Char('.'), 1, -1);
    IfObjectProxy* proxy = nullptr;
    if (core && core->objects() && !object.isEmpty() && core->objects()->object(object, &proxy) && proxy)
        m_proxy = proxy;
    if (m_proxy) {
        loadSettings();
        if (parent)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
}

QDvrEventsServerView::~QDvrEventsServerView()
{
    if (m_proxy)
        m_proxy->release();
}

void QDvrEventsServerView::loadSettings()
{
    IfDvrEventGetServer* cmd = nullptr;
    if (!m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        m_interface->setText(cmd->res().interfaceAddr);
        m_port->setValue(cmd->res().port);
        m_password->setText(cmd->res().password);
    }
    cmd->release();
}

void QDvrEventsServerView::applyChanges()
{
    IfDvrEventSetServer* cmd = nullptr;
    if (!m_proxy || !m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&cmd) || !cmd)
        return;
    cmd->req().interfaceAddr = m_interface->text();
    cmd->req().port = m_port->value();
    cmd->req().password = m_password->text();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log());
    cmd->release();
}
