#include "qrtspcameraconfigview.h"
#include "qobjectviewpoll.h"

#include "qrtsptemplatemodel.h"
#include "qrtsptemplates.h"
#include "qrtspurlcombobox.h"

#include "app/qhuxfiledialog.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhostdialog.h"
#include "hardware/qhardwaremessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qhuxutils.h"
#include "interfaces/settingsinterface.h"
#include "widgets/qformwidgets.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

namespace {

QString& templatePathOverride()
{
    static QString path;
    return path;
}

QLabel* makeBand(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(105, 105, 105));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

int QRtspCameraConfigView::transportIndex(int transport)
{
    switch (transport) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 3:
        return 2;
    default:
        return -1;
    }
}

int QRtspCameraConfigView::transportValue(int index)
{
    switch (index) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 3;
    default:
        return -1;
    }
}

void QRtspCameraConfigView::setTemplatePath(const QString& path) { templatePathOverride() = path; }

QString QRtspCameraConfigView::templatePath()
{
    if (!templatePathOverride().isEmpty())
        return templatePathOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/rtsp.xml");
}

QRtspCameraConfigView::QRtspCameraConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    delete localSettings;
    delete globalSettings;
    m_add = context.value(QStringLiteral("add"), false).toBool();
    m_object = viewObjectName(name);
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0) {
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
            m_applyHost = parent;
        }
    }
    if (m_app && m_app->views())
        m_videoView = m_app->views()->createView(
            m_videoFrame, QStringLiteral("VideoStream.") + m_object, nullptr, nullptr, QContextData());
    if (m_videoView)
        m_videoFrame->layout()->addWidget(m_videoView);
    for (StreamRows& s : m_streams)
        s.url->setEditText(QStringLiteral("/"));
    m_enabled->setChecked(true);
    connect(m_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QRtspCameraConfigView::modeChanged);
    for (StreamRows& s : m_streams)
        connect(s.url, &QRtspUrlComboBox::showingPopup, this, &QRtspCameraConfigView::prepareURLComboBox);
    connect(m_open, &QToolButton::clicked, this, &QRtspCameraConfigView::getDumpFileName);
    connect(m_advanced, &QCheckBox::toggled, this, &QRtspCameraConfigView::advancedOptionsChanged);
    modeChanged(0);
    advancedOptionsChanged();
    if (m_add) {
        m_cameraNameLabel->hide();
        m_cameraName->hide();
        m_generalHeader->hide();
    } else {
        load();
    }
}

