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
#include "widgets/qformwidgets.h"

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

const char* const Context = "QBolidSchedulerEventConfigView";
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
        return makeNamedLabel(text, objectName, this);
    };
    m_rows.makeFilter(this, Context);
    QHBoxLayout* dvrRow = m_rows.makeServerRow(this, Context);
    m_messageBox = new QComboBox(this);
    m_messageBox->setObjectName(QStringLiteral("comboBoxMessages"));
    m_device = makeNamedLineEdit("lineEditDevice", this);
    m_element = makeNamedLineEdit("lineEditElement", this);
    m_pult = makeNamedLineEdit("lineEditPult", this);
    m_port = makeNamedLineEdit("lineEditPort", this);
    form->addRow(label("eventTypeLabel", tr("Event type:")), m_rows.type);
    form->addRow(label("severityLabel", tr("Severity:")), m_rows.severity);
    form->addRow(label("sourceNumberLabel", tr("Source number")), m_rows.source);
    form->addRow(label("userLabel", tr("User:")), m_rows.user);
    form->addRow(label("dvrIdLabel", tr("DVR:")), dvrRow);
    form->addRow(label("label", tr("Bolid Message")), m_messageBox);
    form->addRow(label("label_2", tr("Addr Device")), m_device);
    form->addRow(label("label_3", tr("Addr Element")), m_element);
    form->addRow(label("label_4", tr("Addr Pult")), m_pult);
    form->addRow(label("label_5", tr("Addr Port")), m_port);
    layout->addLayout(form);
    addOkCancelButtons(this, layout);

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

void QBolidSchedulerEventConfigView::load()
{
    m_rows.fillTypes(Context);
    if (!m_proxy)
        schedulerViewAssert(m_app, QStringLiteral("Q_ASSERTL(m_proxy)"));
    loadMessages();
    m_messageBox->clear();
    for (const QBolidMessageItem& message : m_messages)
        m_messageBox->addItem(message.messageText);
    schedulerViewGet<IfBolidGetSchedulerEvent>(
        m_app, this, tr("Unable to get configuration!"), [this](const QBolidGetSchedulerEventRes& res) {
            m_rows.server->clear();
            for (const QBolidDvrItem& dvr : res.dvrList)
                m_rows.server->addItem(dvr.name, dvr.id);
            showSettings(res);
        });
}

void QBolidSchedulerEventConfigView::loadMessages()
{
    if (!m_bolid)
        return;
    IfBolidGetMessagesList* cmd = schedulerViewCommand<IfBolidGetMessagesList>(m_app);
    if (!cmd)
        return;
    m_bolid->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Can't get BOLID messages list !")))
        m_messages = cmd->res().bolidMessagesList;
    cmd->release();
}

void QBolidSchedulerEventConfigView::showSettings(const QBolidGetSchedulerEventRes& res)
{
    const int type = m_rows.type->findData(res.type);
    if (type >= 0)
        m_rows.type->setCurrentIndex(type);
    // Values the boxes cannot show leave them as they are.
    if (res.severity >= -1 && res.severity < m_rows.severity->count() - 1)
        m_rows.severity->setCurrentIndex(res.severity + 1);
    if (res.source >= -1 && res.source < m_rows.source->maximum())
        m_rows.source->setValue(res.source + 1);
    m_rows.user->setText(res.user);
    const int dvr
        = m_rows.server->findData(res.dvrId, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (dvr >= 0)
        m_rows.server->setCurrentIndex(dvr);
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
    const QString recorder = m_rows.chosenServer();
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    if (connection && connection->isServerConnection()) {
        req.deviceId = QStringLiteral("centralServer");
        req.dvrId = recorder;
    } else {
        req.deviceId = recorder;
    }
    req.type = m_rows.type->currentData().toInt();
    req.severity = m_rows.severity->currentIndex() - 1;
    req.source = m_rows.source->value() - 1;
    req.user = m_rows.user->text();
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
    schedulerViewSet<IfBolidSetSchedulerEvent>(
        m_app, this, fillRequest(), tr("Unable to set configuration!"));
    QDialog::accept();
}
