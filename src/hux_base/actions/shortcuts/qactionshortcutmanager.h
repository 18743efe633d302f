#pragma once

#include "interfaces/actionshortcutmanagerinterface.h"
#include "interfaces/inputdevicecontextinterface.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QVariant>

class GlobalSettingsInterface;
class HuxInterface;
class QAction;

// The key bindings of one input context. They live in memory from creation on; while the GUI is
// connected the set is active: it keeps its bindings in the global group "<type>Shortcuts", in the
// subgroup named after its context, and fires the bound actions, made on their key's first press.
class QActionShortcuts : public QObject, public ActionShortcutsInterface
{
    Q_OBJECT
    Q_INTERFACES(ActionShortcutsInterface)

public:
    QActionShortcuts(QObject* parent, HuxInterface* app, int context, const QString& type);
    ~QActionShortcuts() override;

    QList<int> keys() const override { return m_keyToAction.keys(); }
    void setShortcut(int key, const QString& action) override;
    void removeShortcut(int key) override;
    bool contains(int key) const override { return m_keyToAction.contains(key); }
    QString actionName(int key) const override { return m_keyToAction.value(key); }
    int key(const QString& action) const override { return m_actionToKey.value(action); }
    QAction* action(int key) const override { return m_actions.value(key); }
    bool keyPressed(int key) override;
    bool keyReleased(int key) override;
    bool isActive() const override { return m_active; }
    void setType(const QString& type) override { m_type = type; }
    QString type() const override { return m_type; }

    int context() const { return m_context; }
    // Counts every change of the bindings, so that a cache of them knows when it is stale.
    quint64 revision() const { return m_revision; }
    // The bindings of a fresh default context.
    static QMap<int, QString> defaultKeys();
    // The stored "actions" entries that name a key: a decimal key code, not 0.
    static QList<QPair<int, QString>> storedBindings(const QVariantMap& stored);

public slots:
    void changeActivationState(bool active);

signals:
    void shortcutsChanged();

private:
    void bind(int key, const QString& action);
    void unbind(int key);
    void dropAction(int key);
    void load();
    void save();
    // The action of a bound key, made on first use; null when none can be made.
    QAction* actionFor(int key);

    QHash<int, QString> m_keyToAction;
    QHash<QString, int> m_actionToKey;
    QHash<int, QAction*> m_actions;
    QString m_type;
    GlobalSettingsInterface* m_root = nullptr;
    GlobalSettingsInterface* m_settings = nullptr;
    HuxInterface* m_app = nullptr;
    int m_context = 0;
    quint64 m_revision = 0;
    bool m_active = false;
};

// The keyboard shortcut service, the GUI plugin "ShortcutsKeyboard": one set per input context,
// the current context following the input device context. A key bound in the current context wins;
// the default context's bindings work in every context that does not bind the key itself.
class QActionShortcutManager : public QObject, public ActionShortcutManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(ActionShortcutManagerInterface)

public:
    QActionShortcutManager(HuxInterface* app, const QString& type, QObject* parent = nullptr);

    ActionShortcutsInterface* shortcuts(int context) override { return m_sets.value(context); }
    bool assignShortcut(const QString& action, QWidget* parent) override;
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool isEnabled() const override { return m_enabled; }
    bool isShortcutUsed(int key) override;
    bool keyPressed(int key) override;
    bool keyReleased(int key) override;
    int shortcutForAction(const QString& action) override;
    void setCurrentContext(int context) override
    {
        m_current = context;
        m_currentSet = m_sets.value(context);
    }
    QObject* shortcutsObject(int context) override { return m_sets.value(context); }

    int currentContext() const { return m_current; }
    QString type() const { return m_type; }

public slots:
    void changeCurrentContext(InputContext context) { setCurrentContext(int(context)); }
    void emitShortcutsChanged() { emit shortcutsChanged(); }

signals:
    void shortcutsChanged();

public:
    // False when neither the current nor the default set binds the key: most keys are bound to
    // nothing, and this answers them from a bit filter of the bound keys, with no hash look-up.
    // Public and inline so that the root's key filter can ask it before anything else.
    bool mayBeBound(int key)
    {
        if (m_bitsCurrent != m_currentSet || m_bitsCurrentRevision != revisionOf(m_currentSet)
            || m_bitsDefaultRevision != revisionOf(m_defaultSet))
            refreshKeyBits();
        const quint32 bit = keyBit(key);
        return m_keyBits[bit >> 6] & (quint64(1) << (bit & 63));
    }

private:
    QActionShortcuts* currentSet() const;
    static quint32 keyBit(int key) { return (quint32(key) * 2654435761u) >> 20; }
    static quint64 revisionOf(const QActionShortcuts* set) { return set ? set->revision() : 0; }
    void refreshKeyBits();

    int m_current = 0;
    QMap<int, QActionShortcuts*> m_sets;
    // The current and the default set, kept so that a key costs no map look-up.
    QActionShortcuts* m_currentSet = nullptr;
    QActionShortcuts* m_defaultSet = nullptr;
    // The bound keys of the current and default sets (4096 bits), and what they were made from.
    quint64 m_keyBits[64] = {};
    const QActionShortcuts* m_bitsCurrent = nullptr;
    quint64 m_bitsCurrentRevision = ~quint64(0);
    quint64 m_bitsDefaultRevision = ~quint64(0);
    HuxInterface* m_app = nullptr;
    QString m_type;
    bool m_enabled = true;
};