void QRtspCameraConfigView::buildForm()
{
    auto* outer = new QHBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid, 1);
    int row = 0;
    const auto addRow = [&](QLabel* label, QWidget* field) {
        if (label)
            grid->addWidget(label, row, 0);
        grid->addWidget(field, row, label ? 1 : 0, 1, label ? 1 : 2);
        ++row;
    };
    m_generalHeader = makeBand(tr("General settings"), this);
    addRow(nullptr, m_generalHeader);
    m_cameraNameLabel = new QLabel(tr("Camera name :"), this);
    m_cameraName = new QLineEdit(this);
    m_cameraName->setObjectName(QStringLiteral("cameraNameEdit"));
    addRow(m_cameraNameLabel, m_cameraName);
    addRow(nullptr, makeBand(tr("RTSP server"), this));
    m_address = new QLineEdit(QStringLiteral("192.168.0.1"), this);
    m_address->setObjectName(QStringLiteral("addressEdit"));
    m_address->setMinimumWidth(300);
    addRow(new QLabel(tr("Network address :"), this), m_address);
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("loginEdit"));
    addRow(new QLabel(tr("Login :"), this), m_login);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    addRow(new QLabel(tr("Password :"), this), m_password);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeBox"));
    m_mode->addItems({ tr("Single stream "), tr("Dual stream"), tr("Triple stream") });
    addRow(new QLabel(tr("Mode :"), this), m_mode);
    m_enabled = new QCheckBox(tr("Enabled"), this);
    addRow(nullptr, m_enabled);
    const QString headers[3]
        = { tr("Stream 1, high quality"), tr("Stream 2, low quality"), tr("Stream 3, lowest quality") };
    QWidget* previous = m_mode;
    m_templates = new QRtspTemplateModel(this);
    setTabOrder(m_address, m_login);
    setTabOrder(m_login, m_password);
    setTabOrder(m_password, m_mode);
    for (int s = 0; s < 3; ++s) {
        StreamRows& rows = m_streams[s];
        rows.header = makeBand(headers[s], this);
        addRow(nullptr, rows.header);
        rows.url = new QRtspUrlComboBox(m_templates, this);
        rows.url->setObjectName(QStringLiteral("stream%1Url").arg(s + 1));
        rows.port = new QSpinBox(this);
        rows.port->setRange(MinPort, MaxPort);
        rows.port->setValue(554);
        rows.transport = new QComboBox(this);
        rows.transport->addItems({ tr("UDP"), tr("TCP"), tr("HTTP") });
        rows.labels[0] = new QLabel(tr("RTSP URL :"), this);
        rows.labels[1] = new QLabel(tr("RTSP port :"), this);
        rows.labels[2] = new QLabel(tr("Transport :"), this);
        addRow(rows.labels[0], rows.url);
        addRow(rows.labels[1], rows.port);
        addRow(rows.labels[2], rows.transport);
        setTabOrder(previous, rows.url);
        setTabOrder(rows.url, rows.port);
        setTabOrder(rows.port, rows.transport);
        previous = rows.transport;
    }
    m_advanced = new QCheckBox(tr("Show advanced RTSP options"), this);
    m_advanced->setObjectName(QStringLiteral("advancedBox"));
    addRow(nullptr, m_advanced);
    QLabel* advancedHeader = makeBand(tr("Advanced RTSP options"), this);
    addRow(nullptr, advancedHeader);
    auto* keepAliveLabel = new QLabel(tr("RTSP Keep-Alive :"), this);
    m_keepAlive = new QComboBox(this);
    m_keepAlive->addItems({ tr("Default"), tr("Never"), tr("Always") });
    addRow(keepAliveLabel, m_keepAlive);
    auto* keepAliveCmdLabel = new QLabel(tr("RTSP Keep-Alive :"), this);
    m_keepAliveCmd = new QComboBox(this);
    m_keepAliveCmd->addItems({ QStringLiteral("GET PARAMETER"), QStringLiteral("SET PARAMETER") });
    addRow(keepAliveCmdLabel, m_keepAliveCmd);
    m_checkVisibility = new QCheckBox(tr("Disconnect when not visible"), this);
    addRow(nullptr, m_checkVisibility);
    m_trace = new QCheckBox(tr("Debug trace"), this);
    addRow(nullptr, m_trace);
    auto* dumpLabel = new QLabel(tr("Video data dump file:"), this);
    auto* dumpRow = new QWidget(this);
    auto* dumpLayout = new QHBoxLayout(dumpRow);
    dumpLayout->setContentsMargins(0, 0, 0, 0);
    m_dumpFile = new QLineEdit(dumpRow);
    m_open = new QToolButton(dumpRow);
    m_open->setText(tr("Open..."));
    m_open->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    dumpLayout->addWidget(m_dumpFile);
    dumpLayout->addWidget(m_open);
    addRow(dumpLabel, dumpRow);
    grid->setRowStretch(row, 1);
    m_advancedWidgets = { advancedHeader, keepAliveLabel, m_keepAlive, keepAliveCmdLabel, m_keepAliveCmd,
        m_checkVisibility, m_trace, dumpLabel, dumpRow };

    m_videoFrame = new QFrame(this);
    m_videoFrame->setObjectName(QStringLiteral("videoFrame"));
    m_videoFrame->setFrameShape(QFrame::StyledPanel);
    auto* videoLayout = new QVBoxLayout(m_videoFrame);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    videoLayout->setAlignment(Qt::AlignTop);
    outer->addWidget(m_videoFrame, 1);
}

