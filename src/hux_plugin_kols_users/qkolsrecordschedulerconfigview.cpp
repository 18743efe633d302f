#include "qkolsrecordschedulerconfigview.h"

#include "archive/qarchivemessages.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "dialogs/qviewhooks.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtXml/QDomDocument>

QKolsRecordSchedulerConfigView::QKolsRecordSchedulerConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QKolsRecordSchedulerConfigView"));
    resize(430, 206);
    setWindowTitle(tr("Configure action"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* cameraLabel = new QLabel(tr("Camera :"), this);
    cameraLabel->setObjectName(QStringLiteral("label"));
    m_camera = new QXmlComboBox(this);
    m_camera->setObjectName(QStringLiteral("comboBox"));
    m_camera->setIconManager(app ? app->icons() : nullptr);
    m_remote = new QToolButton(this);
    m_remote->setObjectName(QStringLiteral("remoteElementButton"));
    m_remote->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    m_remote->setText(tr("Add remote element..."));
    m_remote->setToolTip(tr("Add remote element..."));
    grid->addWidget(cameraLabel, 0, 0);
    grid->addWidget(m_camera, 0, 1);
    grid->addWidget(m_remote, 0, 2);
    auto* timeLabel = new QLabel(tr("Recording time after event ends :"), this);
    timeLabel->setObjectName(QStringLiteral("label_2"));
    m_time = new QSpinBox(this);
    m_time->setObjectName(QStringLiteral("timeSpinBox"));
    m_time->setRange(0, 999999);
    m_time->setValue(5);
    m_time->setSuffix(tr(" sec."));
    grid->addWidget(timeLabel, 2, 0);
    grid->addWidget(m_time, 2, 1, 1, 2);
    auto* empty = new QLabel(this);
    empty->setObjectName(QStringLiteral("label_3"));
    grid->addWidget(empty, 3, 0);
    m_ignore = new QCheckBox(tr("Ignore all recording limits"), this);
    m_ignore->setObjectName(QStringLiteral("ignoreCheckBox"));
    grid->addWidget(m_ignore, 4, 0, 1, 3);
    auto* note = new QLabel(
        tr("* User must have an administrative rights to turn recording on/off on remote DVR's."), this);
    note->setObjectName(QStringLiteral("label_4"));
    note->setWordWrap(true);
    grid->addWidget(note, 6, 0, 1, 3);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("frame"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 7, 0, 1, 3);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttons, 8, 0, 1, 3);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QKolsRecordSchedulerConfigView::configureEvent);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remote, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
}

void QKolsRecordSchedulerConfigView::load()
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    root.setAttribute(QStringLiteral("text"), tr("Cameras"));
    root.setAttribute(QStringLiteral("icon"), QStringLiteral("folder"));
    doc.appendChild(root);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->devices())
        core->devices()->defaultTree(QStringLiteral("kols"), QStringLiteral("video"), root, 1);
    m_camera->setContent(root, true, false);
    // Without the scheduler's proxy the dialog keeps its defaults and sends nothing.
    if (!Q_ASSERTL(m_proxy))
        return;
    IfGetSchedulerArchiveRecordAction* cmd = nullptr;
    if (!core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        m_time->setValue(int(qBound<qint64>(0, cmd->res().time, 999999)));
        m_camera->setSelectedObject(cmd->res().channelId);
        m_ignore->setChecked(cmd->res().ignoreLimits);
    }
    cmd->release();
}

void QKolsRecordSchedulerConfigView::configureEvent()
{
    if (m_time->value() < 1) {
        QViewHooks::message(QMessageBox::Information, this, tr("Record action"),
            tr("Time field can't be empty !"), QMessageBox::Ok);
        return;
    }
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfSetSchedulerArchiveRecordAction* cmd = nullptr;
    if (!m_proxy) {
        Q_ASSERTL(m_proxy);
        accept();
        return;
    }
    if (!core || !core->ioManager() || !Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd) {
        accept();
        return;
    }
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    cmd->req().channelId = m_camera->selectedObject();
    cmd->req().time = qint64(m_time->value());
    cmd->req().mode = 0;
    cmd->req().ignoreLimits = m_ignore->isChecked();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log());
    cmd->release();
    accept();
}
