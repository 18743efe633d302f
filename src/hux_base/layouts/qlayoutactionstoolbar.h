#pragma once

#include "services/qviewwidget.h"

#include <memory>

class IfDvrController;
class QCoreCallback;
class QHBoxLayout;
class QToolBar;
class QXmlComboBox;
class ViewFactoryInterface;

// One row for the current recording server: a combo box of the server tree, a button per layout of
// the current server, and (for a recording server) its own tool area of extra buttons.
class QLayoutActionsToolBar : public QViewWidget
{
    Q_OBJECT

public:
    QLayoutActionsToolBar(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QLayoutActionsToolBar() override;

    bool save(GlobalSettingsInterface*) override { return true; }
    void load(GlobalSettingsInterface*) override { }

    QXmlComboBox* comboBox() const { return m_combo; }
    QToolBar* layoutsToolBar() const { return m_toolBar; }
    QWidget* toolArea() const { return m_toolArea; }

    // The factory of the built-in view row.
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

public slots:
    void refreshActions();
    void onLayoutsChanged(QString deviceId);
    void refreshDvrs();
    void refreshLayouts();
    void changeCurrentDevice(QString object);
    void onDeviceChanged();
    void onAdminLoginChanged(bool loggedIn);

private:
    QString currentDevice() const;

    QHBoxLayout* m_outer = nullptr;
    QXmlComboBox* m_combo = nullptr;
    QHBoxLayout* m_header = nullptr;
    QToolBar* m_toolBar = nullptr;
    QWidget* m_toolArea = nullptr;
    IfDvrController* m_controller = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
};
