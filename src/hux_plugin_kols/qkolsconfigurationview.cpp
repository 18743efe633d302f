#include "qkolsconfigurationview.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/settingsinterface.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "qgenericviewfactory.h"
#include "qobjectviewpoll.h"
#include "qserverinfoview.h"
#include "qsetserverdialog.h"

#include <QtCore/QHash>
#include <QtGui/QIcon>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

QLabel* headerLabel(QWidget* parent, const char* object, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(object));
    label->setAutoFillBackground(true);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(10);
    return label;
}

IfIoManager* ioOf(HuxInterface* app)
{
    IfApp* core = app ? app->core() : nullptr;
    return core ? core->ioManager() : nullptr;
}

AppLogInterface* logOf(HuxInterface* app) { return app ? app->log() : nullptr; }

} // namespace

QKolsConfigurationView::QKolsConfigurationView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    delete localSettings;
    delete globalSettings;
    // Coalesced: an answer may change the column many times, the rows ask their labels once.
    m_rowSizes.measure = [this](int width, const QString& state) { return measureRow(width, state); };
    m_rowSizes.onColumnChange = [this] {
        if (m_columnChanged)
            return;
        m_columnChanged = true;
        QMetaObject::invokeMethod(this, [this] { relayoutStates(); }, Qt::QueuedConnection);
    };
    buildForm();
    const QString object = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects() && !object.isEmpty()) {
        if (!Q_VERIFY(m_app->core()->objects()->object(object, &m_proxy)))
            m_proxy = nullptr;
    }
    initView();
}

QKolsConfigurationView::~QKolsConfigurationView()
{
    m_timer.reset();
    // The rows outlive the member they share.
    m_rowSizes.onColumnChange = nullptr;
    m_rowSizes.measure = nullptr;
    for (QServerInfoView* row : qAsConst(m_views))
        row->setSizes(nullptr);
    if (m_stateCmd) {
        m_stateCmd->cancel();
        m_stateCmd->release();
        m_stateCmd = nullptr;
    }
    if (m_proxy)
        m_proxy->release();
}

ViewFactoryInterface* QKolsConfigurationView::factory(HuxInterface* app, int flags)
{
    return new QGenericViewFactory<QKolsConfigurationView>(app, flags);
}

QString QKolsConfigurationView::serverId(int number)
{
    return QStringLiteral("kols.%1").arg(number, 3, 10, QLatin1Char('0'));
}

void QKolsConfigurationView::buildForm()
{
    setObjectName(QStringLiteral("QKolsConfigurationView"));
    resize(914, 550);
    setMinimumWidth(620);
    auto* top = new QVBoxLayout(this);
    top->setSpacing(6);
    top->setContentsMargins(11, 11, 11, 11);
    auto* buttonRow = new QHBoxLayout;
    m_addButton = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add server"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    buttonRow->addWidget(m_addButton);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    top->addLayout(buttonRow);
    if (serverListOwnsServers()) {
        m_addButton->setEnabled(false);
        m_serverListNote = new QLabel(tr("This workstation's recording servers are kept in the server list: "
                                         "\"Network settings\", \"DVR list\", \"Add DVR\". A server added "
                                         "here would be gone after a restart."),
            this);
        m_serverListNote->setObjectName(QStringLiteral("serverListNote"));
        m_serverListNote->setWordWrap(true);
        top->addWidget(m_serverListNote);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto* contentsLayout = new QVBoxLayout(contents);
    contentsLayout->setSpacing(6);
    contentsLayout->setContentsMargins(11, 11, 11, 11);
    m_serverInfoLayout = new QVBoxLayout;
    m_serverInfoLayout->setObjectName(QStringLiteral("serverInfoLayout"));
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    QLabel* number = headerLabel(contents, "label", QString());
    number->setFixedWidth(30);
    QLabel* address = headerLabel(contents, "label_2", tr("Server address"));
    address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QLabel* port = headerLabel(contents, "label_3", tr("Port"));
    port->setMaximumWidth(70);
    QLabel* login = headerLabel(contents, "label_4", tr("Login"));
    login->setMaximumWidth(200);
    QLabel* password = headerLabel(contents, "label_5", tr("Password"));
    password->setMaximumWidth(200);
    QLabel* state = headerLabel(contents, "label_6", tr("State"));
    state->setMinimumWidth(60);
    for (QLabel* l : { number, address, port, login, password, state })
        header->addWidget(l);
    QToolButton* placeholders[2];
    for (int i = 0; i < 2; ++i) {
        placeholders[i] = new QToolButton(contents);
        placeholders[i]->setObjectName(
            i == 0 ? QStringLiteral("toolButton_2") : QStringLiteral("toolButton"));
        placeholders[i]->setEnabled(false);
        placeholders[i]->setAutoRaise(true);
        placeholders[i]->setIcon(QIcon(QStringLiteral(":/icons/empty.png")));
        header->addWidget(placeholders[i]);
    }
    m_serverInfoLayout->addLayout(header);
    contentsLayout->addLayout(m_serverInfoLayout);
    contentsLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scroll->setWidget(contents);
    top->addWidget(scroll);
    m_contents = contents;
    m_viewport = scroll->viewport();
    m_contents->installEventFilter(this);
    m_viewport->installEventFilter(this);
    setTabOrder(m_addButton, scroll);
    setTabOrder(scroll, placeholders[0]);
    setTabOrder(placeholders[0], placeholders[1]);
    connect(m_addButton, &QPushButton::clicked, this, &QKolsConfigurationView::addServer);
}

bool QKolsConfigurationView::canChange() const { return m_proxy && m_proxy->isConnected(); }

bool QKolsConfigurationView::serverListOwnsServers() const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfPluginManager* plugins = core ? core->plugins() : nullptr;
    return plugins && plugins->names().contains(QStringLiteral("DvrController"));
}

