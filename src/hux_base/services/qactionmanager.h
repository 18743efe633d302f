#pragma once

#include "interfaces/actionmanagerinterface.h"
#include "services/qitemcatalogue.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

// The registry of the GUI's action factories and the catalogue of action categories for menus and
// the shortcut configuration. An action's text and icon live only in its catalogue entry. It owns
// the factories it holds.
class QActionManager : public QObject, public ActionManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(ActionManagerInterface)

public:
    explicit QActionManager(QObject* parent = nullptr);
    ~QActionManager() override;

    void init();

    bool listCategories(QDomNode& parent) override;
    bool addCategory(const QString& name, const QString& text, const QString& icon) override;
    bool removeCategory(const QString& name) override;
    bool listActions(QDomNode& parent, const QString& category, unsigned mask) override;
    bool listActions(QDomNode& parent) override;
    bool addFactory(const QString& name, const QString& category, const QString& text, const QString& icon,
        ActionFactoryInterface* factory) override;
    bool removeFactory(const QString& name) override;
    // Removes the factory and hands it to the caller; null when there is none (tests replace built-in
    // families this way).
    ActionFactoryInterface* takeFactory(const QString& name);
    bool hasFactory(const QString& name) override;
    QAction* createAction(QObject* parent, const QString& name, const QContextData& context) override;
    QString actionText(const QString& name) override;
    QString actionIcon(const QString& name) override;
    Q_INVOKABLE bool invokeAction(const QString& name) override;

private:
    void listCategory(QDomNode& parent, const QDomElement& category, unsigned mask) const;

    QItemCatalogue m_catalogue;
    QHash<QString, ActionFactoryInterface*> m_factories;
};
