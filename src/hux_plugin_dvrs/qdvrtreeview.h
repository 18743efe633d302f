#pragma once

#include "qcontextdata.h"
#include "dialogs/qviewhooks.h"

#include <QtCore/QBitArray>
#include <QtGui/QIcon>
#include <QtWidgets/QWidget>
#include <QtXml/QDomDocument>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfIoManager;
class IfKolsGetServerStates2;
class IfObjectProxy;
class LocalSettingsInterface;
class QDvrTreeController;
class QPushButton;
class QTreeWidgetItem;
class QXmlComboBox;
class QXmlTreeWidget;
class ViewFactoryInterface;
struct QKolsGetServerStates2Response;

// A server list as a tree of groups and servers below a chosen group: connection data, the polled
// connection state, type, last alarm and the last report's figures. Opened as "DvrTreeView" or
// "DvrListView", optionally followed by "." and a controller object name (the local controller
// "object.dvrController..hux" without one). Editing entries appear in administrator mode only.
class QDvrTreeView : public QWidget
{
    Q_OBJECT

public:
    enum Column {
        NameColumn,
        DescriptionColumn,
        AddressColumn,
        PortColumn,
        BackupPortColumn,
        StateColumn,
        TypeColumn,
        ReportIntervalColumn,
        LastAlarmColumn,
        AppUptimeColumn,
        SysUptimeColumn,
        RecordTimeColumn,
        RecordSizeColumn,
        RecordUsedColumn,
        ColumnCount
    };
    static constexpr int PollInterval = 500;

    QDvrTreeView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QDvrTreeView() override;

    static ViewFactoryInterface* factory(HuxInterface* app, int flags);
    // The texts of the report columns: minutes as days and hours, hours and minutes, or minutes;
    // megabytes as gigabytes with three decimals.
    static QString durationText(int minutes);
    static QString recordSizeText(int megabytes);

    QDvrTreeController* controller() const { return m_controller; }
    QXmlTreeWidget* treeWidget() const { return m_tree; }
    QXmlComboBox* comboBox() const { return m_combo; }
    QPushButton* editButton() const { return m_editButton; }
    QString editViewName() const { return m_editViewName; }
    bool isPolling() const { return m_stateTimer != nullptr; }
    bool hasPendingStateRequest() const { return m_pendingStates != nullptr; }

public slots:
    void reloadTree();
    void onDvrChanged(const QString& dvrId);
    void setCurrentGroup(const QString& group);
    void contextMenuForItem(const QString& object);
    void editDvrs();
    void chooseColumns();
    // One tick of the state poll.
    void pollStates();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    bool isServerManager() const;
    bool isAdmin() const;
    QIcon icon(const QString& name) const;
    void fillServerItem(QTreeWidgetItem* item);
    void resizeColumns();
    void sendStateRequest();
    void startPolling();
    void stopPolling();
    void applyServerStates(const QKolsGetServerStates2Response& response);
    QBitArray storedColumns();

    HuxInterface* m_app = nullptr;
    IfIoManager* m_io = nullptr;
    QXmlComboBox* m_combo = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_columnsButton = nullptr;
    QXmlTreeWidget* m_tree = nullptr;
    QDvrTreeController* m_controller = nullptr;
    QDomDocument m_document;
    IfObjectProxy* m_kolsProxy = nullptr;
    std::unique_ptr<QViewHooks::Timer> m_stateTimer;
    IfKolsGetServerStates2* m_pendingStates = nullptr;
    QIcon m_connectedIcon;
    QIcon m_connectingIcon;
    QIcon m_failedIcon;
    QString m_editViewName;
    std::unique_ptr<LocalSettingsInterface> m_settings;
};
