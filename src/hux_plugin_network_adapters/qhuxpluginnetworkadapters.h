#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>
#include <QtCore/QString>

// The network adapters plugin ("NetworkAdapters"): the network administration family and the view
// "NetworkAdaptersConfigView.<object>", whose one tab reads and sets a server's date and time. The
// adapter, DNS and NTP commands are registered for every user of the registry; no view sends them.
class QHuxPluginNetworkAdapters : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    // The text (the GUI root passes "hux") is kept and not used.
    explicit QHuxPluginNetworkAdapters(const QString& mode = QString(), QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    HuxInterface* app() const { return m_app; }
    QString mode() const { return m_mode; }

private:
    QString m_mode;
    HuxInterface* m_app = nullptr;
};
