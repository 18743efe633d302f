#pragma once

#include "services/qviewwidget.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAction>

#include <memory>

class IfDeviceInfo;
class QCoreCallback;
class QDeviceTreeWidget;
class QHux;
class QLabel;
class QTabWidgetEx;
class QTreeWidgetItem;
class QVBoxLayout;
class QXmlComboBox;
class QXmlTreeWidget;
class ViewFactoryInterface;

// The palette an administrator drags elements from onto layouts: a server's devices, the views and
// actions offered for dragging, and the layouts. Outside administrator mode only the server chooser
// and its device tree show, without dragging. Without a parent it is a tool window on top that
// keeps its geometry in its local group.
class QToolboxView : public QViewWidget
{
    Q_OBJECT

public:
    QToolboxView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QToolboxView() override;

    bool save(GlobalSettingsInterface*) override { return true; }
    void load(GlobalSettingsInterface*) override { }

    QTabWidgetEx* tabWidget() const { return m_tabWidget; }
    QXmlComboBox* devicesBox() const { return m_devicesBox; }
    QDeviceTreeWidget* devicesWidget() const { return m_devicesWidget; }
    QXmlTreeWidget* viewsWidget() const { return m_viewsWidget; }
    QXmlTreeWidget* emapsWidget() const { return m_emapsWidget; }
    QXmlTreeWidget* actionsWidget() const { return m_actionsWidget; }
    QWidget* layoutManagerView() const { return m_layoutManager; }
    // The entries of the device tree's context menu, as it would show them (none outside
    // administrator mode).
    QStringList menuEntries() const;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

public slots:
    void setDragEnabled(bool enabled);

private slots:
    void setDeviceInfo(const QString& device);
    void initLayouts();
    void refreshViewList();
    void refreshActionList();
    // A double click on an action row runs that action.
    void runActionItem(QTreeWidgetItem* item);
    void refreshDeviceList();
    void refreshEmapList();
    void contextMenuForItem(const QString& object);
    void changeItemIcon(const QString& object);
    void onLoginChanged(bool enabled);
    void onViewChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Tabs on the left where the width is short of the tab row: each keeps its whole text.
    void placeTabs();
    void onDevicesChanged(IfDeviceInfo* device, int flags);
    void buildForm();
    bool isAdministrator() const;

    std::unique_ptr<QCoreCallback> m_callback;
    QLabel* m_descLabel = nullptr;
    QTabWidgetEx* m_tabWidget = nullptr;
    QXmlComboBox* m_devicesBox = nullptr;
    QDeviceTreeWidget* m_devicesWidget = nullptr;
    QXmlTreeWidget* m_viewsWidget = nullptr;
    QXmlTreeWidget* m_emapsWidget = nullptr;
    QXmlTreeWidget* m_actionsWidget = nullptr;
    QVBoxLayout* m_layoutsLayout = nullptr;
    QWidget* m_layoutManager = nullptr;
};

// The application menu's entry that brings the root's stand-alone toolbox to the front; it shows
// only in administrator mode.
class QToolboxViewAction : public QAction
{
    Q_OBJECT

public:
    QToolboxViewAction(QHux* root, QObject* parent);

public slots:
    void showObjectsView();

private:
    QHux* m_root = nullptr;
};
