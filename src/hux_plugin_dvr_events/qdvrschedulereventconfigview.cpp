#include "qdvrschedulereventconfigview.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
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

const char* const Context = "QDvrSchedulerEventConfigView";

} // namespace

QDvrSchedulerEventConfigView::QDvrSchedulerEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QDvrSchedulerEventConfigView"));
    resize(368, 283);
    setWindowTitle(tr("DVR event"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    auto label = [this](const char* objectName, const QString& text) {
        return makeNamedLabel(text, objectName, this);
    };
    m_rows.makeFilter(this, Context);
    m_message = makeNamedLineEdit("messageLineEdit", this);
    QHBoxLayout* dvrRow = m_rows.makeServerRow(this, Context);
    form->addRow(label("eventTypeLabel", tr("Event type:")), m_rows.type);
    form->addRow(label("severityLabel", tr("Severity:")), m_rows.severity);
    form->addRow(label("sourceNumberLabel", tr("Source number:")), m_rows.source);
    form->addRow(label("userLabel", tr("User:")), m_rows.user);
    form->addRow(label("messageLabel", tr("Message contains:")), m_message);
    form->addRow(label("dvrIdLabel", tr("DVR:")), dvrRow);
    layout->addLayout(form);
    addOkCancelButtons(this, layout);
    connect(m_rows.server, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QDvrSchedulerEventConfigView::currentDvrChanged);
    // Choosing the shown server again is a choice too, though the index stays.
    connect(m_rows.server, QOverload<int>::of(&QComboBox::activated), this, [this] { m_dvrPicked = true; });
    CmdLineInterface* cmdLine = app ? app->cmdLine() : nullptr;
    m_receiveAllEvents
        = cmdLine && cmdLine->value(QStringLiteral("centralServer.receiveAllEvents"), false).toBool();
}

void QDvrSchedulerEventConfigView::load()
{
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    m_remote = connection && connection->isServerConnection()
        && !m_schedulerName.contains(QLatin1String("kols"), Qt::CaseSensitive);
    m_rows.remoteButton->setHidden(m_remote);
    m_storedDvrId.clear();
    m_dvrPicked = false;
    refreshEventTypes();
    if (!m_proxy) {
        schedulerViewAssert(m_app, QStringLiteral("Q_ASSERTL(m_proxy)"));
        return;
    }
    schedulerViewGet<IfDvrGetSchedulerEvent>(
        m_app, this, tr("Unable to get configuration!"), [this](const QDvrGetSchedulerEventRes& res) {
            m_showing = true;
            fillDvrList(res.dvrList);
            showConfig(res);
            m_showing = false;
        });
}

void QDvrSchedulerEventConfigView::fillDvrList(const QList<QDvrListItem>& list)
{
    m_rows.server->clear();
    for (const QDvrListItem& entry : list)
        m_rows.server->addItem(entry.name, entry.id);
}

void QDvrSchedulerEventConfigView::showConfig(const QDvrGetSchedulerEventRes& res)
{
    const int dvr
        = m_rows.server->findData(res.dvrId, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (dvr >= 0)
        m_rows.server->setCurrentIndex(dvr);
    else
        m_storedDvrId = res.dvrId;
    const int type = m_rows.type->findData(res.type);
    if (type >= 0)
        m_rows.type->setCurrentIndex(type);
    m_rows.severity->setCurrentIndex(res.severity + 1);
    m_rows.source->setValue(res.source + 1);
    m_rows.user->setText(res.user);
    m_message->setText(res.message);
}

void QDvrSchedulerEventConfigView::currentDvrChanged()
{
    if (!m_showing)
        m_dvrPicked = true;
    refreshEventTypes();
}

void QDvrSchedulerEventConfigView::refreshEventTypes()
{
    const bool systemOnly
        = !m_receiveAllEvents && m_remote && m_rows.chosenServer() != QLatin1String("centralServer");
    m_rows.fillTypes(Context, [systemOnly](int type) { return !systemOnly || isGeneralEventType(type); });
}

QDvrSetSchedulerEventReq QDvrSchedulerEventConfigView::fillRequest() const
{
    QDvrSetSchedulerEventReq req;
    req.taskId = m_taskId;
    req.eventId = m_itemId;
    req.type = m_rows.type->currentData().toInt();
    req.severity = m_rows.severity->currentIndex() - 1;
    req.source = m_rows.source->value() - 1;
    req.user = m_rows.user->text();
    // A stored server the list no longer offers stays as it was unless the user chose another.
    req.dvrId = !m_storedDvrId.isEmpty() && !m_dvrPicked ? m_storedDvrId : m_rows.chosenServer();
    req.deviceId = m_remote ? QStringLiteral("centralServer") : req.dvrId;
    req.message = m_message->text();
    return req;
}

void QDvrSchedulerEventConfigView::accept()
{
    schedulerViewSet<IfDvrSetSchedulerEvent>(m_app, this, fillRequest(), tr("Unable to set configuration!"));
    QDialog::accept();
}
