#include "qdatabasemanagerconfigview.h"

#include "app/qhuxfiledialog.h"
#include "database/qdatabasemessages.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qhuxplugindatabasemanager.h"
#include "qhuxutils.h"
#include "widgets/qconfigheaderlabel.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QIntValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>

namespace {

const int LocalDatabase = 1;
const qint64 DayMs = 86400000;

QDatabaseManagerConfigView::Clock& cleanupClock()
{
    static QDatabaseManagerConfigView::Clock c;
    return c;
}

qint64 now() { return cleanupClock() ? cleanupClock()() : QDateTime::currentMSecsSinceEpoch(); }

} // namespace

void QDatabaseManagerConfigView::setClock(Clock c) { cleanupClock() = std::move(c); }

QDatabaseManagerConfigView::QDatabaseManagerConfigView(QHuxPluginDatabaseManager* plugin, HuxInterface* app,
    const QString& viewName, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_plugin(plugin)
    , m_app(app)
    , m_name(viewName)
{
    setupUi();
    m_port->setValidator(new QIntValidator(this));
    // The port stays hidden; it is still loaded and sent back.
    m_port->hide();
    m_portLabel->hide();
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    connectProxy();
    connect(m_browse, &QPushButton::clicked, this, &QDatabaseManagerConfigView::browsePath);
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QDatabaseManagerConfigView::databaseTypeChanged);
    connect(m_apply, &QPushButton::clicked, this, &QDatabaseManagerConfigView::applyChanges);
    databaseTypeChanged(m_type->currentIndex());
    m_databaseType = m_type->currentIndex();
    m_wizard = m_name.startsWith(QLatin1String("DatabaseManagerConfigViewWizard"));
    if (m_wizard) {
        for (QWidget* w :
            std::initializer_list<QWidget*> { m_type, m_typeLabel, m_clean, m_convert, m_advancedLabel })
            w->hide();
        m_reconnectPrompt = false;
    } else {
        m_browse->hide();
        m_reconnectPrompt = m_plugin && m_plugin->reconnectPrompt();
    }
}

QDatabaseManagerConfigView::~QDatabaseManagerConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

QWidget* QDatabaseManagerConfigView::control(const QString& name) const { return findChild<QWidget*>(name); }

void QDatabaseManagerConfigView::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDatabaseManagerConfigView"));
    resize(1048, 964);
    setWindowTitle(tr("Database Manager"));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(9, 0, 0, 0);
    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    outer->addWidget(widget);
    auto* grid = new QGridLayout(widget);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    const QMargins m = grid->contentsMargins();
    grid->setContentsMargins(2, m.top(), m.right(), m.bottom());

    const auto label = [widget, grid](int row, const QString& text, const char* name) {
        auto* l = new QLabel(text, widget);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, 1, 1, 2);
        return l;
    };
    const auto edit = [widget, grid](int row, const char* name) {
        auto* e = new QLineEdit(widget);
        e->setObjectName(QString::fromLatin1(name));
        grid->addWidget(e, row, 4, 1, 3);
        return e;
    };
    QLabel* header = makeConfigHeaderLabel(tr("Database settings"), QStringLiteral("configLabel"), widget);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    grid->addWidget(header, 1, 0, 1, 9);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 3, 1);
    m_typeLabel = label(4, tr("Database type:"), "typeLabel");
    m_type = new QComboBox(widget);
    m_type->setObjectName(QStringLiteral("typeComboBox"));
    m_type->addItems({ tr("MS SQL Server"), tr("Local database") });
    m_type->setCurrentIndex(LocalDatabase);
    grid->addWidget(m_type, 4, 4, 1, 3);
    m_dbnameLabel = label(5, tr("Database folder:"), "dbnameLabel");
    m_dbname = edit(5, "dbnameEdit");
    m_dbname->setMinimumWidth(300);
    m_browse = new QPushButton(QStringLiteral("..."), widget);
    m_browse->setObjectName(QStringLiteral("browseButton"));
    m_browse->setMaximumWidth(50);
    grid->addWidget(m_browse, 5, 7);
    m_hostLabel = label(6, tr("Host:"), "hostLabel");
    m_host = edit(6, "hostEdit");
    m_host->setToolTip(tr("for example: `localhost\\SQLEXPRESS`"));
    m_portLabel = label(7, tr("Port:"), "portLabel");
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 7, 0);
    m_port = edit(7, "portEdit");
    m_port->setMaxLength(5);
    m_userLabel = label(8, tr("User:"), "userLabel");
    m_user = edit(8, "userEdit");
    m_passwordLabel = label(9, tr("Password:"), "passwordLabel");
    m_password = edit(9, "passwordEdit");
    m_password->setEchoMode(QLineEdit::Password);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 9, 3);
    grid->addItem(new QSpacerItem(400, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 9, 8);
    m_automaticClean = new QCheckBox(tr("Automatically remove entries older than:"), widget);
    m_automaticClean->setObjectName(QStringLiteral("automaticCleanCheckBox"));
    grid->addWidget(m_automaticClean, 11, 1, 1, 2);
    m_automaticCleanDays = new QSpinBox(widget);
    m_automaticCleanDays->setObjectName(QStringLiteral("automaticCleanDaysBox"));
    m_automaticCleanDays->setRange(1, 365);
    m_automaticCleanDays->setValue(30);
    m_automaticCleanDays->setSuffix(tr(" days"));
    grid->addWidget(m_automaticCleanDays, 11, 4, 1, 3);
    m_apply = new QPushButton(tr("Apply"), widget);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    grid->addWidget(m_apply, 13, 4, 1, 3);
    m_status = new QLabel(widget);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setMinimumHeight(50);
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setMargin(10);
    grid->addWidget(m_status, 16, 1, 1, 6);
    m_advancedLabel = makeConfigHeaderLabel(tr("Advanced"), QStringLiteral("configLabel_4"), widget);
    grid->addWidget(m_advancedLabel, 20, 0, 1, 9);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 21, 1);
    m_clean = new QPushButton(tr("Cleanup database now ..."), widget);
    m_clean->setObjectName(QStringLiteral("cleanButton"));
    grid->addWidget(m_clean, 23, 4, 1, 3);
    m_convert = new QPushButton(tr("Load old format VCA data ..."), widget);
    m_convert->setObjectName(QStringLiteral("convertButton"));
    grid->addWidget(m_convert, 24, 4, 1, 3);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 25, 1);
    auto* desc = new QLabel(widget);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    desc->setText(
        tr("<p><span style=\" font-weight:600;\">Database</span> will keep log of all system events. It "
           "is required for most application functions to work correctly. Audio and video database is "
           "configured separately. Automatic cleanup doesn't apply to the reports database.</p>"));
    grid->addWidget(desc, 26, 0, 1, 9);
    setTabOrder(m_host, m_port);
    setTabOrder(m_port, m_user);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_apply);
    connect(m_clean, &QPushButton::clicked, this, &QDatabaseManagerConfigView::cleanDatabase);
    connect(m_convert, &QPushButton::clicked, this, &QDatabaseManagerConfigView::convertDatabase);
}

