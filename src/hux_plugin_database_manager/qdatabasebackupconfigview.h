#pragma once

#include "qcontextdata.h"

#include <QtCore/QDate>
#include <QtWidgets/QWidget>

#include <functional>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The backup of a server's event log into a second database ("DatabaseBackupConfigView.<object>"):
// the destination database, the plugins to back up, the date range, the optional cleanup, start,
// cancel and the progress, polled once a second while the service was reachable when the view was
// built. The destination password stays masked and reaches no log or box.
class QDatabaseBackupConfigView : public QWidget
{
    Q_OBJECT

public:
    QDatabaseBackupConfigView(HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    ~QDatabaseBackupConfigView() override;

    // Today's local date for the default range (null restores the system clock).
    using Today = std::function<QDate()>;
    static void setToday(Today today);

    QWidget* control(const QString& name) const;
    IfObjectProxy* proxy() const { return m_proxy; }
    bool inProgress() const { return m_inProgress; }
    bool isPolling() const;

public slots:
    void databaseTypeChanged(int type);
    void startBackup();
    void cancelBackup();
    void checkBackupState();
    void setMinimumEndDate(const QDate& date);
    void browsePath();
    void showPluginsContextMenu(const QPoint& pos);

private:
    void setupUi();
    void loadPlugins();
    void loadDestination();
    void showState(const QString& text, int progress, bool finished);

    IfObjectProxy* m_proxy = nullptr;
    QTimer* m_timer = nullptr;
    HuxInterface* m_app = nullptr;
    QString m_name;
    bool m_inProgress = false;

    QComboBox* m_type = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QPushButton* m_browse = nullptr;
    QLabel* m_hostLabel = nullptr;
    QLineEdit* m_host = nullptr;
    QLabel* m_portLabel = nullptr;
    QLineEdit* m_port = nullptr;
    QLabel* m_userLabel = nullptr;
    QLineEdit* m_user = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QDateEdit* m_startDate = nullptr;
    QDateEdit* m_endDate = nullptr;
    QListWidget* m_plugins = nullptr;
    QCheckBox* m_cleanup = nullptr;
    QProgressBar* m_progress = nullptr;
    QPlainTextEdit* m_statusEdit = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
};
