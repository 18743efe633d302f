#include "qschedulercentralserversendeventconfigview.h"
#include "dialogs/qmodalloops.h"

#include "dialogs/qcmddialog.h"
#include "dialogs/qschedulereventparamdialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "scheduler/qschedulermessages.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

namespace {

int execParam(QDialog* dialog) { return QModalLoops::execDialog(dialog); }

QSchedulerCentralServerSendEventConfigView::ParamRunner& paramRunner()
{
    static QSchedulerCentralServerSendEventConfigView::ParamRunner runner = &execParam;
    return runner;
}

} // namespace

QSchedulerCentralServerSendEventConfigView::QSchedulerCentralServerSendEventConfigView(HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setWindowTitle(tr("Configure action"));
    auto* grid = new QGridLayout(this);
    auto* severityLabel = new QLabel(tr("Severity:"), this);
    severityLabel->setObjectName(QStringLiteral("severityLabel"));
    m_severity = new QComboBox(this);
    m_severity->setObjectName(QStringLiteral("severityComboBox"));
    m_severity->addItem(tr("Report"));
    m_severity->addItem(tr("Normal"));
    m_severity->addItem(tr("Warning"));
    m_severity->addItem(tr("Critical"));
    grid->addWidget(severityLabel, 0, 0);
    grid->addWidget(m_severity, 0, 1, 1, 2);
    auto* sourceLabel = new QLabel(tr("Source name:"), this);
    sourceLabel->setObjectName(QStringLiteral("sourceNameLabel"));
    m_sourceName = new QLineEdit(this);
    m_sourceName->setObjectName(QStringLiteral("sourceNameLineEdit"));
    grid->addWidget(sourceLabel, 1, 0);
    grid->addWidget(m_sourceName, 1, 1, 1, 2);
    auto* messageLabel = new QLabel(tr("Message:"), this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("messageTextEdit"));
    m_paramButton = new QToolButton(this);
    m_paramButton->setObjectName(QStringLiteral("messageParamButton"));
    m_paramButton->setText(QStringLiteral("%"));
    m_paramButton->setAutoRaise(true);
    grid->addWidget(messageLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(m_message, 2, 1);
    grid->addWidget(m_paramButton, 2, 2, Qt::AlignTop);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttons, 3, 0, 1, 3);
    connect(m_buttons, &QDialogButtonBox::accepted, this,
        &QSchedulerCentralServerSendEventConfigView::configureEvent);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_paramButton, &QToolButton::clicked, this,
        &QSchedulerCentralServerSendEventConfigView::insertMessageParam);
}

void QSchedulerCentralServerSendEventConfigView::setParamRunner(ParamRunner runner)
{
    paramRunner() = runner ? std::move(runner) : ParamRunner(&execParam);
}

void QSchedulerCentralServerSendEventConfigView::load()
{
    if (!Q_ASSERTL(m_proxy))
        return;
    IfKolsGetKolsServerManagerSendReport* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)))
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        m_severity->setCurrentIndex(cmd->res().severity);
        m_sourceName->setText(cmd->res().source_name);
        m_message->setPlainText(cmd->res().message);
    }
    cmd->release();
}

void QSchedulerCentralServerSendEventConfigView::configureEvent()
{
    if (Q_ASSERTL(m_proxy)) {
        IfKolsSetKolsServerManagerSendReport* cmd = nullptr;
        if (Q_VERIFY(m_app->core()->ioManager()->create(&cmd))) {
            cmd->req().taskId = m_taskId;
            cmd->req().actionId = m_itemId;
            cmd->req().severity = m_severity->currentIndex();
            cmd->req().source_num = 0;
            cmd->req().source_name = m_sourceName->text();
            cmd->req().message = m_message->toPlainText();
            m_proxy->send(cmd);
            executeCmd(cmd, this, m_app->log());
            cmd->release();
        }
    }
    accept();
}

void QSchedulerCentralServerSendEventConfigView::insertMessageParam()
{
    QSchedulerEventParamDialog dialog(m_app, m_schedulerName, m_taskId, this);
    if (paramRunner()(&dialog) == QDialog::Accepted)
        m_message->insertPlainText(dialog.result());
}
