#include "qdoorcontrolview.h"
#include "qobjectviewpoll.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "dialogs/qcmddialog.h"
#include "door/qdoormessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qbrowserhost.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QBrush>
#include <QtGui/QIcon>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

QDoorControlView::Hooks& hooks()
{
    static QDoorControlView::Hooks h = QDoorControlView::defaultHooks();
    return h;
}

QToolButton* browserButton(QWidget* parent, const char* name, const QString& text, const char* icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setIcon(QIcon(QLatin1String(icon)));
    return button;
}

} // namespace

QDoorControlView::Hooks QDoorControlView::defaultHooks()
{
    Hooks h;
    h.later = [](QObject* owner, int msec, std::function<void()> fn) { QTimer::singleShot(msec, owner, fn); };
    h.runMenu = [](QMenu* menu, const QPoint& global) { return QModalLoops::execMenu(menu, global); };
    h.askAddress = [](QWidget* parent, const QString& old, QString* text) {
        bool ok = false;
        *text = QModalPrompts::getText(parent, QDoorControlView::tr("Change IP address"), QDoorControlView::tr("Address"),
            QLineEdit::Normal, old, &ok);
        return ok;
    };
    h.callBrowser = [](QBrowserHost* browser, const char* function, const QVariant& argument) {
        browser->dynamicCall(function, argument);
    };
    return h;
}

void QDoorControlView::setHooks(const Hooks& h)
{
    const Hooks d = defaultHooks();
    hooks().later = h.later ? h.later : d.later;
    hooks().runMenu = h.runMenu ? h.runMenu : d.runMenu;
    hooks().askAddress = h.askAddress ? h.askAddress : d.askAddress;
    hooks().callBrowser = h.callBrowser ? h.callBrowser : d.callBrowser;
}

QDoorControlView::QDoorControlView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    delete localSettings;
    delete globalSettings;
    buildForm();
    // "<view>.<object>..<device>": the device after the last "..", the object after the first ".".
    const QString object = viewObjectName(name);
    const int pair = name.lastIndexOf(QLatin1String(".."));
    m_deviceId = pair < 0 ? QString() : name.mid(pair + 2);
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->devices() && !m_deviceId.isEmpty()) {
        if (!core->devices()->device(m_deviceId, &m_device))
            m_device = nullptr;
    }
    if (core && core->objects() && !object.isEmpty()) {
        if (!core->objects()->object(object, &m_proxy))
            m_proxy = nullptr;
    }
    if (m_proxy)
        startUp();
}

QDoorControlView::~QDoorControlView()
{
    if (m_proxy)
        m_proxy->release();
    if (m_device)
        m_device->release();
}

