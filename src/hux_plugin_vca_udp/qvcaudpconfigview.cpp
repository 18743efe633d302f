#include "qvcaudpconfigview.h"
#include "qobjectviewpoll.h"

#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "dialog/qvcacameraconfigurationdialog.h"
#include "qvcaudpchannelcontroller.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>

namespace {

// The object classes of a newly analysed camera (areas in tenths of a square metre, speeds in km/h).
QList<QVcaUdpClass> defaultClasses()
{
    struct Row
    {
        int id;
        const char* name;
        int minArea, maxArea, minSpeed, maxSpeed;
    };
    static const Row rows[] = {
        { 0, "Person", 5, 20, 0, 20 },
        { 1, "Vehicle", 40, 1000, 0, 200 },
        { 2, "Clutter", 0, 4, 0, 50 },
        { 3, "Group of People", 21, 39, 0, 20 },
    };
    QList<QVcaUdpClass> classes;
    for (const Row& row : rows) {
        QVcaUdpClass c;
        c.id = row.id;
        c.name = QString::fromLatin1(row.name);
        c.minArea = row.minArea;
        c.maxArea = row.maxArea;
        c.minSpeed = row.minSpeed;
        c.maxSpeed = row.maxSpeed;
        classes << c;
    }
    return classes;
}

template <class Cmd> QIfPtr<Cmd> createCmd(HuxInterface* app)
{
    IfApp* core = app ? app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    Cmd* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return QIfPtr<Cmd>();
    return QIfPtr<Cmd>::adopt(cmd);
}

} // namespace

