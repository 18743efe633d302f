#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

#include <functional>

class GlobalSettingsInterface;
class HuxInterface;
class IfCmd;
class IfObjectProxy;
class LocalSettingsInterface;
class QBlockUserDialog;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The settings of one command server, opened as "CmdServerConfigView.<object name>": port, bound
// interface and the enabled switch; for the central server's own server (an object name holding
// "object.network.server") also the logged-in users and the blockades. The video wall's server
// shows the network settings alone; the wizard's form ("CmdServerConfigViewWizard...") no user
// management. The object is looked up once; its settings and tables are loaded when it is
// connected then, and after each successful change.
class QCmdServerConfigView : public QWidget
{
    Q_OBJECT

public:
    QCmdServerConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QCmdServerConfigView() override;

    // How the blockade dialog is run (exec); tests fill it and answer in-process.
    using DialogRunner = std::function<int(QBlockUserDialog*)>;
    static void setDialogRunner(DialogRunner runner);

    bool isVurServer() const { return m_vurServer; }
    QTableWidget* loggedTable() const { return m_loggedTable; }
    QTableWidget* blockedTable() const { return m_blockedTable; }

public slots:
    void applyChanges();
    void refreshProxyPort();
    void blockUser();
    void addBlockade();
    void editBlockade();
    void removeBlockade();
    void portChanged();

private:
    void buildForm();
    void bindProxy();
    void refreshServerInfo();
    void refreshLoggedUsers();
    void refreshBlockedUsers();
    bool connected() const;
    // Sends cmd to the object and waits; false when it failed (after executeCmd's box).
    bool execute(IfCmd* cmd, const QString& errorText);
    bool sendBlock(
        const QString& login, const QString& address, qint64 endTime, bool remove, const QString& errorText);

    HuxInterface* m_app = nullptr;
    QString m_name;
    IfObjectProxy* m_proxy = nullptr;
    bool m_vurServer = false;

    QLabel* m_networkHeader = nullptr;
    QCheckBox* m_enabledCheckBox = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLabel* m_proxyLabel = nullptr;
    QLineEdit* m_proxyEdit = nullptr;
    QLineEdit* m_interfaceEdit = nullptr;
    QPushButton* m_applyButton = nullptr;
    QLabel* m_userHeader = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QTableWidget* m_loggedTable = nullptr;
    QPushButton* m_blockUserButton = nullptr;
    QTableWidget* m_blockedTable = nullptr;
    QPushButton* m_addBlockadeButton = nullptr;
    QPushButton* m_editBlockadeButton = nullptr;
    QPushButton* m_removeBlockadeButton = nullptr;
    QLabel* m_descLabel = nullptr;
};
