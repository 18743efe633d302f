#pragma once

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

class QWebEngineView;

// The web browser control over Qt WebEngine: the calls and events a browser control offers its
// container, by the names the container uses.
class QWebBrowserControl : public QWidget
{
    Q_OBJECT

public:
    explicit QWebBrowserControl(QWidget* parent = nullptr);

    Q_INVOKABLE void Navigate(const QString& url);
    Q_INVOKABLE void GoBack();
    Q_INVOKABLE void GoForward();
    Q_INVOKABLE void GoHome();
    Q_INVOKABLE void Refresh();
    Q_INVOKABLE void Stop();
    Q_INVOKABLE QString LocationURL() const;
    Q_INVOKABLE QString LocationName() const;
    // The answer to the next HTTP authentication request of the address navigated to next (same
    // scheme, host and port), given once; navigating to another address drops it. The user
    // information never goes into an address, where the address line and the history would show it.
    Q_INVOKABLE void SetCredentials(const QString& user, const QString& password);

signals:
    void CommandStateChange(int command, bool enabled);
    void NavigateComplete(const QString& url);

private:
    void reportHistory();
    void dropCredentials();

    QWebEngineView* m_view = nullptr;
    bool m_canBack = false;
    bool m_canForward = false;
    bool m_reported = false;
    QString m_user;
    QString m_password;
    bool m_hasCredentials = false;
    QUrl m_origin; // the address the credentials are for
};
