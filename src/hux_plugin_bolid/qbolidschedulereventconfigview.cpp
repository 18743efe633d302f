#include "qbolidschedulereventconfigview.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "texts/qeventtexts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int AlarmType = 100;
const char* const BolidObject = "object.network.bolid..centralServer";

} // namespace

QBolidSchedulerEventConfigView::QBolidSchedulerEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QBolidSchedulerEventConfigView"));
    setWindowTitle(tr("Bolid event"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(357, 504);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    const auto label = [this](const char* objectName, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(objectName));
        return l;
    };
    const auto edit = [this](const char* objectName) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(objectName));
        return e;
    };
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("eventTypeComboBox"));
    m_severity = new QComboBox(this);
    m_severity->setObjectName(QStringLiteral("severityComboBox"));
    m_severity->addItems({ tr("All"), tr("Report"), tr("Normal"), tr("Warning"), tr("Critical") });
    m_source = new QSpinBox(this);
    m_source->setObjectName(QStringLiteral("sourceNumberSpinBox"));
    m_source->setRange(0, 99);
    m_source->setSpecialValueText(tr("All"));
    m_user = edit("userLineEdit");
    m_dvr = new QComboBox(this);
    m_dvr->setObjectName(QStringLiteral("dvrComboBox"));
    m_remoteButton = new QToolButton(this);
    m_remoteButton->setObjectName(QStringLiteral("remoteElementButton"));
    m_remoteButton->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    m_remoteButton->setText(tr("Add remote element..."));
    m_remoteButton->setToolTip(tr("Add remote element..."));
    auto* dvrRow = new QHBoxLayout();
    dvrRow->setObjectName(QStringLiteral("horizontalLayout"));
    dvrRow->addWidget(m_dvr, 1);
    dvrRow->addWidget(m_remoteButton);
    m_messageBox = new QComboBox(this);
    m_messageBox->setObjectName(QStringLiteral("comboBoxMessages"));
    m_device = edit("lineEditDevice");
    m_element = edit("lineEditElement");
    m_pult = edit("lineEditPult");
    m_port = edit("lineEditPort");
    form->addRow(label("eventTypeLabel", tr("Event type:")), m_type);
    form->addRow(label("severityLabel", tr("Severity:")), m_severity);
    form->addRow(label("sourceNumberLabel", tr("Source number")), m_source);
    form->addRow(label("userLabel", tr("User:")), m_user);
    form->addRow(label("dvrIdLabel", tr("DVR:")), dvrRow);
    form->addRow(label("label", tr("Bolid Message")), m_messageBox);
    form->addRow(label("label_2", tr("Addr Device")), m_device);
    form->addRow(label("label_3", tr("Addr Element")), m_element);
    form->addRow(label("label_4", tr("Addr Pult")), m_pult);
    form->addRow(label("label_5", tr("Addr Port")), m_port);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QBolidSchedulerEventConfigView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remoteButton, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);

    IfApp* core = app ? app->core() : nullptr;
    if (!core || !core->objects() || !core->objects()->object(QString::fromLatin1(BolidObject), &m_bolid))
        m_bolid = nullptr;
}

QBolidSchedulerEventConfigView::~QBolidSchedulerEventConfigView()
{
    if (m_bolid)
        m_bolid->release();
}

QLineEdit* QBolidSchedulerEventConfigView::addressEdit(int part) const
{
    QLineEdit* const edits[] = { m_device, m_element, m_pult, m_port };
    return part >= 0 && part < 4 ? edits[part] : nullptr;
}

void QBolidSchedulerEventConfigView::logAssert(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

void QBolidSchedulerEventConfigView::load()
{
    m_type->clear();
    m_type->addItem(tr("All"), 0);
    for (int type : dvrEventTypes())
        if (type != AlarmType)
            m_type->addItem(dvrEventTypeName(type), type);
    if (!m_proxy)
        logAssert(QStringLiteral("Q_ASSERTL(m_proxy)"));
    loadMessages();
    m_messageBox->clear();
    for (const QBolidMessageItem& message : m_messages)
        m_messageBox->addItem(message.messageText);
    if (!m_proxy)
        return;
    IfBolidGetSchedulerEvent* cmd = nullptr;
    if (!m_app->core() || !m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&cmd) || !cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return;
    }
    cmd->req().taskId = m_taskId;
    cmd->req().eventId = m_itemId;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Unable to get configuration!"))) {
        m_dvr->clear();
        for (const QBolidDvrItem& dvr : cmd->res().dvrList)
            m_dvr->addItem(dvr.name, dvr.id);
        showSettings(cmd->res());
    }
    cmd->release();
}

void QBolidSchedulerEventConfigView::loadMessages()
{
    if (!m_bolid)
        return;
    IfBolidGetMessagesList* cmd = nullptr;
    if (!m_app->core() || !m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&cmd) || !cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return;
    }
    m_bolid->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Can't get BOLID messages list !")))
        m_messages = cmd->res().bolidMessagesList;
    cmd->release();
}

void QBolidSchedulerEventConfigView::showSettings(const QBolidGetSchedulerEventRes& res)
{
    const int type = m_type->findData(res.type);
    if (type >= 0)
        m_type->setCurrentIndex(type);
    // Values the boxes cannot show leave them as they are.
    if (res.severity >= -1 && res.severity < m_severity->count() - 1)
        m_severity->setCurrentIndex(res.severity + 1);
    if (res.source >= -1 && res.source < m_source->maximum())
        m_source->setValue(res.source + 1);
    m_user->setText(res.user);
    const int dvr = m_dvr->findData(res.dvrId, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (dvr >= 0)
        m_dvr->setCurrentIndex(dvr);
    for (int i = 0; i < m_messages.size(); ++i) {
        if (m_messages.at(i).id == res.messageCode) {
            m_messageBox->setCurrentIndex(i);
            break;
        }
    }
    m_element->setText(res.addrElement);
    m_device->setText(res.addrDevice);
    m_pult->setText(res.addrPult);
    m_port->setText(res.addrPort);
}

QBolidSetSchedulerEventReq QBolidSchedulerEventConfigView::fillRequest() const
{
    QBolidSetSchedulerEventReq req;
    req.taskId = m_taskId;
    req.eventId = m_itemId;
    const QString recorder = m_dvr->currentIndex() >= 0 ? m_dvr->currentData().toString() : QString();
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    if (connection && connection->isServerConnection()) {
        req.deviceId = QStringLiteral("centralServer");
        req.dvrId = recorder;
    } else {
        req.deviceId = recorder;
    }
    req.type = m_type->currentData().toInt();
    req.severity = m_severity->currentIndex() - 1;
    req.source = m_source->value() - 1;
    req.user = m_user->text();
    req.messageText = m_messageBox->currentText();
    for (const QBolidMessageItem& message : m_messages) {
        if (message.messageText == req.messageText && m_messageBox->currentIndex() >= 0) {
            req.messageCode = message.id;
            break;
        }
    }
    req.addrElement = m_element->text();
    req.addrDevice = m_device->text();
    req.addrPult = m_pult->text();
    req.addrPort = m_port->text();
    return req;
}

void QBolidSchedulerEventConfigView::accept()
{
    if (m_proxy) {
        IfBolidSetSchedulerEvent* cmd = nullptr;
        if (!m_app->core() || !m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&cmd) || !cmd) {
            logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        } else {
            cmd->req() = fillRequest();
            m_proxy->send(cmd);
            executeCmd(cmd, this, m_app->log(), tr("Unable to set configuration!"));
            cmd->release();
        }
    }
    QDialog::accept();
}
