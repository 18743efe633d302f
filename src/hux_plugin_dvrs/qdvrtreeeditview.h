#pragma once

#include "qcontextdata.h"
#include "dialogs/qviewhooks.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QIcon>
#include <QtWidgets/QWidget>
#include <QtXml/QDomDocument>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfKolsGetServerStates2;
class IfObjectProxy;
class LocalSettingsInterface;
class QDvrTreeController;
class QLabel;
class QPoint;
class QPushButton;
class QTreeWidgetItem;
class QXmlComboBox;
class QXmlTreeWidget;
class ViewFactoryInterface;
struct QKolsGetServerStates2Response;

// The editor of a server list ("DvrTreeEditView.<controller object>"): groups and servers added,
// renamed, moved and removed, servers edited, and the servers this workstation connects to ticked
// (sent one second after the last tick). Parameters: "description" replaces the explanation,
// "checkConnections" checks, when the list's Close is pressed, that a changed choice of servers came
// up. Closing and destruction wait for nothing: a tick still pending goes without a wait.
class QDvrTreeEditView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int StateInterval = 1000;
    static constexpr int ServersToConnectDelay = 1000;
    // The connection check: ten steps of 500 ms.
    static constexpr int CheckSteps = 10;
    static constexpr int CheckStepMs = 500;

    QDvrTreeEditView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& parameters, QWidget* parent);
    ~QDvrTreeEditView() override;

    static ViewFactoryInterface* factory(HuxInterface* app, int flags);

    // The icon a state text gets: 0 none, 1 connected, 2 connecting, 3 failed.
    static int stateIconKind(const QString& state);

    QDvrTreeController* controller() const { return m_controller; }
    QXmlTreeWidget* treeWidget() const { return m_tree; }
    QXmlComboBox* groupComboBox() const { return m_combo; }
    QLabel* descriptionLabel() const { return m_descLabel; }
    QPushButton* button(const char* objectName) const;
    bool isServersToConnectPending() const { return m_serversToConnectTimer != nullptr; }

public slots:
    void setServersToConnect();
    void reloadTree();
    void refreshCheckboxes();
    void onDvrChanged(const QString& dvrId);
    void setCurrentGroup(const QString& group);
    void moveDvr(const QString& droppedObject, const QString& targetObject);
    void addGroup();
    void editGroup();
    void delGroup();
    void addDvr();
    void editDvr();
    void delDvr();
    void showEditButtonsForItem(const QString& object);
    void showContextMenu(const QPoint& pos);
    void checkConnections();
    // One tick of the state timer.
    void pollStates();
    // The host dialog's Close, while it is still open: a pending tick is sent and waited for, then
    // (with "checkConnections") the connections are checked.
    void closePressed();
    // The host dialog ended any way: a pending tick is sent without a wait.
    void hostFinished();

private:
    void buildForm();
    QIcon icon(const QString& name) const;
    void fillServerItem(QTreeWidgetItem* item);
    void resizeColumns();
    bool sendStateRequest();
    void applyServerStates(const QKolsGetServerStates2Response& response);
    QString currentParentId();
    QSet<QString> serversToConnectSnapshot();
    void onItemChanged(QTreeWidgetItem* item, int column);
    void rememberChecks();

    HuxInterface* m_app = nullptr;
    QXmlComboBox* m_combo = nullptr;
    QXmlTreeWidget* m_tree = nullptr;
    QLabel* m_descLabel = nullptr;
    QPushButton* m_addGroupButton = nullptr;
    QPushButton* m_editGroupButton = nullptr;
    QPushButton* m_delGroupButton = nullptr;
    QPushButton* m_addDvrButton = nullptr;
    QPushButton* m_editDvrButton = nullptr;
    QPushButton* m_delDvrButton = nullptr;
    QDvrTreeController* m_controller = nullptr;
    QDomDocument m_document;
    QString m_device;
    bool m_simple = true;
    IfObjectProxy* m_kolsProxy = nullptr;
    std::unique_ptr<QViewHooks::Timer> m_stateTimer;
    std::unique_ptr<QViewHooks::Timer> m_serversToConnectTimer;
    IfKolsGetServerStates2* m_pendingStates = nullptr;
    QIcon m_connectedIcon;
    QIcon m_connectingIcon;
    QIcon m_failedIcon;
    QContextData m_parameters;
    QSet<QString> m_initialServersToConnect;
    // The check state of each server as last set or sent, so that only the user's ticks (not the
    // rows' text and state updates) start the servers-to-connect timer.
    QHash<QString, int> m_knownChecks;
    bool m_settingChecks = false;
};
