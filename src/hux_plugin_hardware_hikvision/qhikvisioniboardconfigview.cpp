#include "qhikvisioniboardconfigview.h"
#include "dialogs/qviewhostdialog.h"
#include "qobjectviewpoll.h"

#include "dialogs/qcmddialog.h"
#include "hikvision/qhikvisionmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

QHikvisionIoBoardConfigView::QHikvisionIoBoardConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    QLabel* title = makeConfigHeaderLabel(QString(), QStringLiteral("titleLabel"), this);
    layout->addWidget(title);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    m_disabled = new QRadioButton(tr("Disabled"), this);
    m_single = new QRadioButton(tr("Single card"), this);
    m_multiple = new QRadioButton(tr("Multiple cards"), this);
    for (QRadioButton* b : { m_disabled, m_single, m_multiple }) {
        group->addButton(b);
        layout->addWidget(b);
    }
    layout->addStretch(1);
    m_disabled->setChecked(true);

    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(changeIoBoardConfig()));
    }
    const QString proxyObject = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects())
        Q_VERIFY(m_app->core()->objects()->object(proxyObject, &m_proxy));

    m_hardwareId = context.value(QStringLiteral("hardwareId")).toString();
    title->setText(tr("Hikvision I/O Board"));
    loadConfig();
}

QHikvisionIoBoardConfigView::~QHikvisionIoBoardConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QHikvisionIoBoardConfigView::loadConfig()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfHikvisionIoGetConfig* cmd = nullptr;
    // Without the object nothing would answer; the failed lookup is logged already.
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().hardwareId = m_hardwareId;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"))) {
        if (!cmd->res().enabled)
            m_disabled->setChecked(true);
        else if (cmd->res().singleboard)
            m_single->setChecked(true);
        else
            m_multiple->setChecked(true);
    }
    cmd->release();
}

void QHikvisionIoBoardConfigView::changeIoBoardConfig()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfHikvisionIoChangeConfig* cmd = nullptr;
    if (!m_proxy || !io || !io->create(&cmd) || !cmd) {
        QViewHostDialog::refuseApplyOf(this);
        return;
    }
    cmd->req().hardwareId = m_hardwareId;
    cmd->req().enabled = !m_disabled->isChecked();
    cmd->req().singleboard = cmd->req().enabled ? m_single->isChecked() : true;
    m_proxy->send(cmd);
    // A change the board refused (its box says why) keeps the host dialog open with the choice.
    if (!executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE")))
        QViewHostDialog::refuseApplyOf(this);
    cmd->release();
}