void QDatabaseManagerConfigView::connectProxy()
{
    // Everything after the first ".", dots included.
    const QString proxyName = m_name.section(QLatin1Char('.'), 1, -1);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfObjectManager* objects = core ? core->objects() : nullptr;
    if (!Q_VERIFY(objects && objects->object(proxyName, &m_proxy))) {
        m_proxy = nullptr;
        return;
    }
    loadDatabase();
    loadCleanupConfig();
    loadStatus();
}

template <class If> If* QDatabaseManagerConfigView::create()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    If* cmd = nullptr;
    if (!Q_VERIFY(io && io->create(&cmd) && cmd))
        return nullptr;
    return cmd;
}

bool QDatabaseManagerConfigView::run(IfCmd* cmd)
{
    m_proxy->send(cmd);
    return executeCmd(cmd, this, m_app ? m_app->log() : nullptr);
}

void QDatabaseManagerConfigView::loadDatabase()
{
    IfDbGetDatabase* cmd = create<IfDbGetDatabase>();
    if (!cmd)
        return;
    if (run(cmd)) {
        const QGetDatabaseResponse& res = cmd->res();
        m_config = res.info;
        m_dbname->setText(m_config.name);
        m_host->setText(m_config.host);
        m_user->setText(m_config.user);
        m_password->setText(m_config.password);
        m_port->setText(m_config.port > 0 ? QString::number(m_config.port) : QString());
        m_databaseType = res.type;
        m_type->setCurrentIndex(res.type);
    }
    cmd->release();
}

void QDatabaseManagerConfigView::loadCleanupConfig()
{
    IfDbGetCleanupConfig* cmd = create<IfDbGetCleanupConfig>();
    if (!cmd)
        return;
    if (run(cmd)) {
        const int days = cmd->res().days;
        m_automaticClean->setChecked(days > 0);
        m_automaticCleanDays->setValue(days > 0 ? days : 30);
    }
    cmd->release();
}

void QDatabaseManagerConfigView::loadStatus()
{
    IfDbGetStatus* cmd = create<IfDbGetStatus>();
    if (!cmd)
        return;
    if (run(cmd)) {
        if (cmd->res().openAndReady) {
            m_status->setText(tr("Database open."));
            m_status->setPalette(QPalette());
        } else {
            showStatus(cmd->res().errorString);
        }
    }
    cmd->release();
}

void QDatabaseManagerConfigView::showStatus(const QString& text)
{
    if (text.isEmpty()) {
        m_status->setText(tr("Database open."));
        m_status->setPalette(style()->standardPalette());
        m_status->setAutoFillBackground(false);
        return;
    }
    QPalette palette = m_status->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, m_status->foregroundRole(), Qt::white);
        palette.setColor(group, m_status->backgroundRole(), Qt::darkRed);
    }
    m_status->setPalette(palette);
    m_status->setAutoFillBackground(true);
    m_status->setText(text);
}

