#include "qdatabasebackupconfigview.h"

#include "app/qhuxfiledialog.h"
#include "database/qdatabasemessages.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "tasks/qcmdwait.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtGui/QIntValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

namespace {

const int LocalDatabase = 1;

QDatabaseBackupConfigView::Today& todayFunction()
{
    static QDatabaseBackupConfigView::Today t;
    return t;
}

QDate today() { return todayFunction() ? todayFunction()() : QDate::currentDate(); }

template <class If> If* createCmd(HuxInterface* app)
{
    IfApp* core = app ? app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    If* cmd = nullptr;
    if (!Q_VERIFY(io && io->create(&cmd) && cmd))
        return nullptr;
    return cmd;
}

qint64 localMidnight(const QDate& date) { return QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch(); }

} // namespace

void QDatabaseBackupConfigView::setToday(Today t) { todayFunction() = std::move(t); }

QDatabaseBackupConfigView::QDatabaseBackupConfigView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_name(viewName)
{
    delete localSettings;
    delete globalSettings;
    setupUi();
    m_port->setValidator(new QIntValidator(this));
    m_port->hide();
    m_portLabel->hide();
    m_progress->hide();
    connect(m_browse, &QPushButton::clicked, this, &QDatabaseBackupConfigView::browsePath);
    connect(m_plugins, &QListWidget::customContextMenuRequested, this,
        &QDatabaseBackupConfigView::showPluginsContextMenu);
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QDatabaseBackupConfigView::databaseTypeChanged);
    databaseTypeChanged(m_type->currentIndex());
    const QDate now = today();
    m_startDate->setDate(now.addDays(-30));
    m_endDate->setDate(now.addDays(1));
    showState(QString(), 0, true);

    const QString objectName = m_name.section(QLatin1Char('.'), 1, -1);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfObjectManager* objects = core ? core->objects() : nullptr;
    if (!Q_VERIFY(objects && objects->object(objectName, &m_proxy)))
        m_proxy = nullptr;
    if (m_proxy && m_proxy->isConnected()) {
        loadPlugins();
        loadDestination();
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &QDatabaseBackupConfigView::checkBackupState);
        m_timer->start(1000);
    }
}

QDatabaseBackupConfigView::~QDatabaseBackupConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

QWidget* QDatabaseBackupConfigView::control(const QString& name) const { return findChild<QWidget*>(name); }

bool QDatabaseBackupConfigView::isPolling() const { return m_timer && m_timer->isActive(); }

