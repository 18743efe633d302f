#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The built-in GUI plugin "HuxPluginKolsUsers": the recorder user-account messages, the user
// accounts view of a recording server ("KolsUsersView", under "Server") and the remote recording
// action's view ("KolsRecordSchedulerConfig", by name only).
class QHuxPluginKolsUsers : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginKolsUsers(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