void QRtspCameraConfigView::load()
{
    if (auto cmd = qCreateMessage<IfHardwareGetChannelName>(m_app)) {
        if (executeObjectCmd(m_object, cmd.get(), this, m_app, QStringLiteral("DEFAULT_MESSAGE")))
            m_cameraName->setText(cmd->res().name);
    }
    if (auto cmd = qCreateMessage<IfRtspGetConfig>(m_app)) {
        if (executeObjectCmd(m_object, cmd.get(), this, m_app, QStringLiteral("DEFAULT_MESSAGE")))
            showConfig(cmd->res().config);
    }
}

void QRtspCameraConfigView::showConfig(const QRtspCameraConfig& config)
{
    m_address->setText(config.address);
    m_login->setText(config.login);
    m_password->setText(config.password);
    // A peer answers no password: the empty field stands for the stored one.
    if (config.password.isEmpty())
        m_password->setPlaceholderText(tr("(unchanged)"));
    const QRtspStreamConfig* streams[3] = { &config.stream1, &config.stream2, &config.stream3 };
    for (int s = 0; s < 3; ++s) {
        m_streams[s].url->setEditText(streams[s]->uri);
        // A stored port outside 1 to 65535 (0 beside a whole URL) shows as it is; a stream not stored
        // (no URL, port 0) shows the form's own port for when it is taken into use.
        showPort(
            m_streams[s].port, streams[s]->uri.isEmpty() && streams[s]->port == 0 ? 554 : streams[s]->port);
        m_streams[s].transport->setCurrentIndex(transportIndex(streams[s]->transport));
    }
    m_enabled->setChecked(config.enabled);
    m_checkVisibility->setChecked(config.checkVisibility);
    m_keepAlive->setCurrentIndex(
        config.keepAlive >= 0 && config.keepAlive < m_keepAlive->count() ? config.keepAlive : -1);
    m_keepAliveCmd->setCurrentIndex(
        config.keepAliveCmd >= 0 && config.keepAliveCmd < m_keepAliveCmd->count() ? config.keepAliveCmd : -1);
    m_trace->setChecked(config.debugTrace);
    m_dumpFile->setText(config.videoDumpFile);
    const int mode = !config.stream3.uri.isEmpty() ? 2 : (!config.stream2.uri.isEmpty() ? 1 : 0);
    m_mode->setCurrentIndex(mode);
    if (mode == 0)
        modeChanged(0);
}

QRtspCameraConfig QRtspCameraConfigView::formConfig() const
{
    QRtspCameraConfig config;
    config.address = m_address->text().trimmed();
    config.login = m_login->text();
    config.password = m_password->text();
    config.enabled = m_enabled->isChecked();
    config.checkVisibility = m_checkVisibility->isChecked();
    config.keepAlive = m_keepAlive->currentIndex();
    config.keepAliveCmd = m_keepAliveCmd->currentIndex();
    config.debugTrace = m_trace->isChecked();
    QRtspStreamConfig* streams[3] = { &config.stream1, &config.stream2, &config.stream3 };
    for (int s = 0; s <= qMin(2, m_mode->currentIndex()); ++s) {
        streams[s]->uri = m_streams[s].url->currentText();
        streams[s]->port = m_streams[s].port->value();
        streams[s]->transport = transportValue(m_streams[s].transport->currentIndex());
    }
    config.videoDumpFile = m_dumpFile->text();
    return config;
}

QString QRtspCameraConfigView::addressProblemText(QRtspAddressProblem problem)
{
    switch (problem) {
    case QRtspAddressProblem::None: return QString();
    case QRtspAddressProblem::Empty: return tr("The network address must not be empty !");
    case QRtspAddressProblem::UserInformation:
        return tr("The network address must not hold a login or password: enter them in their own fields !");
    case QRtspAddressProblem::Port:
        return tr("The network address must not hold a port: enter it in the stream's port field !");
    case QRtspAddressProblem::NotAHost: return tr("The network address is no host name or IP address !");
    }
    return QString();
}