QServerInfoView* QKolsConfigurationView::addRow(
    const QString& id, const QString& address, int port, const QString& login, const QString& password)
{
    auto* row = new QServerInfoView(m_serverInfoLayout->parentWidget());
    row->setNumber(m_views.size() + 1);
    row->setId(id);
    row->setAddress(address);
    row->setPort(port);
    row->setLogin(login);
    row->setPassword(password);
    connect(row, &QServerInfoView::removeRequested, this, &QKolsConfigurationView::removeServer);
    connect(row, &QServerInfoView::editRequested, this, &QKolsConfigurationView::editServer);
    row->setSizes(&m_rowSizes);
    m_serverInfoLayout->addWidget(row);
    if (!m_rowOfId.contains(id))
        m_rowOfId.insert(id, m_views.size());
    m_views << row;
    m_ids << id;
    return row;
}

void QKolsConfigurationView::initView()
{
    IfIoManager* io = ioOf(m_app);
    if (!m_proxy || !io)
        return;
    IfKolsGetServerList* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, logOf(m_app))) {
        Q_VERIFY(m_views.isEmpty());
        const QKolsGetServerListResponse& res = cmd->res();
        // The two lists come from the recorder's side of a socket: only what both hold is a row.
        const int count = qMin(res.serverIds.size(), res.serverList.servers.size());
        for (int i = 0; i < count; ++i) {
            const QKolsServerAddress& s = res.serverList.servers.at(i);
            addRow(res.serverIds.at(i), s.address, s.port, s.login, s.password);
        }
    }
    cmd->release();
    if (!m_views.isEmpty())
        startPolling();
}

void QKolsConfigurationView::addServer()
{
    if (!canChange() || serverListOwnsServers())
        return;
    QSetServerDialog dialog(this);
    dialog.setWindowTitle(tr("Add server"));
    // The dialog refuses an empty address and a taken id itself, and stays open with what was typed.
    dialog.setTakenIds(m_ids);
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    const QString id = dialog.id();
    IfKolsSetServer* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().id = id;
    cmd->req().server.address = dialog.address();
    cmd->req().server.port = dialog.port();
    cmd->req().server.login = dialog.login();
    cmd->req().server.password = dialog.password();
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, logOf(m_app))) {
        stopPolling();
        addRow(cmd->res().serverId, dialog.address(), dialog.port(), dialog.login(), dialog.password());
        startPolling();
    }
    cmd->release();
}

void QKolsConfigurationView::editServer(const QString& id)
{
    if (!canChange())
        return;
    QSetServerDialog dialog(this);
    dialog.setWindowTitle(tr("Edit server"));
    QServerInfoView* row = nullptr;
    for (QServerInfoView* v : qAsConst(m_views))
        if (v->id() == id) {
            row = v;
            break;
        }
    if (row)
        dialog.setEditMode(row->id(), row->address(), row->port(), row->login());
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    IfKolsSetServer* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().id = id;
    cmd->req().server.address = dialog.address();
    cmd->req().server.port = dialog.port();
    cmd->req().server.login = dialog.login();
    cmd->req().server.password = dialog.password();
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, logOf(m_app)) && row) {
        row->setAddress(dialog.address());
        row->setPort(dialog.port());
        row->setLogin(dialog.login());
        // The row never shows what the manager keeps; a password typed now stays masked there.
        if (!dialog.password().isEmpty())
            row->setPassword(dialog.password());
    }
    cmd->release();
}

