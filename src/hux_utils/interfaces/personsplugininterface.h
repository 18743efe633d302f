#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class PersonControllerInterface;

// The persons plugin (GUI plugin "Persons"): one shared person controller per server. The
// controllers live until the plugin's exit; null only when none could be made.
class PersonsPluginInterface
{
public:
    virtual ~PersonsPluginInterface() = default;
    virtual PersonControllerInterface* controller(const QString& server) = 0;
};

#define PersonsPluginInterface_iid "com.vesko.Hux.PersonsPluginInterface/1.0"
Q_DECLARE_INTERFACE(PersonsPluginInterface, PersonsPluginInterface_iid)
