#include "channels/qhardwareoutputconfigview.h"

#include "general/qiomessages.h"
#include "ifiomanager.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

QHardwareOutputConfigView::QHardwareOutputConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QHardwareChannelPage(app, name, localSettings, globalSettings, parent, 10)
{
    auto* form = new QFormLayout;
    m_name = addNameRow(form, tr("Output name:"));
    m_switchOff = new QSpinBox(this);
    m_switchOff->setObjectName(QStringLiteral("switchOffSpinBox"));
    m_switchOff->setRange(0, MaxSwitchOff);
    m_switchOff->setSuffix(tr(" second(s)"));
    m_switchOff->setSpecialValueText(tr("Disabled"));
    form->addRow(tr("Auto switch off after:"), m_switchOff);
    m_normalState = addNormalStateRow(form, tr("Normally closed"), &m_normalStateLabel);
    m_action = addActionRow(form);
    m_layout->addLayout(form);
    m_layout->addStretch();
    lookUpProxy();

    renewAction(m_action);
    showBanner(tr("Output"), QStringLiteral("Output"));
    loadName(m_name);
    IfIoManager* io = messages();
    IfOutputConfigGet* cmd = nullptr;
    if (io && io->create(&cmd) && cmd) {
        if (run(cmd)) {
            m_switchOff->setValue(cmd->res().switchOffAfterSec);
            showNormalState(m_normalState, m_normalStateLabel, cmd->res().normallyClosed,
                cmd->res().normalStateAvailable);
        }
        cmd->release();
    }
}

void QHardwareOutputConfigView::applyChanges()
{
    applyName(m_name);
    IfIoManager* io = messages();
    IfOutputConfigSet* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().normallyClosed = m_normalState->currentIndex() != 0;
    cmd->req().switchOffAfterSec = m_switchOff->value();
    run(cmd);
    cmd->release();
}
