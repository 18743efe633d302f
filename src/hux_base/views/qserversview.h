#pragma once

#include "services/qviewwidget.h"

#include <memory>

class IfDeviceInfo;
class QCoreCallback;
class QDeviceTreeWidget;
class QXmlComboBox;
class ViewFactoryInterface;

// A server chosen from the device registry and its channel tree, to drag from. The chosen server
// is the application's current device, both ways. In administrator mode an element's context
// menu changes its icon or assigns it a keyboard shortcut.
class QServersView : public QViewWidget
{
    Q_OBJECT

public:
    QServersView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QServersView() override;

    bool save(GlobalSettingsInterface*) override { return true; }
    void load(GlobalSettingsInterface*) override { }

    QXmlComboBox* devicesBox() const { return m_devicesBox; }
    QDeviceTreeWidget* devicesWidget() const { return m_devicesWidget; }
    // The entries of the context menu for an element, as it would show them (empty outside
    // administrator mode).
    QStringList menuEntries(const QString& object) const;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

private slots:
    void selectedDeviceChanged(const QString& device);
    void currentDeviceChanged();
    void refreshDeviceList();
    void contextMenuForItem(const QString& object);
    void setItemIcon(const QString& object);
    void setItemShortcut(const QString& object);

private:
    void onDevicesChanged(IfDeviceInfo* device, int flags);
    void rebuildTree(IfDeviceInfo* device);

    QXmlComboBox* m_devicesBox = nullptr;
    QDeviceTreeWidget* m_devicesWidget = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
};
