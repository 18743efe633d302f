#include "qnetworkmanagermaker.h"

#include "ifapp.h"
#include "interfaces/ifsettingsmanager.h"
#include "qnetworkmanager.h"
#include "qnetworktls.h"

std::unique_ptr<QNetworkManager> makeNetworkManager(IfApp* app)
{
    std::unique_ptr<QNetworkManager> manager(new QNetworkManager(app));
    IfSettingsManagerEx* settings = app ? app->settings() : nullptr;
    QIfPtr<IfSettings> group;
    if (settings && settings->group(QStringLiteral("network"), group.out()) && group)
        manager->setTls(QNetworkTls::fromSettings(group.get(), app->log()));
    return manager;
}
