#pragma once

#include "qitemcontext.h"
#include "vca/qvcachannelmessages.h"

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QVcaUdpChannelController;

// "VcaUdpConfigView.object.vca.udpManager..<device>": the cameras of one server that its UDP
// analytics can analyse, one check box each. The checked set is sent whole (VcaUdpSetChannels) when
// a camera is checked and on the host's apply(), and read again after every successful send; a
// checked camera opens its configuration dialog.
class QVcaUdpConfigView : public QWidget
{
    Q_OBJECT

public:
    // Opens the configuration of an analysed camera modally over its live channel name; the record
    // is the view's own (read and updated); true when it ended accepted. The camera configuration
    // dialog unless another is set.
    using Configurator = std::function<bool(QVcaUdpChannelController* controller, HuxInterface* app,
        const QString& videoChannel, QVcaUdpChannelInfo& info, QWidget* parent)>;

    QVcaUdpConfigView(QVcaUdpChannelController* controller, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QVcaUdpConfigView() override;

    void setConfigurator(Configurator configurator) { m_configurator = std::move(configurator); }

    QListWidget* channelsWidget() const { return m_channels; }
    bool hasProxy() const { return m_proxy != nullptr; }
    QString device() const { return m_device; }
    // The cameras to be analysed, by number, as the next send will carry them.
    QMap<int, QVcaUdpChannelInfo> activeChannels() const { return m_active; }

public slots:
    void applyChanges();
    void channelChanged(QListWidgetItem* item);
    void channelDoubleClicked(QListWidgetItem* item);

private:
    void buildForm();
    void loadConfiguration();
    bool activateChannel(int number);
    bool sendChannels();
    void configureChannel(int number);
    void logWarning(const QString& text) const;

    QPointer<QVcaUdpChannelController> m_controller;
    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_device;
    QMap<int, QVcaUdpChannelInfo> m_active;
    Configurator m_configurator;

    QLabel* m_banner = nullptr;
    QListWidget* m_channels = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_description = nullptr;
};
