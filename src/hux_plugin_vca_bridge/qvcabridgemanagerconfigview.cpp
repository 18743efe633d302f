#include "qvcabridgemanagerconfigview.h"
#include "qobjectviewpoll.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qvcabridgeconfigview.h"
#include "vca/qvcachannelmessages.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

QVcaBridgeManagerConfigView::QVcaBridgeManagerConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_host(parent)
{
    buildForm();
    if (m_host) {
        m_host->setProperty("applyButton", true);
        connect(m_host, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
    delete localSettings;
    delete globalSettings;

    const QConfigItemInfo proxyInfo(viewObjectName(name));
    IfApp* core = app ? app->core() : nullptr;
    if (!core || !core->objects() || proxyInfo.name().isEmpty() || !core->objects()->object(proxyInfo.name(), &m_proxy)
        || !m_proxy) {
        m_proxy = nullptr;
        logWarning(QStringLiteral("Q_VERIFY(m_app->core()->objects()->object(proxyInfo.name(), &m_proxy)) failed"));
    }
    m_deviceId = proxyInfo.device;
    if (!core || !core->devices() || m_deviceId.isEmpty() || !core->devices()->device(m_deviceId, &m_device)
        || !m_device) {
        m_device = nullptr;
        logWarning(QStringLiteral("Q_VERIFY(m_app->core()->devices()->device(m_deviceId, &m_device)) failed"));
    }
    connect(m_addButton, &QPushButton::clicked, this, &QVcaBridgeManagerConfigView::addBridge);
    connect(m_removeButton, &QPushButton::clicked, this, &QVcaBridgeManagerConfigView::removeBridge);
    load();
    m_initialized = true;
}

QVcaBridgeManagerConfigView::~QVcaBridgeManagerConfigView()
{
    if (m_proxy)
        m_proxy->release();
    if (m_device)
        m_device->release();
}

void QVcaBridgeManagerConfigView::buildForm()
{
    setObjectName(QStringLiteral("QVcaBridgeManagerConfigView"));
    resize(857, 670);
    setWindowTitle(QString());
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* banner = new QLabel(tr("VCA bridges"), this);
    banner->setObjectName(QStringLiteral("configLabel_1"));
    banner->setToolTip(QString());
    QFont font = banner->font();
    font.setPointSize(12);
    banner->setFont(font);
    banner->setAutoFillBackground(true);
    banner->setFrameShape(QFrame::NoFrame);
    banner->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    banner->setMargin(10);
    QPalette palette = banner->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Base, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(105, 105, 105));
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(105, 105, 105));
    banner->setPalette(palette);
    grid->addWidget(banner, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    grid->addWidget(m_tabs, 1, 0);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_addButton = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add bridge"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    row->addWidget(m_addButton);
    m_removeButton = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove bridge"), this);
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    row->addWidget(m_removeButton);
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(row, 2, 0);
}

void QVcaBridgeManagerConfigView::logWarning(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

void QVcaBridgeManagerConfigView::load()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfVcaBridgeGetConfig* cmd = nullptr;
    // Nothing is sent through a proxy that is missing.
    if (!m_proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfVcaBridgeGetConfig> held = QIfPtr<IfVcaBridgeGetConfig>::adopt(cmd);
    m_proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log()))
        return;
    if (cmd->res().bridges.isEmpty())
        addBridge();
    else
        for (const QVcaBridgeConfig& bridge : cmd->res().bridges)
            addTab(bridge);
    updateButtons();
}

void QVcaBridgeManagerConfigView::addTab(const QVcaBridgeConfig& bridge)
{
    auto* page = new QVcaBridgeConfigView(m_app, m_device, bridge, this);
    const int index = m_tabs->addTab(page, tr("Bridge %1").arg(m_tabs->count() + 1));
    m_tabs->setCurrentIndex(index);
}

void QVcaBridgeManagerConfigView::addBridge()
{
    addTab(QVcaBridgeConfig());
    updateButtons();
    setChanged();
}

void QVcaBridgeManagerConfigView::removeBridge()
{
    if (m_tabs->count() > 1) {
        delete m_tabs->currentWidget();
        for (int i = 0; i < m_tabs->count(); ++i)
            m_tabs->setTabText(i, tr("Bridge %1").arg(i + 1));
    }
    updateButtons();
    setChanged();
}

void QVcaBridgeManagerConfigView::updateButtons()
{
    const int channels = m_device ? m_device->mask(QStringLiteral("video"), 3).count(true) : 0;
    m_addButton->setEnabled(channels >= 4 * m_tabs->count());
    m_removeButton->setEnabled(m_tabs->count() > 1);
}

void QVcaBridgeManagerConfigView::setChanged()
{
    if (m_initialized && m_host)
        m_host->setProperty("changed", true);
}

void QVcaBridgeManagerConfigView::applyChanges()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfVcaBridgeSetConfig* cmd = nullptr;
    if (!m_proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfVcaBridgeSetConfig> held = QIfPtr<IfVcaBridgeSetConfig>::adopt(cmd);
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto* page = qobject_cast<QVcaBridgeConfigView*>(m_tabs->widget(i));
        if (!page)
            continue;
        const QVcaBridgeConfig bridge = page->bridge();
        if (!bridge.address.isEmpty())
            cmd->req().bridges << bridge;
    }
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log());
}
