#include "actions/shortcuts/qactionshortcutmanager.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifunknown.h"
#include "actions/shortcuts/qactionshortcutdialog.h"
#include "qassert.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <iterator>
#include <QtCore/QVariant>
#include <QtGui/QKeySequence>
#include <QtWidgets/QAction>
#include <QtWidgets/QMessageBox>

#include <memory>

namespace {

QString keyText(int key) { return key ? QKeySequence(key).toString(QKeySequence::PortableText) : QString(); }

// A stored entry key: a key code in plain decimal digits, not 0.
int storedKey(const QString& text)
{
    if (text.isEmpty() || text.size() > 10)
        return 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const int key = text.toInt(&ok, 10);
    return ok ? key : 0;
}

} // namespace

QActionShortcuts::QActionShortcuts(QObject* parent, HuxInterface* app, int context, const QString& type)
    : QObject(parent)
    , m_type(type)
    , m_app(app)
    , m_context(context)
{
}

QActionShortcuts::~QActionShortcuts() { changeActivationState(false); }

QMap<int, QString> QActionShortcuts::defaultKeys()
{
    QMap<int, QString> keys {
        { Qt::Key_Left, QStringLiteral("PtzMove.left") },
        { Qt::Key_Right, QStringLiteral("PtzMove.right") },
        { Qt::Key_Up, QStringLiteral("PtzMove.up") },
        { Qt::Key_Down, QStringLiteral("PtzMove.down") },
        { Qt::Key_Plus, QStringLiteral("PtzZoom.zoom_in") },
        { Qt::Key_Minus, QStringLiteral("PtzZoom.zoom_out") },
    };
    for (int n = 0; n < 10; ++n) {
        keys.insert(Qt::Key_F1 + n, QStringLiteral("PtzPreset.recall.%1").arg(n));
        keys.insert(int(Qt::ShiftModifier) | (Qt::Key_F1 + n), QStringLiteral("PtzPreset.save.%1").arg(n));
    }
    return keys;
}

void QActionShortcuts::dropAction(int key)
{
    if (QAction* action = m_actions.take(key))
        delete action;
}

void QActionShortcuts::bind(int key, const QString& action)
{
    const auto bound = m_keyToAction.constFind(key);
    if (bound != m_keyToAction.constEnd())
        m_actionToKey.remove(bound.value());
    const auto old = m_actionToKey.constFind(action);
    if (old != m_actionToKey.constEnd()) {
        const int oldKey = old.value();
        m_actionToKey.remove(action);
        m_keyToAction.remove(oldKey);
        dropAction(oldKey);
    }
    m_keyToAction.insert(key, action);
    m_actionToKey.insert(action, key);
    ++m_revision;
    // The action made for the key belonged to its old binding.
    dropAction(key);
}

void QActionShortcuts::unbind(int key)
{
    const auto bound = m_keyToAction.constFind(key);
    if (bound != m_keyToAction.constEnd()) {
        m_actionToKey.remove(bound.value());
        m_keyToAction.remove(key);
        ++m_revision;
    }
    dropAction(key);
}

void QActionShortcuts::setShortcut(int key, const QString& action)
{
    bind(key, action);
    save();
    emit shortcutsChanged();
}

void QActionShortcuts::removeShortcut(int key)
{
    unbind(key);
    save();
    emit shortcutsChanged();
}

void QActionShortcuts::changeActivationState(bool active)
{
    if (active == m_active)
        return;
    if (active) {
        SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
        if (settings) {
            m_root = settings->globalSettings(m_type + QStringLiteral("Shortcuts"));
            if (m_root) {
                m_root->setParent(this);
                const InputDeviceContextInterface* input = m_app->input();
                const QString name = input ? input->contextName(InputContext(m_context)) : QStringLiteral("default");
                m_settings = m_root->subgroup(name);
                if (m_settings)
                    m_settings->setParent(this);
            }
        }
        m_active = true;
        load();
        return;
    }
    // The subgroup goes before its root group.
    delete m_settings;
    m_settings = nullptr;
    delete m_root;
    m_root = nullptr;
    m_active = false;
    qDeleteAll(m_actions);
    m_actions.clear();
}

