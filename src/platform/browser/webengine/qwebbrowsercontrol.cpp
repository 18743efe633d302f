#include "qwebbrowsercontrol.h"

#include "qbrowserorigin.h"

#include <QtCore/QUrl>
#include <QtNetwork/QAuthenticator>
#include <QtWebEngineWidgets/QWebEnginePage>
#include <QtWebEngineWidgets/QWebEngineHistory>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QVBoxLayout>

namespace {

// The container's command numbers.
constexpr int ForwardCommand = 1;
constexpr int BackCommand = 2;

} // namespace

QWebBrowserControl::QWebBrowserControl(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("webEngineView"));
    layout->addWidget(m_view);
    connect(m_view->page(), &QWebEnginePage::authenticationRequired, this,
        [this](const QUrl& url, QAuthenticator* authenticator) {
            // Answered once, and only for the address the credentials were given for: a redirect
            // or a resource elsewhere must not collect the device's password. A refused answer
            // leaves the page's own refusal on screen.
            if (!m_hasCredentials || !browserSameOrigin(m_origin, url)) {
                *authenticator = QAuthenticator();
                return;
            }
            authenticator->setUser(m_user);
            authenticator->setPassword(m_password);
            dropCredentials();
        });
    connect(m_view, &QWebEngineView::urlChanged, this, &QWebBrowserControl::reportHistory);
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        reportHistory();
        // A page that did not load is not reported as reached.
        if (ok)
            emit NavigateComplete(m_view->url().toString());
    });
}

void QWebBrowserControl::reportHistory()
{
    const bool back = m_view->history()->canGoBack();
    const bool forward = m_view->history()->canGoForward();
    if (!m_reported || forward != m_canForward)
        emit CommandStateChange(ForwardCommand, forward);
    if (!m_reported || back != m_canBack)
        emit CommandStateChange(BackCommand, back);
    m_reported = true;
    m_canBack = back;
    m_canForward = forward;
}

void QWebBrowserControl::Navigate(const QString& url)
{
    const QString trimmed = url.trimmed();
    // An empty address leaves the page as it is.
    if (trimmed.isEmpty())
        return;
    const QUrl target = QUrl::fromUserInput(trimmed);
    // The first address after SetCredentials is theirs; going anywhere else ends them.
    if (m_hasCredentials && m_origin.isEmpty())
        m_origin = target;
    else if (m_hasCredentials && !browserSameOrigin(m_origin, target))
        dropCredentials();
    m_view->load(target);
}

void QWebBrowserControl::GoBack() { m_view->back(); }

void QWebBrowserControl::GoForward() { m_view->forward(); }

void QWebBrowserControl::GoHome() { m_view->load(QUrl(QStringLiteral("about:blank"))); }

void QWebBrowserControl::Refresh() { m_view->reload(); }

void QWebBrowserControl::Stop() { m_view->stop(); }

QString QWebBrowserControl::LocationURL() const { return m_view->url().toString(); }

QString QWebBrowserControl::LocationName() const { return m_view->title(); }

void QWebBrowserControl::SetCredentials(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
    m_hasCredentials = !user.isEmpty();
    m_origin.clear();
}

void QWebBrowserControl::dropCredentials()
{
    m_hasCredentials = false;
    m_password.clear();
    m_origin.clear();
}

extern "C" Q_DECL_EXPORT QWidget* huxCreateWebBrowserControl(QWidget* parent)
{
    return new QWebBrowserControl(parent);
}
