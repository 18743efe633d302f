#include "guitestkit.h"

#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"

GuiTestHome::GuiTestHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("HOME", m_dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toLocal8Bit());
    QSettingsLocal::setDirectory(settingsPath());
}

GuiTestHome::~GuiTestHome()
{
    qputenv("HOME", m_oldHome);
    if (m_oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

std::unique_ptr<QSettingsManager> siteSettingsManager(const GuiTestHome& home, AppLogInterface* appLog)
{
    auto manager = std::make_unique<QSettingsManager>();
    manager->setLog(appLog);
    manager->init(home.settingsPath());
    manager->connect("site");
    return manager;
}
