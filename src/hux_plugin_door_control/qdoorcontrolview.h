#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

#include <functional>

class GlobalSettingsInterface;
class HuxInterface;
class IfCmd;
class IfDeviceInfo;
class IfObjectProxy;
class LocalSettingsInterface;
class QBrowserHost;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The configuration of a door-controller service ("OnvifDoorControlView.<configuration object>"): its
// host, port and login, the access controllers it knows with their addresses and doors, a change of
// a controller's address, and the controller's own web page in an embedded browser (none for a
// controller reached through a recording server).
class QDoorControlView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RefreshDelayMsec = 3000;
    // Hooks for what waits on the operator or the clock; tests set their own.
    struct Hooks
    {
        // Runs fn once after msec on this view.
        std::function<void(QObject* owner, int msec, std::function<void()> fn)> later;
        // Shows the menu at the global position; the chosen entry or null.
        std::function<QAction*(QMenu* menu, const QPoint& global)> runMenu;
        // Asks for the new address; false when cancelled.
        std::function<bool(QWidget* parent, const QString& old, QString* text)> askAddress;
        // Calls the browser control's method by its signature.
        std::function<void(QBrowserHost* browser, const char* function, const QVariant& argument)> callBrowser;
    };
    static void setHooks(const Hooks& hooks);
    static Hooks defaultHooks();

    QDoorControlView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QDoorControlView() override;

    QTreeWidget* controllers() const { return m_controllersTree; }
    QWidget* browserToolBar() const { return m_browserToolBar; }
    QBrowserHost* browser() const { return m_browser; }
    QLineEdit* hostLineEdit() const { return m_host; }
    QSpinBox* portSpinBox() const { return m_port; }
    QLineEdit* usernameLineEdit() const { return m_username; }
    QLineEdit* passwordLineEdit() const { return m_password; }
    QPushButton* applyButton() const { return m_apply; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }

public slots:
    void applyChanges();
    void getAccessControllersList();
    void onUrlChanged() { }
    void onWebBrowserCommandStateChange(int command, bool enabled);
    void stop();
    void reload();
    void forward();
    void back();
    void onControllerDoubleClicked(QTreeWidgetItem* item, int column);
    void controllerContextMenu(const QPoint& pos);

private:
    // The browser control's methods by signature; nothing without a browser.
    void callBrowser(const char* function, const QVariant& argument = QVariant());
    void buildForm();
    void startUp();
    void navigate(const QString& host);
    template <class I> I* create();
    bool run(IfCmd* cmd, const QString& message = QStringLiteral("DEFAULT_MESSAGE"));

    HuxInterface* m_app;
    IfObjectProxy* m_proxy = nullptr;
    IfDeviceInfo* m_device = nullptr;
    QString m_deviceId;
    QBrowserHost* m_browser = nullptr;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_apply = nullptr;
    QTreeWidget* m_controllersTree = nullptr;
    QWidget* m_browserToolBar = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_reload = nullptr;
    QToolButton* m_stop = nullptr;
    QLayout* m_browserLayout = nullptr;
};
