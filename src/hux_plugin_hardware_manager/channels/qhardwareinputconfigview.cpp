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
    m_name = addNameRow(form, tr("Input name:"));
    m_normalState = addNormalStateRow(form, tr("Normally close"), &m_normalStateLabel);
    m_alarm = new QDvrAlarmComboBox(this);
    m_alarm->setObjectName(QStringLiteral("alarmComboBox"));
    form->addRow(tr("System alarm:"), m_alarm);
    m_action = addActionRow(form);
    m_layout->addLayout(form);
    m_layout->addStretch();
    lookUpProxy();

    renewAction(m_action);
    showBanner(tr("Input"), QStringLiteral("Input"));
    loadName(m_name);
    IfIoManager* io = messages();
    IfInputConfigGet* cmd = nullptr;
    if (io && io->create(&cmd) && cmd) {
        if (run(cmd))
            showNormalState(m_normalState, m_normalStateLabel, cmd->res().normallyClosed,
                cmd->res().normalStateAvailable);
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
