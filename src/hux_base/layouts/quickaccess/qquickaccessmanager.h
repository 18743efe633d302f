#pragma once

#include "qcontextdata.h"
#include "interfaces/quickaccessinterface.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QAction>

class HuxInterface;
class QQuickAccessDialog;

// The registry of quick-access items (it owns them) and the delay of the typed number.
class QQuickAccessManager : public QObject, public QuickAccessManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(QuickAccessManagerInterface)
public:
    QQuickAccessManager(QObject* parent, HuxInterface* app);
    ~QQuickAccessManager() override;

    // Makes the dialog and loads the stored delay; a stored one other than 0 is announced.
    void init();
    QQuickAccessDialog* dialog() const { return m_dialog; }

    bool addItem(const QString& id, QuickAccessItemInterface* item) override;
    QuickAccessItemInterface* item(const QString& id) override;
    QStringList items() override;
    int delay() override { return m_delay; }
    void setDelay(int milliseconds) override;
    void startEditFor(const QString& id) override;

signals:
    void startEdit(const QString& id);
    void delayChanged(int milliseconds);

public slots:
    void onDialogDelete();

private:
    HuxInterface* m_app = nullptr;
    int m_delay = 1000;
    QQuickAccessDialog* m_dialog = nullptr;
    QHash<QString, QuickAccessItemInterface*> m_items;
};

// Opens quick access for one item; its name is "QuickAccessAction.<item id>".
class QQuickAccessAction : public QAction
{
    Q_OBJECT
public:
    QQuickAccessAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);

    // The item id of an action name: its second "."-section.
    static QString itemIdOf(const QString& name);
    QString itemId() const { return m_itemId; }

public slots:
    void invoke();

private:
    QString m_itemId;
    HuxInterface* m_app = nullptr;
    QPointer<QQuickAccessManager> m_manager;
};
