#include "qkolsbackupscheduleractionconfigview.h"

#include "app/qhuxfiledialog.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qschedulereventparamdialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectproxy.h"
#include "kolsbackup/qkolsbackupmessages.h"
#include "qassert.h"
#include "qcmdutils.h"
#include "qcoreutils.h"
#include "dialogs/qviewhooks.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QBitArray>
#include <QtCore/QDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

namespace {

constexpr qint32 AudioTrack = 5000;

QLabel* heading(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMargin(5);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(105, 105, 105));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    QFont f = l->font();
    f.setPointSize(12);
    l->setFont(f);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

} // namespace

QKolsBackupSchedulerActionConfigView::QKolsBackupSchedulerActionConfigView(HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_backupTaskId(createUniqueName(QStringLiteral("backupTask")))
{
    setObjectName(QStringLiteral("QKolsBackupSchedulerActionConfigView"));
    resize(503, 742);
    setWindowTitle(tr("Schedule backup of video recordings"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    const auto label = [this](const char* objectName, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(objectName));
        l->setIndent(20);
        return l;
    };
    const auto spin = [this](const char* objectName, const QString& suffix) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(objectName));
        s->setRange(0, 999999);
        s->setSuffix(suffix);
        return s;
    };
    grid->addWidget(heading(this, "configLabel", tr("Backup time range")), 1, 0, 1, 6);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("backupTypeComboBox"));
    m_type->addItems({ tr("Backup of a few last hours"), tr("Backup of the selected time range"),
        tr("Backup and remove recordings older than ...") });
    grid->addWidget(label("label", tr("Type:")), 2, 0, 1, 2);
    grid->addWidget(m_type, 2, 2, 1, 3);
    m_hours = spin("hourSpinBox", tr(" hour(s)"));
    m_hours->setToolTip(tr("Backup "));
    grid->addWidget(m_hours, 3, 2, 1, 3);
    m_hourLabel = new QLabel(
        tr("This option will perform backup of full hours - backup start time and backup end time "
           "will be rounded to full hours."),
        this);
    m_hourLabel->setObjectName(QStringLiteral("hourLabel"));
    m_hourLabel->setWordWrap(true);
    grid->addWidget(m_hourLabel, 4, 2, 1, 3);
    const auto timeRow = [&](const char* widgetName, const char* layoutName, const char* editName,
                             const char* dayName, QDateTimeEdit*& edit, QSpinBox*& day) {
        auto* w = new QWidget(this);
        w->setObjectName(QString::fromLatin1(widgetName));
        auto* h = new QHBoxLayout(w);
        h->setObjectName(QString::fromLatin1(layoutName));
        h->setContentsMargins(0, 0, 0, 0);
        edit = new QDateTimeEdit(w);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        day = new QSpinBox(w);
        day->setObjectName(QString::fromLatin1(dayName));
        day->setRange(0, 999999);
        day->setSpecialValueText(tr("same day"));
        day->setSuffix(tr(" day(s) ago"));
        h->addWidget(edit);
        h->addWidget(day);
        return w;
    };
    m_startLabel = label("startTimeLabel", tr("Start time:"));
    m_startWidget
        = timeRow("startTimeWidget", "horizontalLayout_4", "time1Edit", "time1DaySpinBox", m_time1, m_day1);
    grid->addWidget(m_startLabel, 5, 0, 1, 2);
    grid->addWidget(m_startWidget, 5, 2, 1, 3);
    m_endLabel = label("endTimeLabel", tr("End time:"));
    m_endWidget
        = timeRow("endTimeWidget", "horizontalLayout_2", "time2Edit", "time2DaySpinBox", m_time2, m_day2);
    grid->addWidget(m_endLabel, 6, 0, 1, 2);
    grid->addWidget(m_endWidget, 6, 2, 1, 3);
    m_days = spin("daysSpinBox", tr(" day(s)"));
    grid->addWidget(m_days, 7, 2, 1, 3);

    grid->addWidget(heading(this, "configLabel_2", tr("Backup source")), 8, 0, 1, 6);
    m_server = new QXmlComboBox(this);
    m_server->setObjectName(QStringLiteral("serverComboBox"));
    m_server->setIconManager(app ? app->icons() : nullptr);
    auto* remote = new QToolButton(this);
    remote->setObjectName(QStringLiteral("remoteElementButton"));
    remote->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    remote->setText(tr("Add remote element..."));
    remote->setToolTip(tr("Add remote element..."));
    grid->addWidget(label("serverLabel", tr("DVR:")), 9, 0, 1, 2);
    grid->addWidget(m_server, 9, 2, 1, 3);
    grid->addWidget(remote, 9, 5);
    m_channels = new QListWidget(this);
    m_channels->setObjectName(QStringLiteral("channelsWidget"));
    grid->addWidget(label("channelsLabel", tr("Channels:")), 10, 0, 1, 2);
    grid->addWidget(m_channels, 10, 2, 1, 4);
    auto* selection = new QHBoxLayout();
    selection->setObjectName(QStringLiteral("horizontalLayout_3"));
    selection->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* all = new QToolButton(this);
    all->setObjectName(QStringLiteral("allButton"));
    all->setText(tr("Select all"));
    auto* none = new QToolButton(this);
    none->setObjectName(QStringLiteral("noneButton"));
    none->setText(tr("Clear selection"));
    selection->addWidget(all);
    selection->addWidget(none);
    grid->addLayout(selection, 11, 2, 1, 4);
    m_audio = new QCheckBox(tr("Include audio track"), this);
    m_audio->setObjectName(QStringLiteral("audioCheckBox"));
    grid->addWidget(m_audio, 12, 2, 1, 4);

    grid->addWidget(heading(this, "configLabel_3", tr("Backup destination")), 13, 0, 1, 6);
    m_destination = new QLineEdit(this);
    m_destination->setObjectName(QStringLiteral("destinationLineEdit"));
    m_destinationButton = new QToolButton(this);
    m_destinationButton->setObjectName(QStringLiteral("destinationButton"));
    m_destinationButton->setIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    m_destinationButton->setText(tr("Choose Directory"));
    m_destinationButton->setToolTip(tr("Choose Directory"));
    m_pathParam = new QToolButton(this);
    m_pathParam->setObjectName(QStringLiteral("pathParamButton"));
    m_pathParam->setText(QStringLiteral("..."));
    m_pathParam->setToolTip(tr("Insert parameter..."));
    grid->addWidget(label("destinationLabel", tr("Destination path:")), 14, 0, 1, 2);
    grid->addWidget(m_destination, 14, 2, 1, 2);
    grid->addWidget(m_destinationButton, 14, 4);
    grid->addWidget(m_pathParam, 14, 5);

    grid->addWidget(heading(this, "configLabel_4", tr("Additional settings")), 15, 0, 1, 6);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameLineEdit"));
    auto* nameParam = new QToolButton(this);
    nameParam->setObjectName(QStringLiteral("nameParamButton"));
    nameParam->setText(QStringLiteral("..."));
    nameParam->setToolTip(tr("Insert parameter..."));
    nameParam->setAutoRaise(false);
    grid->addWidget(label("nameLabel", tr("Task name (optional):")), 16, 0, 1, 2);
    grid->addWidget(m_name, 16, 2, 1, 3);
    grid->addWidget(nameParam, 16, 5);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 17, 0);
    auto* desc
        = new QLabel(tr("Status of all scheduled backups can be checked on 'Video backup' panel."), this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    grid->addWidget(desc, 18, 0, 1, 6);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttons, 19, 1, 1, 5);

    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QKolsBackupSchedulerActionConfigView::selectBackupType);
    connect(m_server, &QXmlComboBox::currentItemChanged, this,
        &QKolsBackupSchedulerActionConfigView::serverChanged);
    connect(remote, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
    connect(all, &QToolButton::clicked, this, &QKolsBackupSchedulerActionConfigView::checkAllChannels);
    connect(none, &QToolButton::clicked, this, &QKolsBackupSchedulerActionConfigView::uncheckAllChannels);
    connect(m_destinationButton, &QToolButton::clicked, this,
        &QKolsBackupSchedulerActionConfigView::chooseDirectory);
    connect(m_pathParam, &QToolButton::clicked, this, &QKolsBackupSchedulerActionConfigView::insertPathParam);
    connect(nameParam, &QToolButton::clicked, this, &QKolsBackupSchedulerActionConfigView::insertNameParam);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QKolsBackupSchedulerActionConfigView::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    serverChanged(m_server->objectAt(0));
    selectBackupType();
}