void QActionShortcuts::load()
{
    const bool modified = m_settings ? m_settings->value(QStringLiteral("modified"), false).toBool() : false;
    const QVariantMap stored = m_settings ? m_settings->value(QStringLiteral("actions")).toMap() : QVariantMap();
    for (const auto& binding : storedBindings(stored))
        setShortcut(binding.first, binding.second);
    if (m_settings)
        m_settings->setValid();
    if (!modified && stored.isEmpty() && m_context == InputContextDefault) {
        // Kept in memory only; the next save of this set stores them.
        const QMap<int, QString> defaults = defaultKeys();
        for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
            bind(it.key(), it.value());
    }
}

QList<QPair<int, QString>> QActionShortcuts::storedBindings(const QVariantMap& stored)
{
    QList<QPair<int, QString>> result;
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        // Entries come from the shared server settings: a key that is not a decimal code is skipped.
        const int key = storedKey(it.key());
        if (key)
            result << qMakePair(key, it.value().toString());
    }
    return result;
}

void QActionShortcuts::save()
{
    if (!m_settings || !m_settings->lockForWrite())
        return;
    QVariantMap map;
    for (auto it = m_keyToAction.constBegin(); it != m_keyToAction.constEnd(); ++it)
        map.insert(QString::number(it.key()), it.value());
    m_settings->setValue(QStringLiteral("actions"), map);
    m_settings->setValue(QStringLiteral("modified"), 1);
    m_settings->commit();
}

QAction* QActionShortcuts::actionFor(int key)
{
    if (!m_active)
        return nullptr;
    const auto bound = m_keyToAction.constFind(key);
    if (bound == m_keyToAction.constEnd())
        return nullptr;
    QAction* action = m_actions.value(key);
    if (action)
        return action;
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    action = actions ? actions->createAction(this, bound.value(), QContextData()) : nullptr;
    if (action)
        m_actions.insert(key, action);
    return action;
}

bool QActionShortcuts::keyPressed(int key)
{
    QAction* action = actionFor(key);
    if (!action)
        return false;
    if (!action->isCheckable()) {
        action->trigger();
        return true;
    }
    const QVariant hold = action->property("uncheckAfterRelease");
    if (hold.isValid() && hold.toBool())
        action->setChecked(true);
    else
        action->toggle();
    return true;
}

bool QActionShortcuts::keyReleased(int key)
{
    QAction* action = actionFor(key);
    if (!action)
        return false;
    if (action->isCheckable() && action->property("uncheckAfterRelease").toBool())
        action->setChecked(false);
    return true;
}

