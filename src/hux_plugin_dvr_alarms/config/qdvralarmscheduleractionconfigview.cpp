#include "config/qdvralarmscheduleractionconfigview.h"

#include "dialogs/qcmddialog.h"
#include "dialogs/qschedulereventparamdialog.h"
#include "dvralarms/qdvralarmmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "dialogs/qviewhooks.h"
#include "widgets/qdvralarmcombobox.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

QDvrAlarmSchedulerActionConfigView::QDvrAlarmSchedulerActionConfigView(QDvrAlarmManager* manager,
    HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    Q_UNUSED(manager)
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrAlarmSchedulerActionConfigView"));
    resize(570, 254);
    setWindowTitle(tr("Alarm configuration"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* alarmLabel = new QLabel(tr("Alarm:"), this);
    alarmLabel->setObjectName(QStringLiteral("alarmNameLabel"));
    grid->addWidget(alarmLabel, 0, 0);
    m_alarm = new QDvrAlarmComboBox(this);
    m_alarm->setObjectName(QStringLiteral("alarmComboBox"));
    grid->addWidget(m_alarm, 0, 1, 1, 2);
    auto* messageLabel = new QLabel(tr("Message (optional):"), this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    grid->addWidget(messageLabel, 1, 0);
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("messageTextEdit"));
    grid->addWidget(m_message, 1, 1, 1, 2);
    m_paramButton = new QToolButton(this);
    m_paramButton->setObjectName(QStringLiteral("messageParamButton"));
    m_paramButton->setText(QStringLiteral("%"));
    m_paramButton->setAutoRaise(true);
    grid->addWidget(m_paramButton, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttons, 4, 1, 1, 2);
    setTabOrder(m_alarm, m_message);
    setTabOrder(m_message, m_paramButton);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDvrAlarmSchedulerActionConfigView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_paramButton, &QToolButton::clicked, this, &QDvrAlarmSchedulerActionConfigView::insertMessageParam);

    // The choice is stored with the task on OK, never bound to a cause on its own.
    m_alarm->setSendOnChange(false);
    m_alarm->initialize(app, QString(), -1);
}

QDvrAlarmSchedulerActionConfigView::~QDvrAlarmSchedulerActionConfigView() = default;

void QDvrAlarmSchedulerActionConfigView::load()
{
    if (!Q_ASSERTL(m_proxy))
        return;
    IfDvrAlarmGetSchedulerAction* cmd = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!Q_ASSERTL(messages && messages->create(&cmd)) || !cmd)
        return;
    const QIfPtr<IfDvrAlarmGetSchedulerAction> held = QIfPtr<IfDvrAlarmGetSchedulerAction>::adopt(cmd);
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    m_proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log(), tr("Unable to get configuration!")))
        return;
    m_alarm->selectAlarm(cmd->res().alarmId);
    m_message->setPlainText(cmd->res().message);
}

void QDvrAlarmSchedulerActionConfigView::accept()
{
    // Nothing is sent without the scheduler; the dialog still closes as the editor expects.
    IfDvrAlarmSetSchedulerAction* cmd = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (Q_ASSERTL(m_proxy) && Q_ASSERTL(messages && messages->create(&cmd)) && cmd) {
        const QIfPtr<IfDvrAlarmSetSchedulerAction> held = QIfPtr<IfDvrAlarmSetSchedulerAction>::adopt(cmd);
        cmd->req().taskId = m_taskId;
        cmd->req().actionId = m_itemId;
        cmd->req().alarmId = m_alarm->currentAlarmId();
        cmd->req().message = m_message->toPlainText();
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_app->log(), tr("Unable to set configuration!"));
    }
    QDialog::accept();
}

void QDvrAlarmSchedulerActionConfigView::insertMessageParam()
{
    // On the heap and watched: the program may close this dialog (a lost connection, its end) while
    // the parameter list runs, deleting the list with it.
    const QPointer<QDvrAlarmSchedulerActionConfigView> self(this);
    const QPointer<QSchedulerEventParamDialog> dialog
        = new QSchedulerEventParamDialog(m_app, m_schedulerName, m_taskId, this);
    const int answer = QViewHooks::runDialog(dialog);
    if (!self)
        return;
    const QString parameter = dialog ? dialog->result() : QString();
    delete dialog.data();
    if (answer == QDialog::Accepted && !parameter.isEmpty())
        m_message->insertPlainText(parameter);
}
