#include "actions/qappactions.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/admininterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/dealerdatainterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

namespace {

QIcon iconOf(HuxInterface* app, const QString& name, int state = 0)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(name, state, 0) : QIcon();
}

QString windowTitle(HuxInterface* app, const QString& window)
{
    WindowManagerInterface* windows = app ? app->windows() : nullptr;
    return windows ? windows->text(window) : window;
}

} // namespace

QHuxExitAppAction::QHuxExitAppAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_text(tr("Exit application"))
{
    Q_UNUSED(name)
    Q_UNUSED(context)
    Q_ASSERTL(app);
    setText(m_text);
    setIcon(iconOf(m_app, QStringLiteral("close")));
    setEnabled(true);
    connect(this, &QAction::triggered, this, &QHuxExitAppAction::exitApp);
}

void QHuxExitAppAction::exitApp()
{
    if (auto* root = dynamic_cast<QObject*>(m_app))
        QMetaObject::invokeMethod(root, "closeApplication");
}

QConnectionAction::QConnectionAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
{
    Q_UNUSED(name)
    Q_UNUSED(context)
    Q_ASSERTL(app);
    setIcon(iconOf(m_app, QStringLiteral("disconnect")));
    setText(tr("Disconnect"));
    connect(this, &QAction::triggered, this, &QConnectionAction::connectToServer, Qt::QueuedConnection);
}

void QConnectionAction::connectToServer()
{
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    if (!connection || !connection->isConnected())
        return;
    QMessageBox box(QMessageBox::Question, tr("Hux"), tr("Are you sure you want do disconnect?"),
        QMessageBox::Ok | QMessageBox::Cancel, nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    QHuxUtils::placeOnScreenOf(&box, nullptr);
    if (QModalLoops::execDialog(&box) == QMessageBox::Ok)
        connection->closeAllDialogsAndDisconnect();
}

QAdminLoginAction::QAdminLoginAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_context(context)
{
    Q_UNUSED(name)
    Q_ASSERTL(m_app);
    if (auto* admin = m_app ? dynamic_cast<QObject*>(m_app->admin()) : nullptr)
        connect(admin, SIGNAL(loginChanged(bool)), this, SLOT(adminLoginChanged()));
    connect(this, &QAction::triggered, this, &QAdminLoginAction::loginAdmin);
    adminLoginChanged();
}

void QAdminLoginAction::adminLoginChanged()
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (admin && admin->isLoggedIn()) {
        setIcon(iconOf(m_app, QStringLiteral("on_administrator")));
        setText(tr("Leave administrator mode"));
    } else {
        setIcon(iconOf(m_app, QStringLiteral("off_administrator")));
        setText(tr("Enter administrator mode"));
    }
}

void QAdminLoginAction::loginAdmin()
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (!admin)
        return;
    WindowManagerInterface* windows = m_app->windows();
    const QString window = m_context.value(QStringLiteral("window")).toString();
    QWidget* parent = windows ? dynamic_cast<QWidget*>(windows->window(window)) : nullptr;
    if (admin->isLoginAllowed()) {
        if (admin->isLoggedIn())
            admin->logOut();
        else
            admin->checkAccess(parent);
        return;
    }
    DealerDataInterface* dealers = m_app->dealers();
    QHuxUtils::showMessage(QMessageBox::Information, parent, dealers ? dealers->longName() : QString(),
        tr("You don't have permission to modify application settings. Contact Administrator."),
        QMessageBox::Ok);
}

QWindowCurrAction::QWindowCurrAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_icon(QStringLiteral("monitor"))
    , m_window(name.section(QLatin1Char('.'), 1))
{
    Q_UNUSED(context)
    Q_ASSERTL(app);
    m_title = windowTitle(m_app, m_window);
    setText(m_title);
    setIcon(iconOf(m_app, m_icon));
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    const bool exists = windows && windows->window(m_window);
    setEnabled(exists);
    if (exists)
        connect(this, &QAction::triggered, this, &QWindowCurrAction::setCurrent);
}

void QWindowCurrAction::setCurrent()
{
    if (WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr)
        windows->setCurrent(m_window);
}

QWindowShowAction::QWindowShowAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_icon(QStringLiteral("monitor"))
    , m_window(name)
{
    Q_UNUSED(context)
    Q_ASSERTL(app);
    m_title = windowTitle(m_app, m_window);
    setText(m_title);
    setIcon(iconOf(m_app, m_icon));
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    m_object = windows ? windows->window(m_window) : nullptr;
    setEnabled(m_object != nullptr);
    if (m_object)
        connect(this, &QAction::triggered, this, &QWindowShowAction::showWindow);
}

void QWindowShowAction::showWindow()
{
    // The window object may have gone since: it is looked up again before use.
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    MainApplicationWindowInterface* window = windows ? windows->window(m_window) : nullptr;
    if (!window)
        return;
    if (window->isMinimized()) {
        window->showNormal();
        window->bringToFront();
        return;
    }
    if (window->isFullScreen())
        window->showNormal();
    window->showMinimized();
}

QInputDeviceContextChangeAction::QInputDeviceContextChangeAction(
    HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_contextToSwitch(name.section(QLatin1Char('.'), 1, 1))
{
    Q_UNUSED(context)
    Q_ASSERTL(!m_contextToSwitch.isEmpty());
    InputDeviceContextInterface* input = m_app ? m_app->input() : nullptr;
    m_context = input ? int(input->contextFromName(m_contextToSwitch)) : 0;
    connect(this, &QAction::triggered, this, &QInputDeviceContextChangeAction::changeContext);
    if (auto* inputObject = dynamic_cast<QObject*>(input))
        connect(inputObject, SIGNAL(contextChanged(InputContext)), this, SLOT(changeIcon(InputContext)));
    if (input) {
        setText(input->contextTitle(InputContext(m_context)));
        changeIcon(input->context());
    }
}

void QInputDeviceContextChangeAction::changeContext()
{
    if (InputDeviceContextInterface* input = m_app ? m_app->input() : nullptr)
        input->setContext(m_contextToSwitch);
}

void QInputDeviceContextChangeAction::changeIcon(InputContext context)
{
    m_icon = iconOf(m_app, m_contextToSwitch, int(context) == m_context ? 1 : 2);
    setIcon(m_icon);
}