void QKolsBackupSchedulerActionConfigView::selectBackupType()
{
    const int index = m_type->currentIndex();
    for (QWidget* w : { static_cast<QWidget*>(m_startLabel), m_startWidget, static_cast<QWidget*>(m_endLabel),
             m_endWidget })
        w->setVisible(index == 1);
    m_hourLabel->setVisible(index == 0);
    m_hours->setVisible(index == 0);
    m_days->setVisible(index == 2);
}

void QKolsBackupSchedulerActionConfigView::load()
{
    Q_ASSERTL(m_proxy);
    if (!isLocalItem())
        m_destinationButton->hide();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfKolsBackupGetSchedulerAction* cmd = nullptr;
    // Without the scheduler's proxy the view keeps its defaults.
    if (!m_proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    cmd->req().returnServerList = true;
    m_proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log())) {
        cmd->release();
        return;
    }
    const QKolsBackupGetSchedulerActionRes res = cmd->res();
    cmd->release();
    showConfig(res);
}

void QKolsBackupSchedulerActionConfigView::showConfig(const QKolsBackupGetSchedulerActionRes& res)
{
    const QKolsBackupTaskData& data = res.config.data;
    const QString& serverList = res.serverList;
    if (!data.taskId.isEmpty())
        m_backupTaskId = data.taskId;
    m_name->setText(data.taskName);
    m_type->setCurrentIndex(data.type < 2 ? 0 : qMin(data.type - 1, m_type->count() - 1));
    const auto setTime = [](QDateTimeEdit* edit, QSpinBox* day, const QKolsBackupActionTime& t) {
        edit->setTime(QTime(qBound(0, t.hour, 23), qBound(0, t.min, 59), qBound(0, t.sec, 59)));
        day->setValue(t.daysAgo);
    };
    setTime(m_time1, m_day1, data.pastTime1);
    setTime(m_time2, m_day2, data.pastTime2);
    m_hours->setValue(data.pastHours);
    m_days->setValue(data.olderThanDays);
    m_destination->setText(data.destinationPath);
    m_server->setContent(serverList, false, false);
    m_server->setSelectedObjectNoSignals(data.serverId);
    serverChanged(data.serverId);
    uncheckAllChannels();
    for (qint32 channel : data.channels) {
        if (channel == AudioTrack)
            continue;
        QListWidgetItem* found = nullptr;
        for (int i = 0; i < m_channels->count() && !found; ++i)
            if (m_channels->item(i)->data(Qt::UserRole).toInt() == channel
                && (m_channels->item(i)->flags() & Qt::ItemIsUserCheckable))
                found = m_channels->item(i);
        if (!found) {
            // A channel the server's schema lost stays in the action until the operator drops it.
            found = new QListWidgetItem(tr("C%1 Unknown").arg(qint64(channel) + 1), m_channels);
            found->setData(Qt::UserRole, channel);
            found->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            found->setForeground(Qt::gray);
        }
        found->setCheckState(Qt::Checked);
    }
    m_audio->setChecked(data.channels.contains(AudioTrack));
}