QVcaUdpConfigView::QVcaUdpConfigView(QVcaUdpChannelController* controller, HuxInterface* app,
    const QString& viewName, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_app(app)
    , m_configurator(&QVcaCameraConfigurationDialog::configure)
{
    buildForm();
    delete localSettings;
    delete globalSettings;

    const QString proxyName = viewObjectName(viewName);
    IfApp* core = app ? app->core() : nullptr;
    if (!core || !core->objects() || proxyName.isEmpty() || !core->objects()->object(proxyName, &m_proxy)
        || !m_proxy) {
        m_proxy = nullptr;
        logWarning(QStringLiteral("Q_VERIFY(m_app->core()->objects()->object(proxyName, &m_proxy)) failed at "
                                  "qvcaudpconfigview line 38"));
    }
    m_device = QConfigItemInfo(proxyName).device;

    if (parent) {
        parent->setProperty("applyButton", true);
        connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
    loadConfiguration();
    connect(m_channels, &QListWidget::itemChanged, this, &QVcaUdpConfigView::channelChanged);
    connect(m_channels, &QListWidget::itemDoubleClicked, this, &QVcaUdpConfigView::channelDoubleClicked);
}

QVcaUdpConfigView::~QVcaUdpConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QVcaUdpConfigView::buildForm()
{
    setObjectName(QStringLiteral("QVcaUdpConfigView"));
    resize(1011, 700);
    setWindowTitle(QString());
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    m_banner = new QLabel(tr("VCA channels"), this);
    m_banner->setObjectName(QStringLiteral("configLabel_3"));
    QFont font = m_banner->font();
    font.setPointSize(12);
    m_banner->setFont(font);
    m_banner->setAutoFillBackground(true);
    m_banner->setMargin(10);
    QPalette palette = m_banner->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::WindowText, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Text, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Base, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    m_banner->setPalette(palette);
    grid->addWidget(m_banner, 0, 0);

    m_channels = new QListWidget(this);
    m_channels->setObjectName(QStringLiteral("channelsWidget"));
    m_channels->setMaximumWidth(500);
    // Enabled once the server's set has been read.
    m_channels->setEnabled(false);
    grid->addWidget(m_channels, 1, 0);

    m_hint = new QLabel(tr("Double click selected camera to configure its VCA settings."), this);
    m_hint->setObjectName(QStringLiteral("label"));
    grid->addWidget(m_hint, 2, 0);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    grid->addWidget(frame, 3, 0);

    m_description = new QLabel(
        tr("<html><head/><body><p><span style=\" font-weight:600;\">Video Content Analysis </span>module "
           "analyzes "
           "live video and detects additional video alerts like zone enter, exit, line cross and object "
           "counter, "
           "abandoned and missing object, speed and direction violation, loitering and more. </p><p>VCA "
           "alerts "
           "will be visualized on live video. You can search alert log using <span style=\" "
           "font-weight:600;\">VCA tab</span>, program actions triggered by VCA alerts using <span style=\" "
           "font-weight:600;\">Task scheduler</span> or generate reports and charts based on aggregated data "
           "using <span style=\" font-weight:600;\">Reports</span> module. </p></body></html>"),
        this);
    m_description->setObjectName(QStringLiteral("descLabel"));
    m_description->setWordWrap(true);
    m_description->setStyleSheet(QString());
    grid->addWidget(m_description, 4, 0);
}

void QVcaUdpConfigView::logWarning(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

void QVcaUdpConfigView::loadConfiguration()
{
    // Without the manager object nothing is read: the list stays empty and disabled.
    const QIfPtr<IfVcaUdpGetConfiguration> cmd
        = m_proxy ? createCmd<IfVcaUdpGetConfiguration>(m_app) : nullptr;
    if (!cmd)
        return;
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app->log(), tr("Can't get configuration!")))
        return;
    m_active.clear();
    for (const QVcaUdpChannelInfo& info : cmd->res().channels)
        m_active.insert(info.videoChannel, info);

    const QSignalBlocker blocker(m_channels);
    m_channels->clear();
    for (const QVcaUdpVideoChannel& camera : cmd->res().availableChannels) {
        auto* item = new QListWidgetItem(tr("C%1 %2").arg(qint64(camera.number) + 1).arg(camera.name));
        item->setData(Qt::UserRole, int(camera.number));
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(m_active.contains(camera.number) ? Qt::Checked : Qt::Unchecked);
        m_channels->addItem(item);
    }
    m_channels->setEnabled(true);
    if (QWidget* host = parentWidget())
        host->setProperty("applyButton", true);
}

void QVcaUdpConfigView::applyChanges()
{
    if (sendChannels())
        loadConfiguration();
}

void QVcaUdpConfigView::channelChanged(QListWidgetItem* item)
{
    if (!item)
        return;
    const int number = item->data(Qt::UserRole).toInt();
    const bool active = m_active.contains(number);
    if (item->checkState() == Qt::Checked) {
        // A failed send unchecks the item, which comes back here and drops the camera.
        if (!active && !activateChannel(number))
            item->setCheckState(Qt::Unchecked);
    } else if (active) {
        m_active.remove(number);
    }
}

void QVcaUdpConfigView::channelDoubleClicked(QListWidgetItem* item)
{
    if (item && item->checkState() == Qt::Checked && m_active.contains(item->data(Qt::UserRole).toInt()))
        configureChannel(item->data(Qt::UserRole).toInt());
}

bool QVcaUdpConfigView::activateChannel(int number)
{
    QVcaUdpChannelInfo info;
    info.engineId = m_active.size();
    info.videoChannel = number;
    info.classes = defaultClasses();
    m_active.insert(number, info);
    if (!sendChannels())
        return false;
    configureChannel(number);
    loadConfiguration();
    return true;
}

bool QVcaUdpConfigView::sendChannels()
{
    const QIfPtr<IfVcaUdpSetChannels> cmd = m_proxy ? createCmd<IfVcaUdpSetChannels>(m_app) : nullptr;
    if (!cmd)
        return false;
    // QMap keeps ascending camera numbers.
    cmd->req().channels = m_active.values();
    m_proxy->send(cmd.get());
    return executeCmd(cmd.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
}

void QVcaUdpConfigView::configureChannel(int number)
{
    auto held = m_active.find(number);
    if (held == m_active.end())
        return;
    const QString channel = QChannelInfo(m_device, QStringLiteral("video"), held->videoChannel, -1).name();
    // The camera configuration dialog is what the configurator opens; without one nothing opens,
    // nor once the plugin's exit has deleted the controller the dialog would edit.
    if (!m_configurator || !m_controller)
        return;
    const bool accepted = m_configurator(m_controller.data(), m_app, channel, *held, this);
    // The dialog's unsaved edits leave the controller's cache.
    if (!accepted && m_controller)
        m_controller->loadChannel(channel);
}
