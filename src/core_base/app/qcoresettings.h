#pragma once

#include "interfaces/ifsettings.h"

#include <QtCore/QSettings>

class QCoreSettingsManager;

// A settings group: a QSettings on one INI file, entered into one section. A group made for a
// connection asks its settings manager on every operation whether that connection is still current.
// One group object is used by one thread at a time; several objects may share a file.
class QCoreSettings : public QSettings, public QRefCounted<IfSettings>
{
public:
    // An empty connection name makes a group that is always valid; the manager may then be null.
    QCoreSettings(QCoreSettingsManager* manager, const QString& connectionName, const QString& filePath,
        const QString& groupName);
    ~QCoreSettings() override;
    QCoreSettings(const QCoreSettings&) = delete;
    QCoreSettings& operator=(const QCoreSettings&) = delete;

    // IfUnknownObject and IfSettings; adds a reference.
    bool queryInterface(const QGuid& iid, void** out) override;

    bool isValid() const override;
    QString groupName() const override;
    QStringList subgroups() const override;
    bool subgroup(const QString& name, IfSettings** out) override;
    void removeSubgroup(const QString& name) override;
    void removeAll() override;
    void setValue(const QString& key, const QVariant& value) override;
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const override;
    void setValues(const QVariantHash& values) override;
    QVariantHash values() const override;
    void remove(const QString& key) override;
    // Also at the group's end; a failed write is reported (QSettingsWrites) and answered false.
    bool sync() override;

    QString connectionName() const { return m_connectionName; }
    QString filePath() const { return m_filePath; }

private:
    // Removes every section that is the path or lies below it.
    void removeSections(const QString& path);

    const QString m_connectionName;
    const QString m_filePath;
    const QString m_groupPath;
    QCoreSettingsManager* const m_manager;
};
