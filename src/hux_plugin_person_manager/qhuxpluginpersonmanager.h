#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>
#include <QtCore/QString>

class HuxInterface;

// The person manager GUI plugin ("PersonsSynchronization"): registers, by name only, the person
// synchronisation view "PersonSyncConfigView", the view of reports pending approval
// "NotAcceptedPersonsView" and the tab view "PersonManagerView" that joins the reports to the server
// configuration manager. It has nothing else of its own.
class QHuxPluginPersonManager : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginPersonManager(const QString& connection, QObject* parent = nullptr);
    ~QHuxPluginPersonManager() override;

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    QString connectionName() const { return m_connection; }
    HuxInterface* app() const { return m_app; }

private:
    // Kept as given; the views take their object from their own names.
    QString m_connection;
    HuxInterface* m_app = nullptr;
};