void QDatabaseBackupConfigView::setupUi()
{
    setObjectName(QStringLiteral("QDatabaseBackupConfigView"));
    setWindowTitle(tr("Form"));
    resize(1026, 1119);
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("backupDatabaseBox"));
    outer->addWidget(box);
    auto* grid = new QGridLayout(box);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(25, 25, 25, 25);
    grid->setColumnStretch(2, 1);
    const auto label = [box, grid](int row, const QString& text, const char* name) {
        auto* l = new QLabel(text, box);
        l->setObjectName(QString::fromLatin1(name));
        l->setIndent(20);
        grid->addWidget(l, row, 0);
        return l;
    };
    const auto edit = [box, grid](int row, const char* name) {
        auto* e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(name));
        grid->addWidget(e, row, 1);
        return e;
    };
    grid->addWidget(
        makeConfigHeaderLabel(tr("Destination database"), QStringLiteral("configLabel_3"), box), 1, 0, 1, 3);
    label(2, tr("Database type:"), "typeLabel");
    m_type = new QComboBox(box);
    m_type->setObjectName(QStringLiteral("typeComboBox"));
    m_type->addItems({ tr("MS SQL Server"), tr("Local database") });
    m_type->setCurrentIndex(LocalDatabase);
    grid->addWidget(m_type, 2, 1);
    m_nameLabel = label(3, tr("Database folder:"), "backupNameLabel");
    m_nameLabel->setMinimumWidth(150);
    m_nameEdit = edit(3, "backupNameEdit");
    m_nameEdit->setMinimumWidth(300);
    m_browse = new QPushButton(QStringLiteral("..."), box);
    m_browse->setObjectName(QStringLiteral("browseButton"));
    m_browse->setMaximumWidth(50);
    grid->addWidget(m_browse, 3, 2, Qt::AlignLeft);
    m_hostLabel = label(5, tr("Host:"), "backupHostLabel");
    m_host = edit(5, "backupHostEdit");
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 5, 2);
    m_portLabel = label(6, tr("Port:"), "backupPortLabel");
    m_port = edit(6, "backupPortEdit");
    m_userLabel = label(7, tr("User:"), "backupUserLabel");
    m_user = edit(7, "backupUserEdit");
    m_passwordLabel = label(8, tr("Password:"), "backupPasswordLabel");
    m_password = edit(8, "backupPasswordEdit");
    m_password->setEchoMode(QLineEdit::Password);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 9, 1);
    grid->addWidget(
        makeConfigHeaderLabel(tr("Backup settings"), QStringLiteral("configLabel_2"), box), 10, 0, 1, 3);
    label(11, tr("Start date:"), "startDateLabel");
    m_startDate = new QDateEdit(box);
    m_startDate->setObjectName(QStringLiteral("startDateEdit"));
    m_startDate->setCalendarPopup(true);
    grid->addWidget(m_startDate, 11, 1);
    label(12, tr("End date:"), "label_15");
    m_endDate = new QDateEdit(box);
    m_endDate->setObjectName(QStringLiteral("endDateEdit"));
    m_endDate->setCalendarPopup(true);
    grid->addWidget(m_endDate, 12, 1);
    label(13, tr("Database"), "pluginsLabel");
    m_plugins = new QListWidget(box);
    m_plugins->setObjectName(QStringLiteral("pluginsListWidget"));
    m_plugins->setContextMenuPolicy(Qt::CustomContextMenu);
    m_plugins->setSelectionMode(QAbstractItemView::NoSelection);
    grid->addWidget(m_plugins, 13, 1);
    m_cleanup = new QCheckBox(tr("Remove all entries older than `End date` from database after backup"), box);
    m_cleanup->setObjectName(QStringLiteral("cleanupCheckBox"));
    grid->addWidget(m_cleanup, 14, 0, 1, 2);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 15, 1);
    grid->addWidget(
        makeConfigHeaderLabel(tr("Start backup"), QStringLiteral("configLabel_4"), box), 16, 0, 1, 3);
    m_progress = new QProgressBar(box);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 100);
    grid->addWidget(m_progress, 17, 1);
    m_statusEdit = new QPlainTextEdit(box);
    m_statusEdit->setObjectName(QStringLiteral("backupStatusEdit"));
    m_statusEdit->setReadOnly(true);
    m_statusEdit->setMaximumHeight(90);
    m_statusEdit->setContextMenuPolicy(Qt::NoContextMenu);
    m_statusEdit->setAcceptDrops(false);
    m_statusEdit->setUndoRedoEnabled(false);
    grid->addWidget(m_statusEdit, 18, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_start = new QPushButton(QIcon(QStringLiteral(":/icons/database.png")), tr("Start Backup"), box);
    m_start->setObjectName(QStringLiteral("startBackupButton"));
    buttons->addWidget(m_start);
    m_cancel = new QPushButton(QIcon(QStringLiteral(":/icons/cancel.png")), tr("Cancel Backup"), box);
    m_cancel->setObjectName(QStringLiteral("cancelBackupButton"));
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 19, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 20, 1);
    auto* desc = new QLabel(box);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    desc->setText(
        tr("<p><span style=\" font-weight:600;\">Database backup </span>creates backup of system event log. "
           "Video and audio database backup has to be created separately using <span style=\" "
           "font-weight:600;\">Video backup</span>.</p>"));
    grid->addWidget(desc, 21, 0, 1, 3);
    QWidget* order[] = { m_nameEdit, m_browse, m_host, m_port, m_user, m_password, m_startDate, m_endDate,
        m_plugins, m_cleanup, m_statusEdit, m_start, m_cancel };
    for (std::size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        setTabOrder(order[i - 1], order[i]);
    connect(m_start, &QPushButton::clicked, this, &QDatabaseBackupConfigView::startBackup);
    connect(m_cancel, &QPushButton::clicked, this, &QDatabaseBackupConfigView::cancelBackup);
}

void QDatabaseBackupConfigView::loadPlugins()
{
    IfDbGetPluginList* cmd = createCmd<IfDbGetPluginList>(m_app);
    if (!cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        for (const QDatabasePluginInfo& plugin : cmd->res().pluginList) {
            auto* item = new QListWidgetItem(plugin.description, m_plugins);
            item->setData(Qt::UserRole, plugin.name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }
    cmd->release();
}

void QDatabaseBackupConfigView::loadDestination()
{
    IfDbGetBackupDatabase* cmd = createCmd<IfDbGetBackupDatabase>(m_app);
    if (!cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        const QDatabaseConfig& info = cmd->res().info;
        m_nameEdit->setText(info.name);
        m_host->setText(info.host);
        m_port->setText(info.port > 0 ? QString::number(info.port) : QString());
        m_user->setText(info.user);
        m_password->setText(info.password);
        m_type->setCurrentIndex(cmd->res().type);
    }
    cmd->release();
}

void QDatabaseBackupConfigView::databaseTypeChanged(int type)
{
    const bool server = type != LocalDatabase;
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_hostLabel, m_host, m_userLabel, m_user, m_passwordLabel, m_password })
        w->setVisible(server);
    m_browse->setVisible(!server);
    m_nameLabel->setText(server ? tr("Database name:") : tr("Database directory:"));
}