void QRtspCameraConfigView::applyChanges()
{
    // A refusal keeps the host dialog open with what was typed, to be mended there.
    const auto refuse = [this](const QString& text) {
        QHuxUtils::showMessage(QMessageBox::Critical, this, tr("Rtsp configuration"), text);
        QViewHostDialog::refuseApply(m_applyHost);
    };
    const QRtspCameraConfig config = formConfig();
    const QString addressProblem = addressProblemText(rtspAddressProblem(config.address));
    if (!addressProblem.isEmpty()) {
        refuse(addressProblem);
        m_address->setFocus();
        return;
    }
    const QRtspStreamConfig* streams[3] = { &config.stream1, &config.stream2, &config.stream3 };
    for (int s = 0; s <= qMin(2, qMax(0, m_mode->currentIndex())); ++s) {
        if (streams[s]->uri.isEmpty()) {
            refuse(tr("URL must not be empty !"));
            return;
        }
    }
    for (int s = 0; s <= qMin(2, qMax(0, m_mode->currentIndex())); ++s) {
        if (!streams[s]->readsPort())
            continue;
        const QString why = takePort(m_streams[s].port, tr("stream %1 port").arg(s + 1));
        if (!why.isEmpty()) {
            refuse(why);
            return;
        }
    }
    if (m_add) {
        if (auto cmd = qCreateMessage<IfRtspAddCamera>(m_app)) {
            cmd->req().config = config;
            // A camera the engine did not add (the box says why) is not lost with its form.
            if (!executeObjectCmd(m_object, cmd.get(), this, m_app, QStringLiteral("DEFAULT_MESSAGE")))
                QViewHostDialog::refuseApply(m_applyHost);
        }
        return;
    }
    if (auto cmd = qCreateMessage<IfRtspSetConfig>(m_app)) {
        cmd->req().config = config;
        executeObjectCmd(m_object, cmd.get(), this, m_app, QStringLiteral("DEFAULT_MESSAGE"));
    }
    if (auto cmd = qCreateMessage<IfHardwareSetChannelName>(m_app)) {
        cmd->req().name = m_cameraName->text();
        executeObjectCmd(m_object, cmd.get(), this, m_app, QStringLiteral("DEFAULT_MESSAGE"));
    }
}

void QRtspCameraConfigView::modeChanged(int index)
{
    m_streams[0].header->show();
    for (int s = 1; s < 3; ++s) {
        const bool shown = index >= s;
        m_streams[s].header->setVisible(shown);
        for (QLabel* label : m_streams[s].labels)
            label->setVisible(shown);
        m_streams[s].url->setVisible(shown);
        m_streams[s].port->setVisible(shown);
        m_streams[s].transport->setVisible(shown);
    }
}

void QRtspCameraConfigView::prepareURLComboBox()
{
    if (m_templates->rowCount() > 0)
        return;
    QString kept[3];
    for (int s = 0; s < 3; ++s) {
        kept[s] = m_streams[s].url->currentText();
        m_streams[s].url->setEditText(tr("Loading URL list. Please wait ..."));
        m_streams[s].url->repaint();
    }
    QList<QRtspManufacturer> manufacturers = QRtspTemplates::readFile(templatePath());
    if (!manufacturers.isEmpty()) {
        // One set of rows for all three lists, each folded in its own view; the lists look alike,
        // so the first one's measure serves all.
        m_templates->setTemplates(std::move(manufacturers));
        const QPair<int, int> widths = m_streams[0].url->measureColumns();
        for (int s = 0; s < 3; ++s) {
            m_streams[s].url->setColumnWidths(widths);
            m_streams[s].url->setSelectedObject(kept[s]);
        }
    }
    for (int s = 0; s < 3; ++s)
        m_streams[s].url->setEditText(kept[s]);
}

void QRtspCameraConfigView::advancedOptionsChanged()
{
    const bool shown = m_advanced->isChecked();
    for (QWidget* w : m_advancedWidgets)
        w->setVisible(shown);
}

void QRtspCameraConfigView::getDumpFileName()
{
    const QString file = QHuxFileDialog::getSaveFileName(
        this, tr("Save as"), m_dumpFile->text(), QStringLiteral("All files (*.*)"));
    if (!file.isEmpty())
        m_dumpFile->setText(file);
}

void QRtspCameraConfigView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_videoView) {
        const int width = m_videoFrame->width();
        m_videoView->resize(width, width * 3 / 4);
    }
}
