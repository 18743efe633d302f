#pragma once

#include "hardware/qhardwaremessages.h"
#include "qcontextdata.h"

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QBrowserHost;
class QLabel;
class QLineEdit;
class QToolButton;

// A device's own web pages inside the GUI, opened as "HardwareWebView.<device object>". The device's
// login answers the page's HTTP authentication; it never goes into the address.
class QHardwareWebView : public QWidget
{
    Q_OBJECT

public:
    QHardwareWebView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    // http://<address>:<port>/ with port 80 for 0; no user information.
    static QUrl deviceUrl(const QHardwareDeviceData& device);

    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    QToolButton* reloadButton() const { return m_reload; }
    QToolButton* stopButton() const { return m_stop; }
    QLineEdit* addressEdit() const { return m_address; }
    QLabel* webLabel() const { return m_label; }
    QBrowserHost* control() const { return m_control; }

public slots:
    void browserCommandStateChange(int command, bool enabled);
    void setBrowserButtonsEnabled(bool enabled);
    void browserStop();
    void browserReload();
    void browserForward();
    void browserBack();
    void browserException(int code, const QString& source, const QString& description, const QString& help);
    void showCameraWebsite(const QString& link);
    void on_WebBrowser_NavigateComplete(const QString& url);
    void navigateToUrl();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createWebControl();

    HuxInterface* m_app = nullptr;
    QString m_objectName;
    QBrowserHost* m_control = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_reload = nullptr;
    QToolButton* m_stop = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_label = nullptr;
};
