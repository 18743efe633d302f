#pragma once

#include "services/qviewwidget.h"

#include <QtCore/QPointer>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

#include <memory>

class IfDeviceInfo;
class QConfigurationLabel;
class QCoreCallback;
class QDvrEventsStatusLabel;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QXmlComboBox;
class QXmlTreeWidget;
class ViewFactoryInterface;

// Where an administrator edits the configuration of one device: a device chooser, the device's
// problem status and its tree of configuration items on the left, the chosen item's page with a
// side title and an Apply bar on the right. Outside administrator mode a locked page replaces the
// page and the tree is hidden. The view tracks edits in the shown page and, while connected, asks
// whether to apply them when the page is left.
class QConfigurationView : public QViewWidget
{
    Q_OBJECT
    Q_PROPERTY(bool applyButton READ isApplyButtonVisible WRITE setApplyButtonVisible)
    Q_PROPERTY(bool changed READ isChanged WRITE setChangedFlag)

public:
    QConfigurationView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QConfigurationView() override;

    bool save(GlobalSettingsInterface*) override { return true; }
    void load(GlobalSettingsInterface*) override { }

    bool isApplyButtonVisible() const;
    void setApplyButtonVisible(bool visible);
    bool isChanged() const { return m_changed; }
    void setChangedFlag(bool changed) { m_changed = changed; }

    QString currentPageName() const { return m_pageName; }
    // The page shown now (an empty widget or the locked page when there is no configuration page).
    QWidget* page() const;
    QXmlComboBox* devicesComboBox() const { return m_devicesComboBox; }
    QXmlTreeWidget* configTreeWidget() const { return m_configTreeWidget; }
    QConfigurationLabel* configurationTitle() const { return m_configurationTitle; }
    QPushButton* configApplyButton() const { return m_configApplyButton; }
    QWidget* configApplyWidget() const { return m_configApplyWidget; }
    QDvrEventsStatusLabel* statusLabel() const { return m_statusLabel; }

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

signals:
    void apply();

public slots:
    void setConfigTreeWidget(const QString& device);
    void setConfigurationWidget(const QString& object);
    void showConfigItemPage(const QString& fullType);
    void setUnlockedState(bool unlocked);
    void refreshDeviceList(IfDeviceInfo* device, int flags);
    void refreshConfigTree(IfDeviceInfo* device, int flags);
    void adminLogin();
    void setChanged();
    void applyClicked();
    void setVisible(bool visible) override;

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onDevicesChanged(IfDeviceInfo* device, int flags);
    void buildForm();
    void fillDeviceList();
    bool knowsDevice(const QString& device) const;
    bool isAdministrator() const;
    QWidget* makeLockedPage();
    void trackChanges(QWidget* page);

    std::unique_ptr<QCoreCallback> m_callback;
    // Declared before the elements that live in them.
    QDomDocument m_deviceDocument;
    QDomDocument m_configDocument;
    QDomElement m_deviceList;
    QDomElement m_configTree;
    QString m_fixedDevice;
    QString m_pageName;
    bool m_changed = false;
    // The page was made while the Apply bar could not be seen; it is wired when the view shows.
    bool m_trackPending = false;

    QHBoxLayout* m_horizontalLayout = nullptr;
    QXmlComboBox* m_devicesComboBox = nullptr;
    QDvrEventsStatusLabel* m_statusLabel = nullptr;
    QXmlTreeWidget* m_configTreeWidget = nullptr;
    QConfigurationLabel* m_configurationTitle = nullptr;
    QScrollArea* m_configurationWidget = nullptr;
    QWidget* m_configApplyWidget = nullptr;
    QPushButton* m_configApplyButton = nullptr;
};

// One configuration page, named in the view's own name, with the Apply bar and nothing else.
class QConfigurationSimpleView : public QViewWidget
{
    Q_OBJECT
    Q_PROPERTY(bool applyButton READ isApplyButtonVisible WRITE setApplyButtonVisible)

public:
    QConfigurationSimpleView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    bool save(GlobalSettingsInterface*) override { return true; }
    void load(GlobalSettingsInterface*) override { }

    bool isApplyButtonVisible() const;
    void setApplyButtonVisible(bool visible);
    QString pageName() const { return m_pageName; }
    QWidget* page() const;
    QPushButton* configApplyButton() const { return m_configApplyButton; }

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

signals:
    void apply();

private:
    QString m_pageName;
    QScrollArea* m_configurationWidget = nullptr;
    QWidget* m_configApplyWidget = nullptr;
    QPushButton* m_configApplyButton = nullptr;
};
