#include "layouts/quickaccess/qquickaccessmanager.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "qassert.h"
#include "layouts/quickaccess/qquickaccessdialog.h"
#include "interfaces/settingsinterface.h"

namespace {

const char* const groupName = "quickAccessDialog";

} // namespace

QQuickAccessManager::QQuickAccessManager(QObject* parent, HuxInterface* app)
    : QObject(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("QuickAccessManager"));
}

QQuickAccessManager::~QQuickAccessManager()
{
    // The dialog may still point at an item: it goes first.
    delete m_dialog;
    qDeleteAll(m_items);
}

void QQuickAccessManager::onDialogDelete() { m_dialog = nullptr; }

void QQuickAccessManager::init()
{
    if (!m_dialog) {
        m_dialog = new QQuickAccessDialog(this, m_app);
        connect(m_dialog, &QObject::destroyed, this, &QQuickAccessManager::onDialogDelete);
    }
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    LocalSettingsInterface* group = settings ? settings->localSettings(QString::fromLatin1(groupName)) : nullptr;
    if (!group)
        return;
    // A missing or unreadable value reads as 0 and keeps the default.
    const int stored = group->value(QStringLiteral("delay")).toInt();
    delete group;
    if (stored != 0) {
        m_delay = stored;
        emit delayChanged(m_delay);
    }
}

bool QQuickAccessManager::addItem(const QString& id, QuickAccessItemInterface* item)
{
    if (!item || m_items.contains(id))
        return false;
    m_items.insert(id, item);
    return true;
}

QuickAccessItemInterface* QQuickAccessManager::item(const QString& id) { return m_items.value(id); }

QStringList QQuickAccessManager::items() { return m_items.keys(); }

void QQuickAccessManager::setDelay(int milliseconds)
{
    m_delay = milliseconds;
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    if (LocalSettingsInterface* group = settings ? settings->localSettings(QString::fromLatin1(groupName)) : nullptr) {
        group->setValue(QStringLiteral("delay"), m_delay);
        delete group;
    }
    emit delayChanged(m_delay);
}

void QQuickAccessManager::startEditFor(const QString& id)
{
    if (m_items.contains(id))
        emit startEdit(id);
}

QQuickAccessAction::QQuickAccessAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_itemId(itemIdOf(name))
    , m_app(app)
{
    setObjectName(name);
    PluginManagerInterface* plugins = m_app ? m_app->plugins() : nullptr;
    m_manager = qobject_cast<QQuickAccessManager*>(plugins ? plugins->object(QStringLiteral("QuickAccessManager")) : nullptr);
    if (!Q_ASSERTL(m_manager))
        return;
    QuickAccessItemInterface* item = m_manager->item(m_itemId);
    if (!Q_ASSERTL(item))
        return;
    if (IconManagerInterface* icons = m_app->icons())
        setIcon(icons->icon(item->icon(), 0, 0));
    setText(item->text());
    connect(this, &QAction::triggered, this, &QQuickAccessAction::invoke);
}

QString QQuickAccessAction::itemIdOf(const QString& name) { return name.section(QLatin1Char('.'), 1, 1); }

void QQuickAccessAction::invoke()
{
    if (!Q_ASSERTL(m_manager))
        return;
    m_manager->startEditFor(m_itemId);
}
