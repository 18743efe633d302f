#pragma once

#include "interfaces/ifsettings.h"

#include <QtCore/QMap>

#include <memory>
#include <mutex>

// A settings group held in memory: sections by dotted path, shared by a group and its subgroups.
// setValid(false) makes the whole tree behave like a group of a connection that is no longer current.
// Counts the key-rule breaks instead of reporting them.
class FakeSettings : public QRefCounted<IfSettings>
{
public:
    struct Store
    {
        std::mutex mutex;
        QMap<QString, QVariantHash> sections;
        bool valid = true;
        int syncs = 0;
        int badKeys = 0;
        // A file that cannot be written (a full disk): sync answers false, as the real group does.
        bool unwritable = false;
    };

    explicit FakeSettings(const QString& groupPath = QStringLiteral("test"),
        std::shared_ptr<Store> store = std::make_shared<Store>());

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
    bool sync() override;

    void setValid(bool valid);
    const std::shared_ptr<Store>& store() const { return m_store; }

private:
    void removeTree(const QString& path);

    const QString m_path;
    const std::shared_ptr<Store> m_store;
};
