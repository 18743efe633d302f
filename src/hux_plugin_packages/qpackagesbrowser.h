#pragma once

#include "dvrevents/qdvreventsmessages.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfDvrController;
class IfObjectProxy;
class LocalSettingsInterface;
class QCoreCallback;
class QDateTimeEdit;
class QGridLayoutSettings;
class QLineEdit;
class QPosCamMap;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QXmlTreeWidget;

// "PackagesBrowser": the central server's package-tracking events (type 91) by time, package number,
// scanner and recording servers; the list, its CSV export, the marks on the archive player's time
// map, and on a double click the cameras of the event's point of sale in a two-by-two layout.
class QPackagesBrowser : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Limit = 500;
    static constexpr int PackageEventType = 91;
    enum Column { TimeColumn, IdColumn, DvrColumn, ScannerColumn, PackageColumn, MessageColumn, ColumnCount };

    QPackagesBrowser(const QString& eventsObject, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
        QWidget* parent = nullptr);
    ~QPackagesBrowser() override;

    void setPosCamMap(QPosCamMap* map);

    // The local time the time menu works from (the system clock when null); process-wide.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    QDvrEventBrowseReq fillQuery() const;
    void showResults(const QDvrEventBrowseRes& res);
    // The time menu's choice, as if it had been picked (the entry's text).
    void applyTimeEntry(const QString& entry);
    bool useArchiveRange() const { return m_useArchiveRange; }

    QPushButton* showHeaderButton() const { return m_showHeaderButton; }
    QToolButton* predefinedButton() const { return m_predefinedButton; }
    QDateTimeEdit* beginEdit() const { return m_beginEdit; }
    QDateTimeEdit* endEdit() const { return m_endEdit; }
    QPushButton* timeButton() const { return m_timeButton; }
    QPushButton* searchButton() const { return m_searchButton; }
    QWidget* headerWidget() const { return m_header; }
    QLineEdit* userEdit() const { return m_userEdit; }
    QLineEdit* sourceNumberEdit() const { return m_sourceEdit; }
    QXmlTreeWidget* dvrTree() const { return m_dvrTree; }
    QTreeWidget* results() const { return m_results; }
    bool hasProxy() const { return m_proxy != nullptr; }
    bool hasController() const { return m_dvrController != nullptr; }

public slots:
    void searchEvents();
    void exportToCSV();
    void showTimeMenu();
    void archiveMapRangeChanged();
    void itemDoubleClicked(QTreeWidgetItem* item, int column = 0);
    void showDvrsContextMenu(const QPoint& point);
    void onDvrControllerChanged();

private:
    void buildForm();
    void init();
    void fillItem(QTreeWidgetItem* item, const QDvrEvent& event) const;
    void resizeColumns();
    void markTimeline(const QDvrEventBrowseRes& res);
    void fillLayout(QGridLayoutSettings* layout, IfDeviceInfo* device, const QList<int>& cameras);
    void loadDvrTree();
    void setCheckedDvrs(const QStringList& ids);
    void refreshPosCamMap();
    ArchivePlayerInterface* player() const;
    int playerNumber() const;
    void logLine(const QString& text) const;

    HuxInterface* m_app = nullptr;
    QPosCamMap* m_posCamMap = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfDvrController* m_dvrController = nullptr;
    QItemContext m_context;
    std::unique_ptr<QCoreCallback> m_callback;
    bool m_useArchiveRange = false;

    QPushButton* m_showHeaderButton = nullptr;
    QToolButton* m_predefinedButton = nullptr;
    QDateTimeEdit* m_beginEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
    QPushButton* m_timeButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QWidget* m_header = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_sourceEdit = nullptr;
    QXmlTreeWidget* m_dvrTree = nullptr;
    QTreeWidget* m_results = nullptr;
};