void QKolsBackupSchedulerActionConfigView::serverChanged(const QString& deviceId)
{
    m_channels->clear();
    if (deviceId.isEmpty()) {
        auto* item = new QListWidgetItem(tr("No DVR selected."), m_channels);
        item->setFlags(Qt::NoItemFlags);
        return;
    }
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfKolsBackupGetSchedulerAction* cmd = nullptr;
    if (!Q_ASSERTL(m_proxy && core && core->ioManager() && core->ioManager()->create(&cmd) && cmd))
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    cmd->req().returnServerSchemaId = deviceId;
    m_proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log())) {
        auto* item = new QListWidgetItem(QCmdUtils::outcomeText(cmd), m_channels);
        item->setFlags(Qt::NoItemFlags);
        cmd->release();
        return;
    }
    const QString schema = cmd->res().serverSchema;
    cmd->release();
    showSchema(schema);
}

void QKolsBackupSchedulerActionConfigView::showSchema(const QString& schema)
{
    m_channels->clear();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (!Q_ASSERTL(core && core->devices()
            && core->devices()->createDetachedDevice(QStringLiteral("deviceId"), &device) && device))
        return;
    const bool loaded = device->loadSchema(schema);
    Q_ASSERTL(loaded);
    // A schema without channels leaves the list empty.
    const QBitArray bits = loaded ? device->mask(QStringLiteral("video")) : QBitArray();
    for (int i = 0; i < bits.size(); ++i) {
        if (!bits.testBit(i))
            continue;
        auto* item = new QListWidgetItem(device->itemName(QStringLiteral("video"), i), m_channels);
        item->setData(Qt::UserRole, i);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    device->release();
}

void QKolsBackupSchedulerActionConfigView::checkAllChannels()
{
    for (int i = 0; i < m_channels->count(); ++i)
        if (m_channels->item(i)->flags() & Qt::ItemIsUserCheckable)
            m_channels->item(i)->setCheckState(Qt::Checked);
}

void QKolsBackupSchedulerActionConfigView::uncheckAllChannels()
{
    for (int i = 0; i < m_channels->count(); ++i)
        if (m_channels->item(i)->flags() & Qt::ItemIsUserCheckable)
            m_channels->item(i)->setCheckState(Qt::Unchecked);
}

void QKolsBackupSchedulerActionConfigView::chooseDirectory()
{
    m_destination->setText(QHuxFileDialog::getExistingDirectory(this, tr("Choose Directory"),
        QDir::homePath(), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks, 2));
}

void QKolsBackupSchedulerActionConfigView::insertParam(QLineEdit* edit)
{
    QSchedulerEventParamDialog dialog(m_app, m_schedulerName, m_taskId, this);
    if (QViewHooks::runDialog(&dialog) == QDialog::Accepted)
        edit->insert(dialog.result());
}

void QKolsBackupSchedulerActionConfigView::insertNameParam() { insertParam(m_name); }

void QKolsBackupSchedulerActionConfigView::insertPathParam() { insertParam(m_destination); }

QKolsBackupTaskData QKolsBackupSchedulerActionConfigView::task() const
{
    QKolsBackupTaskData t;
    t.taskId = m_backupTaskId;
    t.taskName = m_name->text();
    t.serverId = m_server->selectedObject();
    t.time1 = 0;
    t.time2 = 0;
    t.pastTime1
        = { m_time1->time().hour(), m_time1->time().minute(), m_time1->time().second(), m_day1->value() };
    t.pastTime2
        = { m_time2->time().hour(), m_time2->time().minute(), m_time2->time().second(), m_day2->value() };
    t.pastHours = m_hours->value();
    t.olderThanDays = m_days->value();
    for (int i = 0; i < m_channels->count(); ++i)
        if ((m_channels->item(i)->flags() & Qt::ItemIsUserCheckable)
            && m_channels->item(i)->checkState() == Qt::Checked)
            t.channels << m_channels->item(i)->data(Qt::UserRole).toInt();
    if (m_audio->isChecked())
        t.channels << AudioTrack;
    t.destinationPath = m_destination->text();
    t.type = m_type->currentIndex() + 1;
    t.player = false;
    return t;
}

bool QKolsBackupSchedulerActionConfigView::timesValid(const QKolsBackupTaskData& t)
{
    switch (t.type) {
    case 1:
        return t.pastHours >= 1;
    case 2: {
        const QKolsBackupActionTime& a = t.pastTime1;
        const QKolsBackupActionTime& b = t.pastTime2;
        // The end must be fewer days ago, or on the same day a later hour, or in the same hour a
        // later minute; seconds do not count.
        if (b.daysAgo != a.daysAgo)
            return b.daysAgo < a.daysAgo;
        if (b.hour != a.hour)
            return b.hour > a.hour;
        return b.min > a.min;
    }
    case 3:
        return t.olderThanDays >= 1;
    default:
        return true;
    }
}

void QKolsBackupSchedulerActionConfigView::error(const QString& text)
{
    QViewHooks::message(QMessageBox::Critical, this, tr("Error"), text, QMessageBox::Ok);
}

void QKolsBackupSchedulerActionConfigView::accept()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfKolsBackupSetSchedulerAction* cmd = nullptr;
    if (!Q_ASSERTL(core && core->ioManager() && core->ioManager()->create(&cmd) && cmd)) {
        QDialog::accept();
        return;
    }
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    cmd->req().config.type = 0;
    cmd->req().config.data = task();
    const QKolsBackupTaskData& t = cmd->req().config.data;
    QString problem;
    if (!timesValid(t))
        problem = tr("Invalid time range!");
    else if (t.destinationPath.isEmpty())
        problem = tr("Choose destination path!");
    else if (t.channels.isEmpty())
        problem = tr("Select channels to backup!");
    if (!problem.isEmpty()) {
        cmd->release();
        error(problem);
        return;
    }
    // Without the scheduler's proxy nothing is sent; the dialog closes as the Part's OK does.
    if (Q_ASSERTL(m_proxy)) {
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_app->log());
    }
    cmd->release();
    QDialog::accept();
}
