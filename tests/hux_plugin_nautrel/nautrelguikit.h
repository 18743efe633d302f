#pragma once

// The GUI side of the navigation-data tests: the hardware GUI kit's engine objects and view manager,
// an administrator mode that the test switches, panel settings kept in memory, and a device "srv1"
// (and "srv2") that lists "object.nautrel.nmea".

#include "fakenautreldevice.h"
#include "hardwareguikit.h"

#include "interfaces/admininterface.h"

#include <gtest/gtest.h>
#include "interfaces/ifdeviceinfo.h"

#include <QtCore/QHash>
#include <QtCore/QVariant>

class SwitchedAdmin : public QObject, public AdminManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(AdminManagerInterface)

public:
    void setLoginAllowed(bool) override { }
    bool isLoginAllowed() const override { return true; }
    void setEnabled(bool) override { }
    bool isEnabled() const override { return true; }
    void setPassword(const QString&) override { }
    bool logIn(const QString&) override
    {
        set(true);
        return true;
    }
    void logOut() override { set(false); }
    bool isLoggedIn() const override { return m_in; }
    bool checkAccess(QWidget*) override { return m_in; }
    void set(bool in)
    {
        m_in = in;
        emit loginChanged(in);
    }

signals:
    void loginChanged(bool loggedIn);

private:
    bool m_in = false;
};

class PanelSettings : public LocalSettingsInterface
{
public:
    explicit PanelSettings(QHash<QString, QVariant>* store) : m_store(store) { }
    void setParent(QObject*) override { }
    void removeGroup(const QString&) override { m_store->clear(); }
    void setValue(const QString& key, const QVariant& value) override
    {
        m_store->insert(key, value);
        ++writes;
    }
    QVariant value(const QString& key, const QVariant& d) override { return m_store->value(key, d); }
    void setValues(const QHash<QString, QVariant>& values) override { *m_store = values; }
    QHash<QString, QVariant> values() override { return *m_store; }
    LocalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    inline static int writes = 0;

private:
    QHash<QString, QVariant>* m_store;
};

class NautrelGuiKit : public HardwareGuiKit
{
public:
    NautrelGuiKit()
    {
        hux.adminManager = &admin;
        views.addCategory(QStringLiteral("Other"), QStringLiteral("Other"), QString());
        PanelSettings::writes = 0;
    }
    // An online device that lists the navigation object.
    void addDevice(const QString& id, const QString& name)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        QIfPtr<IfDeviceInfo> d = QIfPtr<IfDeviceInfo>::adopt(raw);
        d->setName(name);
        d->addConfigItem(QStringLiteral("NmeaConfigView"), QStringLiteral("object.nautrel.nmea"),
            QStringLiteral("Navigation"), QString(), QString());
        d->setOnline(true);
    }

    SwitchedAdmin admin;
};