void QDoorControlView::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDoorControlView"));
    resize(1068, 675);
    setWindowTitle(tr("ONVIF Access control"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    auto* box = new QGroupBox(tr("ONVIF Profile C service configuration"), this);
    box->setObjectName(QStringLiteral("addressBar"));
    auto* form = new QFormLayout(box);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto label = [box](const char* name, const QString& text) {
        auto* l = new QLabel(text, box);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_host = new QLineEdit(box);
    m_host->setObjectName(QStringLiteral("hostLineEdit"));
    form->addRow(label("label", tr("Host:")), m_host);
    m_port = new QSpinBox(box);
    m_port->setObjectName(QStringLiteral("portSpinBox"));
    m_port->setRange(1, 65535);
    m_port->setValue(80);
    form->addRow(label("label_2", tr("Port:")), m_port);
    m_username = new QLineEdit(box);
    m_username->setObjectName(QStringLiteral("usernameLineEdit"));
    form->addRow(label("label_3", tr("Username:")), m_username);
    m_password = new QLineEdit(box);
    m_password->setObjectName(QStringLiteral("passwordLineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(label("label_4", tr("Password:")), m_password);
    m_apply = new QPushButton(tr("Apply changes"), box);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    form->addRow(m_apply);
    grid->addWidget(box, 0, 0);

    m_controllersTree = new QTreeWidget(this);
    m_controllersTree->setObjectName(QStringLiteral("controllersTreeWidget"));
    m_controllersTree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_controllersTree->setFrameShape(QFrame::NoFrame);
    m_controllersTree->setIndentation(0);
    m_controllersTree->setHeaderLabels({ tr("Controller name"), tr("IP address"), tr("Doors") });
    grid->addWidget(m_controllersTree, 0, 1, 2, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);

    m_browserToolBar = new QWidget(this);
    m_browserToolBar->setObjectName(QStringLiteral("browserToolBar"));
    auto* bar = new QHBoxLayout(m_browserToolBar);
    bar->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_back = browserButton(m_browserToolBar, "backButton", tr("Back"), ":/icons/back.png");
    m_forward = browserButton(m_browserToolBar, "forwardButton", tr("Forward"), ":/icons/forward.png");
    m_reload = browserButton(m_browserToolBar, "reloadlButton", tr("Reload"), ":/icons/browser_refresh.png");
    m_stop = browserButton(m_browserToolBar, "stopButton", tr("Stop"), ":/icons/browser_stop.png");
    for (QToolButton* button : { m_back, m_forward, m_reload, m_stop })
        bar->addWidget(button);
    bar->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addWidget(m_browserToolBar, 2, 0, 1, 2);

    auto* browserLayout = new QVBoxLayout;
    browserLayout->setObjectName(QStringLiteral("verticalLayout"));
    grid->addLayout(browserLayout, 3, 0, 1, 2);
    m_browserLayout = browserLayout;

    auto* desc = new QLabel(this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    desc->setScaledContents(false);
    const QString bold = QStringLiteral("<span style=\" font-weight:600;\">%1</span>");
    desc->setText(QStringLiteral("<html><body><p>") + bold.arg(tr("Access control "))
        + tr("module allows to control access control system from this application and integrate access control "
             "events with video and audio recordings. Use ")
        + bold.arg(tr("Person list")) + tr(" module to edit person data.") + QStringLiteral("</p><p>")
        + tr("Currently only ") + bold.arg(tr("ONVIF Profile C")) + tr(" compatible systems, like ")
        + bold.arg(tr("AXIS Network Door Controlers")) + tr(" are supported.") + QStringLiteral("</p></body></html>"));
    grid->addWidget(desc, 4, 0, 1, 2);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);

    connect(m_controllersTree, &QTreeWidget::itemDoubleClicked, this, &QDoorControlView::onControllerDoubleClicked);
    connect(m_controllersTree, &QTreeWidget::customContextMenuRequested, this, &QDoorControlView::controllerContextMenu);
    connect(m_apply, &QPushButton::clicked, this, &QDoorControlView::applyChanges);
    connect(m_back, &QToolButton::clicked, this, &QDoorControlView::back);
    connect(m_forward, &QToolButton::clicked, this, &QDoorControlView::forward);
    connect(m_reload, &QToolButton::clicked, this, &QDoorControlView::reload);
    connect(m_stop, &QToolButton::clicked, this, &QDoorControlView::stop);
}

void QDoorControlView::startUp()
{
    // A sub-device's parent follows its second "."; "kols" is a recording server's name for itself.
    // A workstation mirrors the recorder under another identifier ("subdevice.<n>.kols.001"), whose
    // alias is the recorder's own identifier for the sub-device.
    const auto recorderParent = [](const QString& id) {
        return id.startsWith(QLatin1String("subdevice.")) && id.section(QLatin1Char('.'), 2) == QLatin1String("kols");
    };
    if (m_device && (recorderParent(m_deviceId) || recorderParent(m_device->alias()))) {
        m_browserToolBar->hide();
    } else {
        m_browser = new QBrowserHost(this);
        m_browser->setControl(QLatin1String(QBrowserHost::WebBrowserClassId));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        policy.setHorizontalStretch(0);
        policy.setVerticalStretch(0);
        policy.setHeightForWidth(m_browser->sizePolicy().hasHeightForWidth());
        m_browser->setSizePolicy(policy);
        connect(m_browser, &QBrowserHost::CommandStateChange, this, &QDoorControlView::onWebBrowserCommandStateChange);
        m_browserLayout->addWidget(m_browser);
    }
    getAccessControllersList();
    if (auto* cmd = create<IfDoorControlGetConfig>()) {
        if (run(cmd)) {
            const QDoorControlGetConfigRes& res = cmd->res();
            m_host->setText(res.host);
            m_port->setValue(res.port);
            m_username->setText(res.username);
            // Shown only as dots; it stays in the field and is never logged.
            m_password->setText(res.password);
            navigate(res.host);
        }
        cmd->release();
    }
}

template <class I> I* QDoorControlView::create()
{
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    I* cmd = nullptr;
    if (!m_proxy || !io || !io->create(&cmd))
        return nullptr;
    return cmd;
}

bool QDoorControlView::run(IfCmd* cmd, const QString& message)
{
    m_proxy->send(cmd);
    return executeCmd(cmd, this, m_app ? m_app->log() : nullptr, message);
}

void QDoorControlView::getAccessControllersList()
{
    auto* cmd = create<IfDoorGetAccessControllers>();
    if (!cmd)
        return;
    if (run(cmd)) {
        m_controllersTree->clear();
        IfDeviceManager* devices = m_app->core()->devices();
        for (const QDoorControllerInfo& controller : cmd->res().controllers) {
            auto* item = new QTreeWidgetItem(m_controllersTree);
            // Texts of the peer: plain item texts, never markup.
            item->setText(0, controller.token);
            item->setText(1, controller.address);
            if (m_device && devices) {
                QStringList names;
                for (const qint32 door : controller.doors)
                    names << devices->channelName(m_deviceId, QStringLiteral("door"), door);
                item->setText(2, names.join(QStringLiteral("; ")));
                if (!controller.isAddressValid)
                    item->setForeground(1, QBrush(Qt::red, Qt::SolidPattern));
            }
        }
        for (int column = 0; column < 3; ++column) {
            m_controllersTree->resizeColumnToContents(column);
            m_controllersTree->setColumnWidth(column, m_controllersTree->columnWidth(column) + 10);
        }
    }
    cmd->release();
}

void QDoorControlView::applyChanges()
{
    auto* cmd = create<IfDoorControlSetConfig>();
    if (!cmd)
        return;
    QDoorControlSetConfigReq& req = cmd->req();
    req.host = m_host->text();
    req.port = m_port->value();
    req.username = m_username->text();
    req.password = m_password->text();
    if (run(cmd)) {
        navigate(m_host->text());
        // The service needs a moment before it lists the controllers of the new connection.
        hooks().later(this, RefreshDelayMsec, [this] { getAccessControllersList(); });
    }
    cmd->release();
}

void QDoorControlView::navigate(const QString& host)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    callBrowser("Navigate(const QString&)", url.toString());
}

void QDoorControlView::callBrowser(const char* function, const QVariant& argument)
{
    if (m_browser)
        hooks().callBrowser(m_browser, function, argument);
}

void QDoorControlView::onControllerDoubleClicked(QTreeWidgetItem* item, int)
{
    if (item)
        navigate(item->text(1));
}

void QDoorControlView::controllerContextMenu(const QPoint& pos)
{
    QTreeWidgetItem* item = m_controllersTree->itemAt(pos);
    if (!item)
        return;
    QMenu menu(this);
    QAction* change = menu.addAction(tr("Change IP address..."));
    if (hooks().runMenu(&menu, m_controllersTree->viewport()->mapToGlobal(pos)) != change)
        return;
    const QString old = item->text(1);
    QString text;
    if (!hooks().askAddress(this, old, &text))
        return;
    if (text.isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Critical, this, tr("Error!"), tr("Cannot add emppty address!"));
        return;
    }
    if (text == old)
        return;
    if (!m_proxy)
        return;
    auto* cmd = create<IfDoorSetAccessControllerAddress>();
    if (!cmd) {
        QHuxUtils::showMessage(QMessageBox::Critical, this, tr("Error!"), tr("Unable to add address!"));
        return;
    }
    cmd->req().token = item->text(0);
    cmd->req().ipAddress = text;
    const bool done = run(cmd, tr("Unable to add address!"));
    cmd->release();
    if (done)
        getAccessControllersList();
}

void QDoorControlView::onWebBrowserCommandStateChange(int command, bool enabled)
{
    if (command == 1)
        m_forward->setEnabled(enabled);
    else if (command == 2)
        m_back->setEnabled(enabled);
}

void QDoorControlView::back() { callBrowser("GoBack()"); }

void QDoorControlView::forward() { callBrowser("GoForward()"); }

void QDoorControlView::reload() { callBrowser("Refresh()"); }

void QDoorControlView::stop() { callBrowser("Stop()"); }
