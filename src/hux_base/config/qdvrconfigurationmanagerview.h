#pragma once

#include "qcontextdata.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfDvrConfigGetUpdateStatus;
class IfIoManager;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QCoreCallback;
class QMenu;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;
class ViewFactoryInterface;
struct QDvrConfigStatus;

// The central server's synchronisation of its recording servers' databases: the daily hour, an
// update of all or of the selected servers, and the state of each server's last update, asked
// for again 1.5 s after each answer while the page is visible. Opened as
// "DvrConfigurationManagerView.<object name>"; every command goes to that object.
class QDvrConfigurationManagerView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PollInterval = 1500;

    QDvrConfigurationManagerView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QDvrConfigurationManagerView() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    // How the next status query is scheduled; tests hold the callback and fire it themselves.
    using TimerStarter = std::function<void(QObject* owner, int ms, std::function<void()> fire)>;
    static void setTimerStarter(TimerStarter starter);
    // How the context menu is shown; tests choose an entry without a popup.
    using MenuRunner = std::function<QAction*(QMenu* menu, const QPoint& at)>;
    static void setMenuRunner(MenuRunner runner);

    QCheckBox* syncCheckBox() const { return m_syncCheckBox; }
    QTimeEdit* syncTimeEdit() const { return m_syncTimeEdit; }
    QPushButton* applyButton() const { return m_applyButton; }
    QPushButton* updateAllNowButton() const { return m_updateAllNowButton; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QTreeWidget* syncStatusWidget() const { return m_syncStatusWidget; }
    QString objectNameOfPage() const { return m_objectName; }
    bool hasPendingStatus() const { return m_getStatusCmd != nullptr; }

    // The row of one status record: created on first sight of its id, updated afterwards.
    void mergeStatus(const QVector<QDvrConfigStatus>& list);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void setSyncHour();
    void getUpdateStatus();
    void updateSelectedDvrs();
    void updateSelectedDvrsFull();
    void clearStatusWidget();
    void updateAllDvrs();
    void showContextMenu();

private:
    void buildForm();
    void loadSyncHour();
    void onStatusDone();
    void dropPendingStatus();
    void sendUpdate(const QStringList& ids, bool full);
    IfIoManager* messages() const;

    HuxInterface* m_app = nullptr;
    QString m_objectName;
    IfObjectProxy* m_proxy = nullptr;
    IfDvrConfigGetUpdateStatus* m_getStatusCmd = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    // A row and the values it shows; kept beside the item, since every item data change is a
    // change signal for the view.
    struct Row
    {
        QTreeWidgetItem* item = nullptr;
        qint32 status = 0;
        qint64 lastTry = 0;
        qint64 lastSuccess = 0;
    };
    QHash<QString, Row> m_rows;
    // Shown times by minute (by millisecond when the format shows seconds), for the format below.
    QHash<qint64, QString> m_timeTexts;
    QString m_timeFormat;

    QCheckBox* m_syncCheckBox = nullptr;
    QTimeEdit* m_syncTimeEdit = nullptr;
    QPushButton* m_applyButton = nullptr;
    QPushButton* m_updateAllNowButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QTreeWidget* m_syncStatusWidget = nullptr;
};
