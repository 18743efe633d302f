#pragma once

#include "database/qdatabaserecords.h"
#include "qcontextdata.h"

#include <QtWidgets/QWidget>

#include <functional>

class GlobalSettingsInterface;
class HuxInterface;
class IfCmd;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QHuxPluginDatabaseManager;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The event database of a server's database service ("DatabaseManagerConfigView.<object>", or the
// wizard form under "DatabaseManagerConfigViewWizard.<object>"): its type and connection, the
// automatic cleanup, an immediate cleanup and the loading of old-format data. Bound and loaded when
// built. The password stays masked and reaches no log or box.
class QDatabaseManagerConfigView : public QWidget
{
    Q_OBJECT

public:
    QDatabaseManagerConfigView(QHuxPluginDatabaseManager* plugin, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    ~QDatabaseManagerConfigView() override;

    // The cleanup's "now", in ms since 1970 (null restores the system clock).
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);

    // By the form's object name ("typeComboBox", "statusLabel", ...).
    QWidget* control(const QString& name) const;
    IfObjectProxy* proxy() const { return m_proxy; }
    bool isWizard() const { return m_wizard; }

public slots:
    void databaseTypeChanged(int type);
    void connectDatabase();
    void cleanDatabase();
    void browsePath();
    void convertDatabase();
    void applyChanges();
    void scheduleCleanup();

private:
    void setupUi();
    void connectProxy();
    void loadDatabase();
    void loadCleanupConfig();
    void loadStatus();
    bool isModified() const;
    void showStatus(const QString& text);
    // Sends the command (already created) and waits; true when it succeeded.
    bool run(IfCmd* cmd);
    template <class If> If* create();

    QHuxPluginDatabaseManager* m_plugin = nullptr;
    HuxInterface* m_app = nullptr;
    QString m_name;
    IfObjectProxy* m_proxy = nullptr;
    bool m_reconnectPrompt = false;
    bool m_wizard = false;
    QDatabaseConfig m_config;
    int m_databaseType = 0;

    QComboBox* m_type = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_dbnameLabel = nullptr;
    QLineEdit* m_dbname = nullptr;
    QPushButton* m_browse = nullptr;
    QLabel* m_hostLabel = nullptr;
    QLineEdit* m_host = nullptr;
    QLabel* m_portLabel = nullptr;
    QLineEdit* m_port = nullptr;
    QLabel* m_userLabel = nullptr;
    QLineEdit* m_user = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_automaticClean = nullptr;
    QSpinBox* m_automaticCleanDays = nullptr;
    QPushButton* m_apply = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_advancedLabel = nullptr;
    QPushButton* m_clean = nullptr;
    QPushButton* m_convert = nullptr;
};
