#include "views/qbrowserviewwidget.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qbrowserhost.h"
#include "qgenericviewfactory.h"
#include "interfaces/settingsinterface.h"
#include "dialogs/qmodalprompts.h"

#include <QtGui/QCursor>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QToolButton>

namespace {

const char* const FavoritesGroup = "browserFavorites";
const char* const FavoritesKey = "favorites";
const char* const HideKey = "hideButtonsOnLogout";
const char* const PageKey = "currentPageUrl";

QToolButton* toolButton(QWidget* parent, const char* name, const char* icon, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    if (icon)
        b->setIcon(QIcon(QString::fromLatin1(icon)));
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

} // namespace

QBrowserViewWidget::QBrowserViewWidget(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    buildForm();
    m_browser->setControl(QString::fromLatin1(QBrowserHost::WebBrowserClassId));

    if (auto* admin = m_app ? dynamic_cast<QObject*>(m_app->admin()) : nullptr)
        connect(admin, SIGNAL(loginChanged(bool)), this, SLOT(updateMenuHiddenState()));
    connect(m_url, &QLineEdit::editingFinished, this, qOverload<>(&QBrowserViewWidget::connectWithUrl));
    connect(m_back, &QToolButton::clicked, this, &QBrowserViewWidget::back);
    connect(m_forward, &QToolButton::clicked, this, &QBrowserViewWidget::forward);
    connect(m_refresh, &QToolButton::clicked, this, &QBrowserViewWidget::refresh);
    connect(m_stop, &QToolButton::clicked, this, &QBrowserViewWidget::stop);
    connect(m_addFavorite, &QToolButton::clicked, this, qOverload<>(&QBrowserViewWidget::addToFavorites));
    connect(m_config, &QToolButton::clicked, this, &QBrowserViewWidget::showConfigMenu);
    connect(m_browser, &QBrowserHost::CommandStateChange, this, &QBrowserViewWidget::on_WebBrowser_CommandStateChange);
    connect(m_browser, &QBrowserHost::NavigateComplete, this, &QBrowserViewWidget::on_WebBrowser_NavigateComplete);

    m_menu = new QMenu(tr("Bookmarks"), this);
    m_goTo->setMenu(m_menu);

    if (SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr)
        m_favoritesGroup = settings->globalSettings(QString::fromLatin1(FavoritesGroup));
    if (m_favoritesGroup) {
        m_favoritesGroup->setObject(this);
        m_favoritesGroup->load();
    } else {
        updateFavoritesMenu();
    }
    updateMenuHiddenState();
    loadSettings();
    loadCurrentPage();
}

QBrowserViewWidget::~QBrowserViewWidget()
{
    if (m_favoritesGroup)
        m_favoritesGroup->save();
    if (m_globalSettings)
        m_globalSettings->save();
    delete m_favoritesGroup;
}

ViewFactoryInterface* QBrowserViewWidget::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QBrowserViewWidget>(root, flags);
}

void QBrowserViewWidget::buildForm()
{
    resize(535, 387);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("buttonsWidget"));
    auto* barLayout = new QVBoxLayout(m_bar);
    barLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    barLayout->setSpacing(6);
    barLayout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(6);
    barLayout->addLayout(row);

    m_back = toolButton(m_bar, "backToolButton", ":/icons/back.png", tr("Back"));
    m_forward = toolButton(m_bar, "forwardToolButton", ":/icons/forward.png", tr("Forward"));
    m_refresh = toolButton(m_bar, "refreshToolButton", ":/icons/browser_refresh.png", tr("Reload"));
    m_stop = toolButton(m_bar, "stopToolButton", ":/icons/browser_stop.png", tr("Stop"));
    m_url = new QLineEdit(m_bar);
    m_url->setObjectName(QStringLiteral("urlLineEdit"));
    m_url->setToolTip(tr("URL"));
    m_addFavorite = toolButton(m_bar, "favoritesToolButton", ":/icons/favorites.png", tr("Add bookmark"));
    m_config = toolButton(m_bar, "configToolButton", ":/icons/config.png", QString());
    m_config->setText(QStringLiteral("..."));
    m_goTo = toolButton(m_bar, "goToToolButton", nullptr, QString());
    m_goTo->setText(tr("Bookmarks"));
    m_goTo->setPopupMode(QToolButton::InstantPopup);
    m_goTo->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    for (QWidget* w : { static_cast<QWidget*>(m_back), static_cast<QWidget*>(m_forward),
             static_cast<QWidget*>(m_refresh), static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_url),
             static_cast<QWidget*>(m_addFavorite), static_cast<QWidget*>(m_config), static_cast<QWidget*>(m_goTo) })
        row->addWidget(w);
    layout->addWidget(m_bar);

    m_browser = new QBrowserHost(this);
    m_browser->setObjectName(QStringLiteral("activeXWidget"));
    m_browser->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(m_browser);
}

QToolButton* QBrowserViewWidget::button(const char* objectName) const
{
    return m_bar->findChild<QToolButton*>(QString::fromLatin1(objectName));
}

bool QBrowserViewWidget::isAdmin() const
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    return admin && admin->isLoggedIn();
}

void QBrowserViewWidget::connectWithUrl(const QString& url)
{
    m_browser->dynamicCall("Navigate(const QString&)", url);
}

void QBrowserViewWidget::connectWithUrl() { connectWithUrl(m_url->text()); }

void QBrowserViewWidget::back() { m_browser->dynamicCall("GoBack()"); }

void QBrowserViewWidget::forward() { m_browser->dynamicCall("GoForward()"); }

void QBrowserViewWidget::refresh() { m_browser->dynamicCall("Refresh()"); }

void QBrowserViewWidget::stop() { m_browser->dynamicCall("Stop()"); }