void QDatabaseManagerConfigView::databaseTypeChanged(int type)
{
    const bool server = type != LocalDatabase;
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_hostLabel, m_host, m_userLabel, m_user, m_passwordLabel, m_password })
        w->setVisible(server);
    m_browse->setVisible(!server);
    m_dbnameLabel->setText(server ? tr("Database name:") : tr("Database directory:"));
}

void QDatabaseManagerConfigView::browsePath()
{
    const QString folder
        = QHuxFileDialog::getExistingDirectory(this, QString(), QString(), QFileDialog::ShowDirsOnly, 0);
    if (!folder.isEmpty())
        m_dbname->setText(folder);
}

void QDatabaseManagerConfigView::applyChanges()
{
    scheduleCleanup();
    connectDatabase();
}

void QDatabaseManagerConfigView::scheduleCleanup()
{
    if (!m_proxy)
        return;
    IfDbScheduleClean* cmd = create<IfDbScheduleClean>();
    if (!cmd)
        return;
    if (m_automaticClean->isChecked()) {
        cmd->req().days = m_automaticCleanDays->value();
        cmd->req().hour = 23;
        cmd->req().minute = 50;
    } else {
        cmd->req().days = 0;
    }
    run(cmd);
    cmd->release();
}

void QDatabaseManagerConfigView::connectDatabase()
{
    if (!m_proxy || !isModified())
        return;
    IfDbSetDatabase* cmd = create<IfDbSetDatabase>();
    if (!cmd)
        return;
    m_status->clear();
    m_status->setPalette(style()->standardPalette());
    QSetDatabaseRequest& req = cmd->req();
    req.info.name = m_dbname->text();
    req.info.host = m_host->text();
    req.info.user = m_user->text();
    req.info.password = m_password->text();
    req.info.port = m_port->text().toInt(); // 0 when empty or not a number
    req.type = m_type->currentIndex();
    if (!run(cmd)) {
        showStatus(tr("Unknown error !"));
    } else if (!cmd->res().result) {
        showStatus(cmd->res().errorString + QLatin1Char(' '));
    } else {
        m_config = req.info;
        m_databaseType = req.type;
        showStatus(QString());
        if (m_reconnectPrompt
            && QHuxUtils::showMessage(QMessageBox::Question, this, tr("Question"),
                   tr("You have to reconnect after modyfing database configuration.Do you want to disconnect "
                      "now?"),
                   QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes) {
            if (ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr)
                connection->disconnect();
        }
    }
    cmd->release();
}

bool QDatabaseManagerConfigView::isModified() const
{
    return m_dbname->text() != m_config.name || m_host->text() != m_config.host
        || m_user->text() != m_config.user || m_password->text() != m_config.password
        || m_port->text().toInt() != m_config.port || m_type->currentIndex() != m_databaseType;
}

void QDatabaseManagerConfigView::cleanDatabase()
{
    bool ok = false;
    const int days = QModalPrompts::getInt(
        this, tr("Cleanup database"), tr("Remove entries older than (days):"), 0, 1, 99999, 1, &ok);
    if (!ok || days <= 0)
        return;
    if (QHuxUtils::showMessage(QMessageBox::Question, this, tr("Cleanup"),
            tr("Are you sure you want to cleanup database including report data?"),
            QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes
        || !m_proxy)
        return;
    IfDbStartClean* cmd = create<IfDbStartClean>();
    if (!cmd)
        return;
    cmd->req().to = now() - qint64(days) * DayMs;
    run(cmd);
    cmd->release();
}

void QDatabaseManagerConfigView::convertDatabase()
{
    if (!m_proxy)
        return;
    IfDbConvertAccessDatabase* cmd = create<IfDbConvertAccessDatabase>();
    if (!cmd)
        return;
    const QString folder = QModalPrompts::getText(this, tr("Database"), tr("Path:"), QLineEdit::Normal,
        m_plugin ? m_plugin->convertFolder() : QString());
    if (folder.isEmpty()) {
        cmd->release();
        return;
    }
    // On Windows the cleaning turns the backslash into "/"; here it is a separator of the folder's own.
    const QString path = QDir::cleanPath(folder + QStringLiteral("/svr_event_database.mdb"));
    cmd->req().path = path;
    if (!QFileInfo(path).isFile()) {
        QHuxUtils::showMessage(QMessageBox::Critical, this, tr("Database"), tr("File does not exists!"));
        cmd->release();
        return;
    }
    if (run(cmd))
        QHuxUtils::showMessage(QMessageBox::Information, this, tr("Database"),
            tr("Succesfully converted %1 item(s)").arg(cmd->res().itemCount));
    cmd->release();
}
