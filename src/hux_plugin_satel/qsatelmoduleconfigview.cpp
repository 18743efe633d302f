#include "qsatelmoduleconfigview.h"

#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhooks.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qsatelformat.h"
#include "satel/qsatelmessages.h"
#include "widgets/qconfigheaderlabel.h"
#include "widgets/qformwidgets.h"

#include <QtCore/QDate>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

QSatelModuleConfigView::QSatelModuleConfigView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_infoRequest(app, [this] { infoCompleted(); })
{
    buildForm();
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    m_proxy = viewObjectProxy(app, viewObjectName(viewName),
        "Q_VERIFYL(m_app->core()->objects()->object(proxyName, &m_proxy)) failed at "
        "qsatelmoduleconfigview:30");
    refresh();
    if (!parent)
        qAssertL(false, "Q_ASSERTL(parent) failed at qsatelmoduleconfigview:34");
    bindViewHost(this, parent, SLOT(setEthmModule()));
    m_timer = QViewHooks::startTimer(this, RefreshIntervalMs, true, [this] { refresh(); });
}

QSatelModuleConfigView::~QSatelModuleConfigView()
{
    m_infoRequest.cancel();
    m_timer.reset();
    if (m_proxy)
        m_proxy->release();
}

void QSatelModuleConfigView::buildForm()
{
    setObjectName(QStringLiteral("QSatelModuleConfigView"));
    resize(1133, 1141);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addWidget(
        makeTallConfigHeaderLabel(tr("Configuration"), QStringLiteral("configLabel_1"), this), 0, 0, 1, 2);
    auto* formWidget = new QWidget(this);
    formWidget->setObjectName(QStringLiteral("form"));
    auto* form = new QFormLayout(formWidget);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto label = [formWidget](const QString& text, const char* name) {
        return makeNamedLabel(text, name, formWidget);
    };
    const auto line = [formWidget](const char* name, bool readOnly) {
        QLineEdit* edit = makeNamedLineEdit(name, formWidget);
        edit->setReadOnly(readOnly);
        return edit;
    };
    m_name = line("nameLineEdit", false);
    form->addRow(label(tr("Name:"), "nameLabel"), m_name);
    m_address = line("addressLineEdit", true);
    form->addRow(label(tr("ETHM-1 Address:"), "addressLabel"), m_address);
    m_port = makePortSpinBox("portSpinBox", EthmPort, formWidget);
    form->addRow(label(tr("ETHM-1 integration port:"), "portLabel"), m_port);
    m_userCode = line("userCodeLineEdit", false);
    m_userCode->setEchoMode(QLineEdit::Password);
    form->addRow(label(tr("User code:"), "userCodeLabel"), m_userCode);
    m_integraName = line("integraNameLineEdit", true);
    form->addRow(label(tr("Control panel:"), "integraNameLabel"), m_integraName);
    m_connectionState = line("connectionStateLineEdit", true);
    form->addRow(label(tr("Connection state:"), "connectionStateLabel"), m_connectionState);
    grid->addWidget(formWidget, 1, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    grid->addWidget(
        makeTallConfigHeaderLabel(tr("Recent events"), QStringLiteral("configLabel_2"), this), 2, 0, 1, 2);
    m_events = new QTreeWidget(this);
    m_events->setObjectName(QStringLiteral("eventsWidget"));
    m_events->setIndentation(0);
    m_events->setHeaderLabels({ tr("Time"), tr("Event text") });
    grid->addWidget(m_events, 3, 0, 1, 2);
    grid->addWidget(
        makeTallConfigHeaderLabel(tr("Troubles"), QStringLiteral("configLabel_3"), this), 4, 0, 1, 2);
    m_troubles = new QListWidget(this);
    m_troubles->setObjectName(QStringLiteral("troublesWidget"));
    grid->addWidget(m_troubles, 5, 0, 1, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 0);
    auto* desc = new QLabel(QStringLiteral("<p>")
            + tr("Configuration of SATEL control panel. To add or remove SATEL control panels go to general configuration")
            + QStringLiteral("<b>") + tr(" SATEL - Alarm system") + QStringLiteral("</b>.</p>"),
        this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setTextFormat(Qt::RichText);
    desc->setWordWrap(true);
    grid->addWidget(desc, 7, 0, 1, 2);
    setTabOrder(m_name, m_address);
    setTabOrder(m_address, m_port);
    setTabOrder(m_port, m_userCode);
    setTabOrder(m_userCode, m_integraName);
    setTabOrder(m_integraName, m_connectionState);
    setTabOrder(m_connectionState, m_events);
    setTabOrder(m_events, m_troubles);
}

void QSatelModuleConfigView::refresh()
{
    if (!m_proxy) {
        qAssertL(false, "Q_ASSERTL(m_proxy) failed at qsatelmoduleconfigview:66");
        return;
    }
    m_infoRequest.send(m_proxy);
}

void QSatelModuleConfigView::infoCompleted()
{
    IfSatelGetEthmModuleInfo* cmd = m_infoRequest.pending();
    if (!cmd)
        return;
    if (cmd->isSuccess()) {
        const QSatelGetEthmModuleInfoRes& res = cmd->res();
        if (m_loadConfiguration) {
            const QSignalBlocker b1(m_name), b2(m_address), b3(m_port), b4(m_userCode);
            m_name->setText(res.configuration.name);
            m_address->setText(res.configuration.address);
            m_port->setValue(res.configuration.port);
            m_storedUserCode = res.configuration.userCode;
            m_userCode->setText(satelUserCodeText(res.configuration.userCode));
            m_loadConfiguration = false;
        }
        m_connectionState->setText(res.state);
        {
            const QSignalBlocker blocker(m_events);
            m_events->clear();
            const int year = QDate::currentDate().year();
            for (const QSatelEvent& event : res.events) {
                auto* item = new QTreeWidgetItem(m_events);
                item->setText(0, satelEventTime(event, year));
                item->setText(1, event.text);
            }
        }
        {
            const QSignalBlocker blocker(m_troubles);
            m_troubles->clear();
            m_troubles->addItems(res.troubles);
        }
        m_integraName->setText(res.integraName);
    }
    if (cmd->isFinished())
        m_infoRequest.stopListening();
}

void QSatelModuleConfigView::setEthmModule()
{
    if (!m_proxy) {
        qAssertL(false, "Q_ASSERTL(m_proxy) failed at qsatelmoduleconfigview:158");
        return;
    }
    IfSatelSetEthmModule* cmd = viewCommand<IfSatelSetEthmModule>(m_app);
    if (!cmd)
        return;
    QSatelEthmModule& module = cmd->req().configuration;
    module.address = m_address->text();
    module.name = m_name->text();
    module.port = m_port->value();
    module.userCode = satelUserCodeBytes(m_userCode->text(), m_storedUserCode);
    viewExchange(this, m_app, m_proxy, cmd);
    m_loadConfiguration = true;
}
