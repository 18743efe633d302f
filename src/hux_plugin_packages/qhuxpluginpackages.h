#pragma once

#include "interfaces/huxplugininterface.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QObject>

class QPosCamMap;

// Makes the package browsers, each over the central server's events object and the plugin's camera
// map (which outlives them).
class QPackagesBrowserFactory : public ViewFactoryInterface
{
public:
    QPackagesBrowserFactory(HuxInterface* app, int flags, const QString& eventsObject, QPosCamMap* map);
    bool hasFlags(unsigned mask) const override { return (mask & unsigned(m_flags)) == mask; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context) override;
    QString eventsObject() const { return m_eventsObject; }

private:
    HuxInterface* m_app = nullptr;
    int m_flags = 0;
    QString m_eventsObject;
    QPosCamMap* m_map = nullptr;
};

// The built-in GUI plugin "HuxPluginPackages": the package browser ("PackagesBrowser", "Browse
// packages" under "Server") and the camera map of the recording servers' points of sale.
class QHuxPluginPackages : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    // The device whose events object the browsers search ("centralServer").
    explicit QHuxPluginPackages(const QString& deviceId, QObject* parent = nullptr);
    ~QHuxPluginPackages() override;

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    QPosCamMap* posCamMap() const { return m_posCamMap; }
    QPackagesBrowserFactory* factory() const { return m_factory; }

private:
    QString m_deviceId;
    HuxInterface* m_app = nullptr;
    QPosCamMap* m_posCamMap = nullptr;
    QPackagesBrowserFactory* m_factory = nullptr;
    // Whether the view manager holds the factory (it deletes it then).
    bool m_registered = false;
};
