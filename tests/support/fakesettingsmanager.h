#pragma once

#include "fakesettings.h"
#include "interfaces/ifsettingsmanager.h"

// A settings tree held in memory: group(name) answers the section name of one shared store, so values
// a test sets through group() are what the code under test reads. Connection groups and global data
// files are not kept: they answer false.
class FakeSettingsManager : public IfSettingsManagerEx
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfSettingsManagerEx, IfSettingsManager, IfUnknownInterface>(this, iid, out);
    }

    QString corePath() const override { return QString(); }
    IfSettings* coreSettings() const override { return m_core.get(); }
    bool group(const QString& name, IfSettings** out) override
    {
        if (!out || name.isEmpty())
            return false;
        auto* settings = new FakeSettings(name, m_store);
        settings->addRef();
        *out = settings;
        return true;
    }
    bool localGroupForConnection(const QString&, IfSettings**) override { return false; }
    bool globalGroupForConnection(const QString&, IfSettings**) override { return false; }
    bool saveGlobalDataFile(const QString&, const QByteArray&) override { return false; }
    bool loadGlobalDataFile(const QString&, QByteArray*) override { return false; }
    bool deleteGlobalDataFile(const QString&) override { return false; }

    void connect(const QString& connectionName) override { m_connection = connectionName; }
    bool isConnected() const override { return !m_connection.isEmpty(); }
    void disconnect() override { m_connection.clear(); }
    bool importGlobalGroups(const QList<QGlobalGroupFile>&) override { return false; }
    bool exportGlobalGroups(QList<QGlobalGroupFile>*) override { return false; }
    QList<QGlobalDataFileInfo> globalDataFiles() override { return {}; }

    // Sets one value in the section name.
    void set(const QString& name, const QString& key, const QVariant& value)
    {
        QIfPtr<IfSettings> settings;
        if (group(name, settings.out()))
            settings->setValue(key, value);
    }

private:
    std::shared_ptr<FakeSettings::Store> m_store = std::make_shared<FakeSettings::Store>();
    QIfPtr<FakeSettings> m_core { new FakeSettings(QStringLiteral("core"), m_store) };
    QString m_connection;
};
