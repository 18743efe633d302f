#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QTabWidget;
class QTimeTabForm;

// The network configuration of a server ("NetworkAdaptersConfigView.<object>"): a tab container
// whose one tab, "System time", reads and sets the server's date and time. The tab bar hides itself
// while there is only that tab.
class QNetworkAdaptersConfigView : public QWidget
{
    Q_OBJECT

public:
    QNetworkAdaptersConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QTabWidget* tabWidget() const { return m_tabs; }
    QTimeTabForm* timeTab() const { return m_time; }

private:
    HuxInterface* m_app = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTimeTabForm* m_time = nullptr;
};
