#pragma once

#include "qitemcontext.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class LocalSettingsInterface;
class QPushButton;
class QTabWidget;
struct QVcaBridgeConfig;

// "VcaBridgeManagerConfigView.<bridge manager item>": one tab per bridge of a recording server, read
// once with VcaBridgeGetConfig and written whole with VcaBridgeSetConfig on the host's apply().
// A device of n video channels takes n / 4 bridges.
class QVcaBridgeManagerConfigView : public QWidget
{
    Q_OBJECT

public:
    QVcaBridgeManagerConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QVcaBridgeManagerConfigView() override;

    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    bool hasProxy() const { return m_proxy != nullptr; }
    bool hasDevice() const { return m_device != nullptr; }

public slots:
    void setChanged();
    void applyChanges();
    void addBridge();
    void removeBridge();

private:
    void buildForm();
    void load();
    void addTab(const QVcaBridgeConfig& bridge);
    void updateButtons();
    void logWarning(const QString& text) const;

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_deviceId;
    IfDeviceInfo* m_device = nullptr;
    QObject* m_host = nullptr;
    bool m_initialized = false;

    QTabWidget* m_tabs = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
};
