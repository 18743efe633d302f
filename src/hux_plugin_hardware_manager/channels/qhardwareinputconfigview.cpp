#include "channels/qhardwareinputconfigview.h"

#include "general/qiomessages.h"
#include "ifiomanager.h"
#include "widgets/qdvralarmcombobox.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

QHardwareInputConfigView::QHardwareInputConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QHardwareChannelPage(app, name, localSettings, globalSettings, parent, 10)
{
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    form->addRow(tr("Input name:"), m_name);
    m_normalState = new QComboBox(this);
    m_normalState->setObjectName(QStringLiteral("normalStateComboBox"));
    m_normalState->addItems({ tr("Normally open"), tr("Normally close") });
    m_normalStateLabel = new QLabel(tr("Normal state:"), this);
    form->addRow(m_normalStateLabel, m_normalState);
    m_alarm = new QDvrAlarmComboBox(this);
    m_alarm->setObjectName(QStringLiteral("alarmComboBox"));
    form->addRow(tr("System alarm:"), m_alarm);
    m_action = new QToolButton(this);
    m_action->setObjectName(QStringLiteral("actionButton"));
    m_action->setIconSize(QSize(32, 32));
    m_action->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    form->addRow(QString(), m_action);
    m_layout->addLayout(form);
    m_layout->addStretch();
    lookUpProxy();

    renewAction(m_action);
    m_banner->setText(tr("Input"));
    const QString suffix = deviceSuffix();
    if (!suffix.isEmpty())
        m_banner->setText(QStringLiteral("Input") + suffix);
    loadName(m_name);
    IfIoManager* io = messages();
    IfInputConfigGet* cmd = nullptr;
    if (io && io->create(&cmd) && cmd) {
        if (run(cmd)) {
            m_normalState->setCurrentIndex(cmd->res().normallyClosed ? 1 : 0);
            m_normalState->setVisible(cmd->res().normalStateAvailable);
            m_normalStateLabel->setVisible(cmd->res().normalStateAvailable);
        }
        cmd->release();
    }
    m_alarm->initialize(m_app, m_channelInfo.name(), -1);
}

void QHardwareInputConfigView::applyChanges()
{
    applyName(m_name);
    IfIoManager* io = messages();
    IfInputConfigSet* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().normallyClosed = m_normalState->currentIndex() != 0;
    run(cmd);
    cmd->release();
}
