#pragma once

#include "kolsusers/qkolsusersrecords.h"
#include "qcontextdata.h"
#include "qkolsusersedit.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeTableWidget;
class QToolBox;
class QTreeWidget;
class QTreeWidgetItem;

// "KolsUsersView.<users object>": the user accounts of one Kols recording server, read whole when
// the view opens and written back whole on its host's Apply. Passwords stay in masked fields and
// are never logged or shown elsewhere.
class QKolsUsersView : public QWidget
{
    Q_OBJECT

public:
    QKolsUsersView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& parameters, QWidget* parent = nullptr);
    ~QKolsUsersView() override;

    // The add and edit prompts (title, label, echo mode, start text): true and the answer when
    // confirmed. Tests answer them without a modal loop; null restores QInputDialog.
    using Prompt = std::function<bool(QWidget* parent, const QString& title, const QString& label,
        QLineEdit::EchoMode echo, QString& text)>;
    static void setPrompt(Prompt prompt);

    const QList<QKolsUser>& users() const { return m_users; }
    QTreeWidget* usersWidget() const { return m_usersWidget; }
    QTabWidget* tabWidget() const { return m_tabs; }
    QPushButton* addUserButton() const { return m_addUser; }
    QPushButton* delUserButton() const { return m_delUser; }
    QLineEdit* loginEdit() const { return m_login; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* repeatPasswordEdit() const { return m_repeat; }
    QLabel* passwordsErrorLabel() const { return m_passwordsError; }
    QCheckBox* autoLoginBox() const { return m_autoLogin; }
    QRadioButton* adminButton() const { return m_adminButton; }
    QRadioButton* userButton() const { return m_userButton; }
    QListWidget* channelList(int list) const { return m_channels[size_t(list)]; }
    QCheckBox* checkIpAddressBox() const { return m_ipCheck; }
    QTreeWidget* ipAddressesWidget() const { return m_ipAddresses; }
    QCheckBox* connectionTimeLimitBox() const { return m_connectionLimited; }
    QSpinBox* connectionTimeSpinBox() const { return m_connectionLimit; }
    QCheckBox* archBrowsingCheckBox() const { return m_archiveLimited; }
    QSpinBox* archBrowsingSpinBox() const { return m_archiveLimit; }
    QTimeTableWidget* timeTableWidget() const { return m_week; }
    QListWidget* specialRightsWidget() const { return m_rights; }
    QLabel* specialRightsLabel() const { return m_rightsLabel; }
    QCheckBox* checkingPresenceBox() const { return m_presence; }
    QSpinBox* checkEverySpinBox() const { return m_checkEvery; }
    QSpinBox* randomnessSpinBox() const { return m_randomness; }
    QSpinBox* alertAfterSpinBox() const { return m_alertAfter; }
    QCheckBox* logOutCheckBox() const { return m_logout; }

public slots:
    void applyChanges();
    void onCurrentUserChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void addUser();
    void removeUser();
    void passwordEditingFinished();
    void addIpAddress();
    void editIpAddress();
    void removeIpAddress();
    void onListWidgetMenuRequested(const QPoint& pos);

private:
    void buildForm();
    void connectForm();
    void loadUsers();
    void refreshUserList();
    void saveUser(int userIndex);
    void showUser(const QKolsUser& user);
    QKolsUsersEdit::Form readForm() const;
    void fillChannelList(QListWidget* list, const QString& prefix, const QString& kind, qint32 mask);
    QString channelName(const QString& kind, int index) const;
    void updateControls();
    void showError(const QString& text);
    bool ask(const QString& title, const QString& label, QLineEdit::EchoMode echo, QString& text);

    HuxInterface* m_app;
    IfObjectProxy* m_proxy = nullptr;
    QString m_objectName;
    QList<QKolsUser> m_users;
    // The recorder's whole list was read: Apply replaces the recorder's list with m_users, so a
    // list that failed or came cut short must not be applied.
    bool m_wholeList = false;
    // The form as it stood right after the current account was shown: what the operator changed
    // is told from it.
    QKolsUsersEdit::Form m_shown;

    QTreeWidget* m_usersWidget = nullptr;
    QPushButton* m_addUser = nullptr;
    QPushButton* m_delUser = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_repeat = nullptr;
    QLabel* m_passwordsError = nullptr;
    QCheckBox* m_autoLogin = nullptr;
    QRadioButton* m_adminButton = nullptr;
    QRadioButton* m_userButton = nullptr;
    QButtonGroup* m_userType = nullptr;
    QToolBox* m_toolBox = nullptr;
    std::array<QListWidget*, QKolsUsersEdit::ChannelListCount> m_channels {};
    QCheckBox* m_ipCheck = nullptr;
    QTreeWidget* m_ipAddresses = nullptr;
    QPushButton* m_addAddress = nullptr;
    QPushButton* m_editAddress = nullptr;
    QPushButton* m_delAddress = nullptr;
    QCheckBox* m_connectionLimited = nullptr;
    QSpinBox* m_connectionLimit = nullptr;
    QCheckBox* m_archiveLimited = nullptr;
    QSpinBox* m_archiveLimit = nullptr;
    QTimeTableWidget* m_week = nullptr;
    QListWidget* m_rights = nullptr;
    QLabel* m_rightsLabel = nullptr;
    QCheckBox* m_presence = nullptr;
    QSpinBox* m_checkEvery = nullptr;
    QSpinBox* m_randomness = nullptr;
    QSpinBox* m_alertAfter = nullptr;
    QCheckBox* m_logout = nullptr;
};
