#pragma once

#include "dialogs/qviewhooks.h"

#include "qcontextdata.h"
#include "qserverrowsizes.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfKolsGetServerStates2;
class IfObjectProxy;
class LocalSettingsInterface;

class QLabel;
class QPushButton;
class QServerInfoView;
class QSetServerDialog;
class QVBoxLayout;
class ViewFactoryInterface;

// The Kols connection manager's list of recorders ("KolsManagerConfig.<manager object>"): every
// change goes at once as a command to the manager; the states are polled on a timer.
class QKolsConfigurationView : public QWidget
{
    Q_OBJECT

public:
    QKolsConfigurationView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QKolsConfigurationView() override;

    static ViewFactoryInterface* factory(HuxInterface* app, int flags);
    // The poll period for that many rows: 1000 / rows ms.
    static int pollPeriod(int rows) { return rows > 0 ? 1000 / rows : 0; }
    // "kols." and the number, zero-padded to three digits.
    static QString serverId(int number);

    const QList<QServerInfoView*>& rows() const { return m_views; }
    const QStringList& ids() const { return m_ids; }
    // The running poll's period, -1 without one.
    int pollInterval() const { return m_timer ? m_period : -1; }
    bool hasPendingStates() const { return m_stateCmd != nullptr; }
    // The request out has its answer, which the next tick applies.
    bool pendingStatesAnswered() const;
    QPushButton* addButton() const { return m_addButton; }
    // Shown instead of a working "Add server" when the server list owns the servers.
    QLabel* serverListNote() const { return m_serverListNote; }
    // The engine's server-list controller owns the recording servers: the manager then loads none of
    // its own at the start, so a server added here would be gone after a restart.
    bool serverListOwnsServers() const;

public slots:
    void initView();
    void addServer();
    void editServer(const QString& id);
    void removeServer(const QString& id);
    void removeServerView(const QString& id);
    // One tick of the state poll.
    void pollStates();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    bool canChange() const;
    // Rows that came into view show their kept states; all = every row (the width changed).
    void showPendingStates(bool all);
    QServerInfoView* addRow(
        const QString& id, const QString& address, int port, const QString& login, const QString& password);
    void startPolling();
    void stopPolling();
    // The state column's width changed: every row's label answers anew, at most once per answer.
    void relayoutStates();
    QServerRowSizes::Sizes measureRow(int width, const QString& state);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QList<QServerInfoView*> m_views;
    QStringList m_ids;
    IfKolsGetServerStates2* m_stateCmd = nullptr;
    std::unique_ptr<QViewHooks::Timer> m_timer;
    int m_period = 0;
    QPushButton* m_addButton = nullptr;
    QLabel* m_serverListNote = nullptr;
    QVBoxLayout* m_serverInfoLayout = nullptr;
    QWidget* m_contents = nullptr;
    QWidget* m_viewport = nullptr;
    int m_contentsWidth = -1;
    QServerRowSizes m_rowSizes;
    bool m_columnChanged = false;
    QServerInfoView* m_probe = nullptr;
    // Position of each id in the rows, for matching a state answer.
    QHash<QString, int> m_rowOfId;
};
