#include "web/qhardwarewebview.h"
#include "qobjectviewpoll.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "qbrowserhost.h"

#include <QtCore/QDebug>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

QToolButton* browserButton(QWidget* parent, const char* name, const QString& text, const char* icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(text);
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// The address line keeps its Return: the line edit passes the key on after its returnPressed, and
// a dialog around the view would take it as a press of its default button and close the view.
class AddressEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

} // namespace

QHardwareWebView::QHardwareWebView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setWindowTitle(tr("Form"));
    resize(764, 622);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_back = browserButton(this, "backButton", tr("Back"), ":/icons/back.png");
    m_forward = browserButton(this, "forwardButton", tr("Forward"), ":/icons/forward.png");
    m_reload = browserButton(this, "reloadButton", tr("Reload"), ":/icons/browser_refresh.png");
    m_stop = browserButton(this, "stopButton", tr("Stop"), ":/icons/browser_stop.png");
    m_address = new AddressEdit(this);
    m_address->setObjectName(QStringLiteral("addressEdit"));
    for (QWidget* w : { static_cast<QWidget*>(m_back), static_cast<QWidget*>(m_forward),
             static_cast<QWidget*>(m_reload), static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_address) })
        row->addWidget(w);
    layout->addLayout(row);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("webLabel"));
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    QFont font = m_label->font();
    font.setPointSize(12);
    font.setBold(true);
    m_label->setFont(font);
    m_label->setFrameShape(QFrame::NoFrame);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextFormat(Qt::RichText);
    m_label->setText(QStringLiteral("<a href=\"device\">%1</a>").arg(tr("Show device website")));
    layout->addWidget(m_label, 1);

    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    m_objectName = viewObjectName(name);

    connect(m_label, &QLabel::linkActivated, this, &QHardwareWebView::showCameraWebsite);
    connect(m_back, &QToolButton::clicked, this, &QHardwareWebView::browserBack);
    connect(m_stop, &QToolButton::clicked, this, &QHardwareWebView::browserStop);
    connect(m_reload, &QToolButton::clicked, this, &QHardwareWebView::browserReload);
    connect(m_forward, &QToolButton::clicked, this, &QHardwareWebView::browserForward);
    connect(m_address, &QLineEdit::returnPressed, this, &QHardwareWebView::navigateToUrl);
}

QUrl QHardwareWebView::deviceUrl(const QHardwareDeviceData& device)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(device.address, QUrl::DecodedMode);
    url.setPort(device.httpPort == 0 ? 80 : device.httpPort);
    url.setPath(QStringLiteral("/"));
    return url;
}

void QHardwareWebView::createWebControl()
{
    if (m_control)
        return;
    auto* control = new QBrowserHost(m_label);
    if (!control->setControl(QLatin1String(QBrowserHost::WebBrowserClassId))) {
        delete control;
        m_label->setText(tr("Error creating Web control !"));
        return;
    }
    m_control = control;
    connect(m_control, &QBrowserHost::CommandStateChange, this, &QHardwareWebView::browserCommandStateChange);
    connect(m_control, &QBrowserHost::NavigateComplete, this, &QHardwareWebView::on_WebBrowser_NavigateComplete);
    setBrowserButtonsEnabled(true);
    m_control->resize(m_label->size());
    m_control->show();
}

void QHardwareWebView::showCameraWebsite(const QString&)
{
    createWebControl();
    if (!m_control)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfHardwareGetDevice* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    if (executeObjectCmd(m_objectName, cmd, this, m_app, QStringLiteral("DEFAULT_MESSAGE"))) {
        const QHardwareDeviceData& device = cmd->res().device;
        m_control->setCredentials(device.login, device.password);
        m_control->dynamicCall("Navigate(const QString&)", deviceUrl(device).toString());
    }
    cmd->release();
}

void QHardwareWebView::browserBack()
{
    if (m_control)
        m_control->dynamicCall("GoBack()");
}

void QHardwareWebView::browserForward()
{
    if (m_control)
        m_control->dynamicCall("GoForward()");
}

void QHardwareWebView::browserReload()
{
    if (m_control)
        m_control->dynamicCall("Refresh()");
}

void QHardwareWebView::browserStop()
{
    if (m_control)
        m_control->dynamicCall("Stop()");
}

void QHardwareWebView::navigateToUrl()
{
    if (m_control)
        m_control->dynamicCall("Navigate(const QString&)", m_address->text());
}

void QHardwareWebView::browserCommandStateChange(int command, bool enabled)
{
    if (command == 1)
        m_forward->setEnabled(enabled);
    else if (command == 2)
        m_back->setEnabled(enabled);
}

void QHardwareWebView::on_WebBrowser_NavigateComplete(const QString& url)
{
    // The control reports addresses without user information; dropping it here keeps it that way.
    m_address->setText(QUrl(url).adjusted(QUrl::RemoveUserInfo).toString());
}

void QHardwareWebView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_control)
        m_control->resize(m_label->size());
}

void QHardwareWebView::browserException(int code, const QString& source, const QString& description,
    const QString& help)
{
    qWarning().noquote() << "Web control exception" << code << source << description << help;
}

void QHardwareWebView::setBrowserButtonsEnabled(bool enabled)
{
    for (QToolButton* b : { m_back, m_forward, m_reload, m_stop })
        b->setEnabled(enabled);
}
