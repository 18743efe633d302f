#pragma once

#include "views/qbrowserfavorites.h"
#include "services/qviewwidget.h"

class QBrowserHost;
class QLineEdit;
class QMenu;
class QToolButton;
class ViewFactoryInterface;

// A view with an embedded web browser: back, forward, reload, stop, an address field and the
// installation's shared bookmarks (global group "browserFavorites"). The page shown last is
// reopened from the local settings; the bar can hide itself outside administrator mode.
class QBrowserViewWidget : public QViewWidget
{
    Q_OBJECT

public:
    QBrowserViewWidget(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QBrowserViewWidget() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    bool save(GlobalSettingsInterface* settings) override;
    void load(GlobalSettingsInterface* settings) override;

    QBrowserFavorites favorites() const { return m_favorites; }
    QMenu* favoritesMenu() const { return m_menu; }
    QBrowserHost* browser() const { return m_browser; }
    QWidget* buttonsWidget() const { return m_bar; }
    QLineEdit* urlLineEdit() const { return m_url; }
    QToolButton* button(const char* objectName) const;
    bool hidesButtonsOnLogout() const { return m_hideOnLogout; }
    QString currentPage() const { return m_currentPage; }

public slots:
    void connectWithUrl(const QString& url);
    void connectWithUrl();
    bool addToFavorites(const QString& name, const QString& url);
    void addToFavorites();
    void removeFromFavorites(const QString& name);
    void back();
    void forward();
    void stop();
    void home();
    void refresh();
    void manageFavorites();
    void toggleHidingButtonsOnLogout(bool on);
    void updateMenuHiddenState();
    void showConfigMenu();
    void on_WebBrowser_CommandStateChange(int command, bool enabled);
    void on_WebBrowser_NavigateComplete(const QString& url);
    void updateFavoritesMenu();
    void saveCurrentPage();
    void loadCurrentPage();

private:
    void buildForm();
    bool isAdmin() const;
    void favoritesChanged();

    QString m_currentPage;
    QMenu* m_menu = nullptr;
    bool m_hideOnLogout = false;
    QWidget* m_bar = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_stop = nullptr;
    QLineEdit* m_url = nullptr;
    QToolButton* m_addFavorite = nullptr;
    QToolButton* m_config = nullptr;
    QToolButton* m_goTo = nullptr;
    QBrowserHost* m_browser = nullptr;
    QBrowserFavorites m_favorites;
    GlobalSettingsInterface* m_favoritesGroup = nullptr;
};
