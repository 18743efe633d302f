#pragma once

#include "interfaces/huxplugininterface.h"
#include "interfaces/personsplugininterface.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

class HuxInterface;
class QPersonController;

// The persons GUI plugin ("Persons"): registers the person family, the category "Persons" with the
// person list view and the person panel "PersonView", and hands out one shared person controller
// per server name. Through a central server every name maps to "centralServer".
class QHuxPluginPersons : public QObject, public HuxPluginInterface, public PersonsPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface PersonsPluginInterface)

public:
    explicit QHuxPluginPersons(const QString& defaultServer, QObject* parent = nullptr);
    ~QHuxPluginPersons() override;

    bool initialize(const QString& pluginFolder, HuxInterface* hux) override;
    void exit() override;
    PersonControllerInterface* controller(const QString& server) override;

    // The server names that have a controller.
    QStringList servers() const { return m_controllers.keys(); }
    QString defaultServer() const { return m_defaultServer; }

private:
    HuxInterface* m_app = nullptr;
    QHash<QString, QPersonController*> m_controllers;
    QString m_defaultServer;
};

// The persons plugin of the GUI (null when it is not registered) and the controller of a server
// through it (null without the plugin).
PersonsPluginInterface* personsPlugin(HuxInterface* app);
PersonControllerInterface* personController(HuxInterface* app, const QString& server);