void QDatabaseBackupConfigView::startBackup()
{
    if (m_inProgress)
        return;
    if (QHuxUtils::showMessage(QMessageBox::Question, this, tr("Database configuration"),
            tr("Are you sure you want to start backup ?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_statusEdit->clear();
    m_progress->setValue(0);
    if (!m_proxy || !m_proxy->isConnected())
        return;
    IfDbSetBackupDatabase* set = createCmd<IfDbSetBackupDatabase>(m_app);
    if (!set)
        return;
    QSetBackupDatabaseRequest& dest = set->req();
    dest.info.name = m_nameEdit->text();
    dest.info.host = m_host->text();
    dest.info.port = m_port->text().toInt();
    dest.info.user = m_user->text();
    dest.info.password = m_password->text();
    dest.type = m_type->currentIndex();
    m_proxy->send(set);
    const bool destinationSet = executeCmd(set, this, nullptr);
    set->release();
    if (!destinationSet) {
        m_statusEdit->setPlainText(tr("Unable to set backup database."));
        return;
    }
    IfDbStartBackup* start = createCmd<IfDbStartBackup>(m_app);
    if (!start)
        return;
    for (int i = 0; i < m_plugins->count(); ++i) {
        if (m_plugins->item(i)->checkState() == Qt::Checked)
            start->req().pluginList << m_plugins->item(i)->data(Qt::UserRole).toString();
    }
    if (start->req().pluginList.isEmpty()) {
        m_statusEdit->setPlainText(tr("Select data which you want to backup."));
        start->release();
        return;
    }
    start->req().from = localMidnight(m_startDate->date());
    start->req().to = localMidnight(m_endDate->date());
    start->req().cleanup = m_cleanup->isChecked();
    m_proxy->send(start);
    if (!executeCmd(start, this, nullptr))
        showState(start->res().errorString, 0, true);
    start->release();
}

void QDatabaseBackupConfigView::cancelBackup()
{
    if (!m_inProgress)
        return;
    if (QHuxUtils::showMessage(QMessageBox::Question, this, tr("Database backup"),
            tr("Are you sure you want to cancel backup ?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!m_proxy || !m_proxy->isConnected())
        return;
    IfDbCancelBackup* cmd = createCmd<IfDbCancelBackup>(m_app);
    if (!cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log()))
        showState(tr("Backup canceled."), 0, true);
    cmd->release();
}

void QDatabaseBackupConfigView::checkBackupState()
{
    if (!m_proxy)
        return;
    IfDbGetBackupState* cmd = createCmd<IfDbGetBackupState>(m_app);
    if (!cmd)
        return;
    // Asked every second: the log keeps only a changed failure.
    cmd->setRepeated();
    m_proxy->send(cmd);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (QCmdWait::execute(cmd, core ? core->log() : nullptr, 1000, true)) {
        showState(cmd->res().message, cmd->res().progress, cmd->res().canceled);
    } else {
        // For good: nothing restarts it while the view exists.
        if (m_timer)
            m_timer->stop();
        showState(tr("Error reading backup state."), 0, true);
    }
    cmd->release();
}

void QDatabaseBackupConfigView::setMinimumEndDate(const QDate& date) { m_endDate->setMinimumDate(date); }

void QDatabaseBackupConfigView::browsePath()
{
    const QString folder
        = QHuxFileDialog::getExistingDirectory(this, QString(), QString(), QFileDialog::ShowDirsOnly, 0);
    if (!folder.isEmpty())
        m_nameEdit->setText(folder);
}

void QDatabaseBackupConfigView::showPluginsContextMenu(const QPoint& pos)
{
    QHuxUtils::listSelectionMenu(this, pos, m_plugins);
}

void QDatabaseBackupConfigView::showState(const QString& text, int progress, bool finished)
{
    m_statusEdit->setPlainText(text);
    m_progress->setValue(progress);
    m_inProgress = !finished;
    m_progress->setVisible(m_inProgress);
    m_start->setEnabled(!m_inProgress);
    m_cancel->setEnabled(m_inProgress);
}
