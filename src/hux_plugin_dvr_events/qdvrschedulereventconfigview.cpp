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
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(objectName));
        return l;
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
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("userLineEdit"));
    m_message = new QLineEdit(this);
    m_message->setObjectName(QStringLiteral("messageLineEdit"));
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
    form->addRow(label("eventTypeLabel", tr("Event type:")), m_type);
    form->addRow(label("severityLabel", tr("Severity:")), m_severity);
    form->addRow(label("sourceNumberLabel", tr("Source number:")), m_source);
    form->addRow(label("userLabel", tr("User:")), m_user);
    form->addRow(label("messageLabel", tr("Message contains:")), m_message);
    form->addRow(label("dvrIdLabel", tr("DVR:")), dvrRow);
    layout->addLayout(form);
    auto* buttons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDvrSchedulerEventConfigView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remoteButton, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
    connect(m_dvr, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QDvrSchedulerEventConfigView::currentDvrChanged);
    // Choosing the shown server again is a choice too, though the index stays.
    connect(m_dvr, QOverload<int>::of(&QComboBox::activated), this, [this] { m_dvrPicked = true; });
    CmdLineInterface* cmdLine = app ? app->cmdLine() : nullptr;
    m_receiveAllEvents
        = cmdLine && cmdLine->value(QStringLiteral("centralServer.receiveAllEvents"), false).toBool();
}

void QDvrSchedulerEventConfigView::logAssert(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

void QDvrSchedulerEventConfigView::load()
{
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    m_remote = connection && connection->isServerConnection()
        && !m_schedulerName.contains(QLatin1String("kols"), Qt::CaseSensitive);
    m_remoteButton->setHidden(m_remote);
    m_storedDvrId.clear();
    m_dvrPicked = false;
    refreshEventTypes();
    if (!m_proxy) {
        logAssert(QStringLiteral("Q_ASSERTL(m_proxy)"));
        return;
    }
    IfDvrGetSchedulerEvent* cmd = nullptr;
    if (!m_app->core() || !m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&cmd) || !cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return;
    }
    cmd->req().taskId = m_taskId;
    cmd->req().eventId = m_itemId;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Unable to get configuration!"))) {
        m_showing = true;
        fillDvrList(cmd->res().dvrList);
        showConfig(cmd->res());
        m_showing = false;
    }
    cmd->release();
}

void QDvrSchedulerEventConfigView::fillDvrList(const QList<QDvrListItem>& list)
{
    m_dvr->clear();
    for (const QDvrListItem& entry : list)
        m_dvr->addItem(entry.name, entry.id);
}

void QDvrSchedulerEventConfigView::showConfig(const QDvrGetSchedulerEventRes& res)
{
    const int dvr = m_dvr->findData(res.dvrId, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (dvr >= 0)
        m_dvr->setCurrentIndex(dvr);
    else
        m_storedDvrId = res.dvrId;
    const int type = m_type->findData(res.type);
    if (type >= 0)
        m_type->setCurrentIndex(type);
    m_severity->setCurrentIndex(res.severity + 1);
    m_source->setValue(res.source + 1);
    m_user->setText(res.user);
    m_message->setText(res.message);
}

QString QDvrSchedulerEventConfigView::selectedDvrId() const
{
    return m_dvr->currentIndex() >= 0 ? m_dvr->currentData().toString() : QString();
}

void QDvrSchedulerEventConfigView::currentDvrChanged()
{
    if (!m_showing)
        m_dvrPicked = true;
    refreshEventTypes();
}

void QDvrSchedulerEventConfigView::refreshEventTypes()
{
    m_type->clear();
    m_type->addItem(tr("All"), 0);
    const bool systemOnly
        = !m_receiveAllEvents && m_remote && selectedDvrId() != QLatin1String("centralServer");
    for (int type : dvrEventTypes()) {
        if (type == AlarmType || (systemOnly && !isGeneralEventType(type)))
            continue;
        m_type->addItem(dvrEventTypeName(type), type);
    }
}

QDvrSetSchedulerEventReq QDvrSchedulerEventConfigView::fillRequest() const
{
    QDvrSetSchedulerEventReq req;
    req.taskId = m_taskId;
    req.eventId = m_itemId;
    req.type = m_type->currentData().toInt();
    req.severity = m_severity->currentIndex() - 1;
    req.source = m_source->value() - 1;
    req.user = m_user->text();
    // A stored server the list no longer offers stays as it was unless the user chose another.
    req.dvrId = !m_storedDvrId.isEmpty() && !m_dvrPicked ? m_storedDvrId : selectedDvrId();
    req.deviceId = m_remote ? QStringLiteral("centralServer") : req.dvrId;
    req.message = m_message->text();
    return req;
}

void QDvrSchedulerEventConfigView::accept()
{
    IfDvrSetSchedulerEvent* cmd = nullptr;
    if (!m_app || !m_app->core() || !m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&cmd)
        || !cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        QDialog::accept();
        return;
    }
    cmd->req() = fillRequest();
    if (m_proxy) {
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_app->log(), tr("Unable to set configuration!"));
    }
    cmd->release();
    QDialog::accept();
}