QActionShortcutManager::QActionShortcutManager(HuxInterface* app, const QString& type, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_type(type)
{
    Q_ASSERTL(type == "keyboard");
    setObjectName(QStringLiteral("ShortcutsKeyboard"));
    if (QObject* input = m_app ? dynamic_cast<QObject*>(m_app->input()) : nullptr)
        connect(input, SIGNAL(contextChanged(InputContext)), this, SLOT(changeCurrentContext(InputContext)));

    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    IfDeviceInfo* raw = nullptr;
    if (devices && devices->device(QStringLiteral("hux"), &raw) && raw) {
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->addConfigItem(QStringLiteral("ShortcutConfigView"), QString(), tr("Keyboard shortcuts"),
            QStringLiteral("keyboard"), QString());
    }

    QObject* connection = m_app ? dynamic_cast<QObject*>(m_app->connection()) : nullptr;
    for (int context = InputContextDefault; context <= InputContextText; ++context) {
        auto* set = new QActionShortcuts(this, m_app, context, m_type);
        m_sets.insert(context, set);
        connect(set, &QActionShortcuts::shortcutsChanged, this, &QActionShortcutManager::emitShortcutsChanged);
        if (connection)
            connect(connection, SIGNAL(connectionStateChanged(bool)), set, SLOT(changeActivationState(bool)));
    }
    m_defaultSet = m_sets.value(InputContextDefault);
    m_currentSet = m_sets.value(m_current);
}

QActionShortcuts* QActionShortcutManager::currentSet() const { return m_currentSet; }

void QActionShortcutManager::refreshKeyBits()
{
    std::fill(std::begin(m_keyBits), std::end(m_keyBits), quint64(0));
    const QActionShortcuts* const sets[] = { m_currentSet, m_defaultSet };
    for (const QActionShortcuts* set : sets) {
        if (!set)
            continue;
        for (const int key : set->keys()) {
            const quint32 bit = keyBit(key);
            m_keyBits[bit >> 6] |= quint64(1) << (bit & 63);
        }
    }
    m_bitsCurrent = m_currentSet;
    m_bitsCurrentRevision = revisionOf(m_currentSet);
    m_bitsDefaultRevision = revisionOf(m_defaultSet);
}

bool QActionShortcutManager::isShortcutUsed(int key)
{
    if (!mayBeBound(key))
        return false;
    QActionShortcuts* current = currentSet();
    return (current && current->contains(key)) || m_defaultSet->contains(key);
}

bool QActionShortcutManager::keyPressed(int key)
{
    if (!m_enabled || !mayBeBound(key))
        return false;
    QActionShortcuts* current = currentSet();
    if (current && current->keyPressed(key))
        return true;
    if (m_current == InputContextDefault)
        return false;
    return m_defaultSet->keyPressed(key);
}

bool QActionShortcutManager::keyReleased(int key)
{
    if (!m_enabled || !mayBeBound(key))
        return false;
    QActionShortcuts* current = currentSet();
    if (current && current->keyReleased(key))
        return true;
    if (m_current == InputContextDefault)
        return false;
    return m_defaultSet->keyReleased(key);
}

int QActionShortcutManager::shortcutForAction(const QString& action)
{
    QActionShortcuts* current = currentSet();
    if (current) {
        if (const int key = current->key(action))
            return key;
    }
    const int key = m_defaultSet->key(action);
    // A key the current context binds to another action hides the default binding.
    if (key && current && current->contains(key) && current->actionName(key) != action)
        return 0;
    return key;
}

bool QActionShortcutManager::assignShortcut(const QString& action, QWidget* parent)
{
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    std::unique_ptr<QAction> probe(actions ? actions->createAction(this, action, QContextData()) : nullptr);
    if (!probe)
        return false;
    const QIcon icon = probe->icon();
    const QString text = probe->text();
    probe.reset();

    QActionShortcuts* defaults = m_sets.value(InputContextDefault);
    int captured = 0;
    {
        QActionShortcutDialog dialog(m_app, nullptr, Qt::WindowFlags());
        dialog.setText(text + QStringLiteral(" ( ") + keyText(defaults->key(action)) + QStringLiteral(" )"));
        dialog.setIcon(icon);
        if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
            return false;
        captured = dialog.capturedKey();
    }
    if (captured == Qt::Key_Escape)
        return false;
    const QString capturedText = keyText(captured);
    // Any binding of the key is asked about, made or not: replacing it silently would lose it.
    const QString other = defaults->actionName(captured);
    if (defaults->contains(captured) && other != action) {
        QString otherText = other;
        if (QAction* made = defaults->action(captured))
            otherText = made->text();
        else if (actions && !actions->actionText(other).isEmpty())
            otherText = actions->actionText(other);
        const auto answer = QHuxUtils::showMessage(QMessageBox::Warning, parent,
            tr("Shortcut `%1` already exists").arg(capturedText),
            tr("This shortcut is already assigned for action \"%1\". If you continue, it will be replaced.")
                .arg(otherText),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return false;
    }
    defaults->setShortcut(captured, action);
    QHuxUtils::showMessage(QMessageBox::Information, parent, tr("Shortcut"),
        tr("Shortcut `%1` was assigned to this action.").arg(capturedText), QMessageBox::Ok);
    return true;
}