void QKolsConfigurationView::removeServer(const QString& id)
{
    if (!canChange())
        return;
    if (QViewHooks::message(QMessageBox::Question, this, tr("Remove server"),
            tr("Are you sure you want to remove this server?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    IfKolsDelServer* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().serverId = id;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, logOf(m_app))) {
        stopPolling();
        removeServerView(id);
        if (!m_views.isEmpty())
            startPolling();
    }
    cmd->release();
}

void QKolsConfigurationView::removeServerView(const QString& id)
{
    int index = -1;
    for (int i = 0; i < m_views.size(); ++i)
        if (m_views.at(i)->id() == id) {
            index = i;
            break;
        }
    if (!Q_VERIFY(index != -1))
        return;
    for (int j = index + 1; j < m_views.size(); ++j)
        m_views.at(j)->setNumber(j);
    QServerInfoView* row = m_views.takeAt(index);
    m_serverInfoLayout->removeWidget(row);
    row->setSizes(nullptr);
    row->hide();
    row->deleteLater();
    m_ids.removeOne(id);
    m_rowOfId.clear();
    for (int i = 0; i < m_ids.size(); ++i)
        if (!m_rowOfId.contains(m_ids.at(i)))
            m_rowOfId.insert(m_ids.at(i), i);
}

bool QKolsConfigurationView::eventFilter(QObject* watched, QEvent* event)
{
    // Scrolling moves the contents; a resize changes what is in view, and a new width what each row
    // measures, so every row shows its state then.
    if (watched == m_contents && event->type() == QEvent::Move)
        showPendingStates(false);
    else if (watched == m_contents && event->type() == QEvent::Resize) {
        const bool widthChanged = m_contents->width() != m_contentsWidth;
        m_contentsWidth = m_contents->width();
        showPendingStates(widthChanged);
    } else if (watched == m_viewport && event->type() == QEvent::Resize)
        showPendingStates(false);
    return QWidget::eventFilter(watched, event);
}

void QKolsConfigurationView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showPendingStates(false);
}

void QKolsConfigurationView::showPendingStates(bool all)
{
    for (QServerInfoView* row : qAsConst(m_views))
        if (row->hasPendingState() && (all || row->inView()))
            row->showPendingState();
    relayoutStates();
}

QServerRowSizes::Sizes QKolsConfigurationView::measureRow(int width, const QString& state)
{
    // A row of the list's own, never shown or laid out in it: what a row measures with that text.
    if (!m_probe) {
        m_probe = new QServerInfoView(m_contents);
        m_probe->setObjectName(QStringLiteral("probe"));
        m_probe->hide();
        m_probe->stateLabel()->setColumn(&m_rowSizes);
    }
    m_probe->setState(state);
    return m_probe->formSizes(width);
}

void QKolsConfigurationView::relayoutStates()
{
    if (!m_columnChanged)
        return;
    m_columnChanged = false;
    m_rowSizes.remeasure();
    for (QServerInfoView* row : qAsConst(m_views))
        row->stateLabel()->updateGeometry();
}

void QKolsConfigurationView::startPolling()
{
    m_period = viewPollInterval(m_app, pollPeriod(m_views.size()));
    m_timer = QViewHooks::startTimer(this, m_period, true, [this] { pollStates(); });
}

void QKolsConfigurationView::stopPolling() { m_timer.reset(); }

bool QKolsConfigurationView::pendingStatesAnswered() const { return m_stateCmd && m_stateCmd->isFinished(); }

void QKolsConfigurationView::pollStates()
{
    if (m_stateCmd && m_stateCmd->isFinished()) {
        if (m_stateCmd->isSuccess()) {
            // Matched by id, so that a row added with a lower id than the others keeps its own
            // state; ids without a state of their own, and texts without an id, change nothing.
            const QKolsGetServerStates2Response& res = m_stateCmd->res();
            const int count = qMin(res.ids.size(), res.serverStates.size());
            // Mostly the answer lists the rows' own ids in their order (ids unique, no more
            // entries than rows): each text goes to its row by position.
            bool inOrder = count <= m_views.size() && m_rowOfId.size() == m_views.size();
            for (int i = 0; inOrder && i < count; ++i)
                inOrder = res.ids.at(i) == m_ids.at(i);
            if (inOrder) {
                for (int i = 0; i < count; ++i)
                    m_views.at(i)->offerState(res.serverStates.at(i));
            } else {
                QHash<QString, QString> states;
                for (int i = 0; i < count; ++i)
                    states.insert(res.ids.at(i), res.serverStates.at(i));
                for (QServerInfoView* row : qAsConst(m_views)) {
                    const auto it = states.constFind(row->id());
                    if (it != states.constEnd())
                        row->offerState(it.value());
                }
            }
            m_rowSizes.endAnswer();
            relayoutStates();
        }
        m_stateCmd->release();
        m_stateCmd = nullptr;
    }
    if (m_stateCmd || !m_proxy || m_views.isEmpty())
        return;
    IfIoManager* io = ioOf(m_app);
    if (!io || !Q_VERIFY(m_app->core()->ioManager()->create(&m_stateCmd)) || !m_stateCmd) {
        m_stateCmd = nullptr;
        return;
    }
    // Not waited for: the next tick tests it.
    m_stateCmd->setRepeated();
    m_proxy->send(m_stateCmd);
}
