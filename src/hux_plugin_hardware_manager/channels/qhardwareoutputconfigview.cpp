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
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    form->addRow(tr("Output name:"), m_name);
    m_switchOff = new QSpinBox(this);
    m_switchOff->setObjectName(QStringLiteral("switchOffSpinBox"));
    m_switchOff->setRange(0, MaxSwitchOff);
    m_switchOff->setSuffix(tr(" second(s)"));
    m_switchOff->setSpecialValueText(tr("Disabled"));
    form->addRow(tr("Auto switch off after:"), m_switchOff);
    m_normalState = new QComboBox(this);
    m_normalState->setObjectName(QStringLiteral("normalStateComboBox"));
    m_normalState->addItems({ tr("Normally open"), tr("Normally closed") });
    m_normalStateLabel = new QLabel(tr("Normal state:"), this);
    form->addRow(m_normalStateLabel, m_normalState);
    m_action = new QToolButton(this);
    m_action->setObjectName(QStringLiteral("actionButton"));
    m_action->setIconSize(QSize(32, 32));
    m_action->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    form->addRow(QString(), m_action);
    m_layout->addLayout(form);
    m_layout->addStretch();
    lookUpProxy();

    renewAction(m_action);
    m_banner->setText(tr("Output"));
    const QString suffix = deviceSuffix();
    if (!suffix.isEmpty())
        m_banner->setText(QStringLiteral("Output") + suffix);
    loadName(m_name);
    IfIoManager* io = messages();
    IfOutputConfigGet* cmd = nullptr;
    if (io && io->create(&cmd) && cmd) {
        if (run(cmd)) {
            m_switchOff->setValue(cmd->res().switchOffAfterSec);
            m_normalState->setCurrentIndex(cmd->res().normallyClosed ? 1 : 0);
            m_normalState->setVisible(cmd->res().normalStateAvailable);
            m_normalStateLabel->setVisible(cmd->res().normalStateAvailable);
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