void QBrowserViewWidget::home() { m_browser->dynamicCall("GoHome()"); }

void QBrowserViewWidget::on_WebBrowser_CommandStateChange(int command, bool enabled)
{
    if (command == 1)
        m_forward->setEnabled(enabled);
    else if (command == 2)
        m_back->setEnabled(enabled);
}

void QBrowserViewWidget::on_WebBrowser_NavigateComplete(const QString& url)
{
    m_url->setText(url);
    saveCurrentPage();
}

void QBrowserViewWidget::saveCurrentPage()
{
    if (!m_localSettings)
        return;
    const QString url = m_browser->dynamicCall("LocationURL()").toString();
    if (url == m_currentPage)
        return;
    m_localSettings->setValue(QString::fromLatin1(PageKey), url);
    m_currentPage = url;
}

void QBrowserViewWidget::loadCurrentPage()
{
    if (!m_localSettings)
        return;
    m_currentPage = m_localSettings->value(QString::fromLatin1(PageKey), QString()).toString();
    connectWithUrl(m_currentPage);
}

void QBrowserViewWidget::favoritesChanged()
{
    updateFavoritesMenu();
    if (m_favoritesGroup)
        m_favoritesGroup->setModified();
}

bool QBrowserViewWidget::addToFavorites(const QString& name, const QString& url)
{
    if (name.isEmpty() || url.isEmpty() || m_favorites.contains(name))
        return false;
    m_favorites.insert(name, url);
    favoritesChanged();
    return true;
}

void QBrowserViewWidget::addToFavorites()
{
    const QString title = m_browser->dynamicCall("LocationName()").toString();
    const QString url = m_browser->dynamicCall("LocationURL()").toString();
    bool accepted = false;
    const QString name = QModalPrompts::getText(
        this, tr("Web browser"), tr("Enter name of your bookmark:"), QLineEdit::Normal, title, &accepted);
    if (addToFavorites(name, url))
        return;
    if (!accepted)
        return;
    QString why;
    if (name.isEmpty())
        why = tr("Bookmark name is empty !");
    else if (url.isEmpty())
        why = tr("URL is empty !");
    else
        why = tr("Bookmark with this name already exists !");
    QHuxUtils::showMessage(QMessageBox::Critical, this, tr("Web browser"), why, QMessageBox::Ok);
}

void QBrowserViewWidget::removeFromFavorites(const QString& name)
{
    if (!m_favorites.contains(name))
        return;
    m_favorites.remove(name);
    favoritesChanged();
}

void QBrowserViewWidget::manageFavorites()
{
    if (!isAdmin())
        return;
    QBrowserFavoritesDialog dialog(m_favorites, this);
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted || !dialog.isChanged())
        return;
    m_favorites = dialog.favorites();
    favoritesChanged();
}

void QBrowserViewWidget::updateFavoritesMenu()
{
    m_menu->clear();
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const QIcon icon = icons ? icons->icon(QStringLiteral("favorites")) : QIcon();
    for (auto it = m_favorites.cbegin(); it != m_favorites.cend(); ++it) {
        auto* action = new QBrowserFavoritesAction(it.key(), it.value().toString(), icon, m_menu);
        connect(action, qOverload<const QString&>(&QBrowserFavoritesAction::triggered), this,
            qOverload<const QString&>(&QBrowserViewWidget::connectWithUrl));
        m_menu->addAction(action);
    }
    m_menu->addSeparator();
    QAction* manage = m_menu->addAction(tr("Manage bookmarks ..."), this, &QBrowserViewWidget::manageFavorites);
    manage->setObjectName(QStringLiteral("manageFavorites"));
    manage->setVisible(isAdmin());
    if (auto* admin = m_app ? dynamic_cast<QObject*>(m_app->admin()) : nullptr)
        connect(admin, SIGNAL(loginChanged(bool)), manage, SLOT(setVisible(bool)));
}

void QBrowserViewWidget::updateMenuHiddenState()
{
    if (isAdmin()) {
        m_bar->show();
        m_config->show();
        m_addFavorite->show();
    } else if (m_hideOnLogout) {
        m_bar->hide();
    } else {
        m_config->hide();
        m_addFavorite->hide();
    }
}

void QBrowserViewWidget::showConfigMenu()
{
    if (!isAdmin())
        return;
    QMenu menu;
    QAction* hide = menu.addAction(tr("Hide navigation bar when not in administrator mode"));
    hide->setCheckable(true);
    hide->setChecked(m_hideOnLogout);
    connect(hide, &QAction::toggled, this, &QBrowserViewWidget::toggleHidingButtonsOnLogout);
    QModalLoops::execMenu(&menu, QCursor::pos());
}

void QBrowserViewWidget::toggleHidingButtonsOnLogout(bool on)
{
    if (on == m_hideOnLogout)
        return;
    m_hideOnLogout = on;
    updateMenuHiddenState();
    setModified();
}

void QBrowserViewWidget::load(GlobalSettingsInterface* settings)
{
    if (!settings)
        return;
    if (settings == m_favoritesGroup) {
        m_favorites = settings->value(QString::fromLatin1(FavoritesKey), QVariant()).toMap();
        updateFavoritesMenu();
    } else {
        m_hideOnLogout = settings->value(QString::fromLatin1(HideKey), false).toBool();
        updateMenuHiddenState();
    }
    settings->setValid();
}

bool QBrowserViewWidget::save(GlobalSettingsInterface* settings)
{
    if (!settings || !settings->lockForWrite())
        return false;
    if (settings == m_favoritesGroup)
        settings->setValue(QString::fromLatin1(FavoritesKey), m_favorites);
    else
        settings->setValue(QString::fromLatin1(HideKey), m_hideOnLogout);
    return settings->commit();
}
