#pragma once

#include "channels/qchannelinfo.h"
#include "qitemcontext.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceSettings;
class LocalSettingsInterface;
class QPersonsSimpleListWidget;
class QPlainTextEdit;
class QTabWidget;

// "Channel information" about one object ("DeviceChannelInfoView.<object>"): a stays-on-top window
// with the descriptions of the channel and its device, a preview of its linked layout or camera
// (asked from a video view), its position on an e-map (asked from an e-map) and its recent events.
// Built once; kept inside its screen when its stored geometry would put it elsewhere.
class QDeviceChannelInfoView : public QWidget
{
    Q_OBJECT

public:
    QDeviceChannelInfoView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QDeviceChannelInfoView() override;

    QTabWidget* tabWidget() const { return m_tabs; }
    QPlainTextEdit* channelDescription() const { return m_channelDesc; }
    QPlainTextEdit* deviceDescription() const { return m_deviceDesc; }
    QPersonsSimpleListWidget* personsList() const { return m_persons; }
    QString infoObject() const { return m_objectName; }
    QContextData context() const { return m_context.data(); }

public slots:
    void closeWindow();

private:
    void buildForm();
    void buildTabs();
    void fillDescriptions();
    void addPreviewTab();
    void addEmapTab();
    void addEventsTab();
    QWidget* hint(const QString& text);

    HuxInterface* m_app = nullptr;
    QString m_objectName;
    QItemContext m_context;
    QChannelInfo m_channel;
    LocalSettingsInterface* m_localSettings = nullptr;
    IfDeviceSettings* m_deviceSettings = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_info = nullptr;
    QPlainTextEdit* m_channelDesc = nullptr;
    QPlainTextEdit* m_deviceDesc = nullptr;
    QPersonsSimpleListWidget* m_persons = nullptr;
};
