#pragma once

#include <QtCore/QBitArray>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtXml/QDomElement>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class LocalSettingsInterface;
class QCoreCallback;
class QDvrGridLayoutManager;
class QGridLayoutSettings;

// Fills the catalogue's tree with the generated pages of every recording server and the "All
// cameras" layout of every group, and stores and restores the layouts of each server and group in
// the global group "layoutManager" ("layoutGroup_<id>", key "layoutItems"). GUI thread only.
class QDvrGridLayoutManagerPlugin : public QObject
{
    Q_OBJECT

public:
    using SettingsMap = QHash<QString, QGridLayoutSettings*>;

    QDvrGridLayoutManagerPlugin(HuxInterface* app, QDvrGridLayoutManager* catalogue, int mode, QObject* parent);
    ~QDvrGridLayoutManagerPlugin() override;

    void setSettings(LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings);
    void attachTree(const QDomElement& root, SettingsMap* layoutSettings);
    QString addLayout(const QString& uuid, const QString& type, const QString& name, int time,
        const QString& parentGroup);
    void saveGroupLayouts(const QDomElement& groupElement);
    void releaseDeviceSubscription();

    // The settings group name of a tree object ("." becomes "_"), empty when the name would break the
    // settings service's rule for group names.
    static QString groupSettingsName(const QString& object);
    // The grid type of an "All cameras" layout for that many cameras; empty for none.
    static QString allCamerasType(int cameras);

private:
    void onDeviceChanged(IfDeviceInfo* device, int flags);
    void walkGroup(QDomElement element);
    void addDeviceLayouts(IfDeviceInfo* device, QDomElement element);
    void generatePages(IfDeviceInfo* device, QDomElement element);
    QString addLayoutItem(const QString& name, const QString& type, const QString& suffix, QDomElement parent,
        int time);
    void fillFromDevice(QGridLayoutSettings* settings, IfDeviceInfo* device, int firstActiveCam);
    void fillFromDevices(QGridLayoutSettings* settings, const QStringList& deviceIds);
    void placeCamera(QGridLayoutSettings* settings, int area, const QString& channel);
    QStringList groupDevices(const QDomElement& element) const;
    void updateAllCameras(QDomElement group);
    void restoreGroup(QDomElement group);
    void restoreList(const QStringList& list, QDomElement element);
    void storeLayouts(GlobalSettingsInterface* groupSettings, const QDomElement& element);
    QStringList storedList(const QString& object);
    QBitArray deviceVideoMask(IfDeviceInfo* device) const;
    int cameraCount(IfDeviceInfo* device) const;
    // A new reference to the device, null when there is none.
    IfDeviceInfo* lookupDevice(const QString& deviceId) const;
    QGridLayoutSettings* settingsFor(const QString& id, const QString& type);
    void notifyChanged(const QString& id, int reason);
    void warn(const QString& text) const;

    HuxInterface* m_app;
    int m_mode;
    QDvrGridLayoutManager* m_catalogue;
    LocalSettingsInterface* m_localSettings = nullptr;
    GlobalSettingsInterface* m_globalSettings = nullptr;
    std::unique_ptr<QCoreCallback> m_deviceSubscription;
    QDomElement m_root;
    SettingsMap* m_layoutSettings = nullptr;
    bool m_notify = true;
};
