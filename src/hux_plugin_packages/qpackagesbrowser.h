#pragma once

#include "browser/qsearchbrowser.h"
#include "dvrevents/qdvreventsmessages.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtCore/QDateTime>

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
class QGridLayoutSettings;
class QLineEdit;
class QPosCamMap;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "PackagesBrowser": the central server's package-tracking events (type 91) by time, package number,
// scanner and recording servers; the list, its CSV export, the marks on the archive player's time
// map, and on a double click the cameras of the event's point of sale in a two-by-two layout.
class QPackagesBrowser : public QSearchBrowser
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

    QPushButton* showHeaderButton() const { return hideButton(); }
    QLineEdit* userEdit() const { return m_userEdit; }
    QLineEdit* sourceNumberEdit() const { return m_sourceEdit; }
    bool hasProxy() const { return m_proxy != nullptr; }
    bool hasController() const { return m_dvrController != nullptr; }

public slots:
    void searchEvents();
    void archiveMapRangeChanged();
    void itemDoubleClicked(QTreeWidgetItem* item, int column = 0);
    void onDvrControllerChanged();

private:
    void buildForm();
    void init();
    void fillItem(QTreeWidgetItem* item, const QDvrEvent& event) const;
    void resizeColumns();
    void markTimeline(const QDvrEventBrowseRes& res);
    void fillLayout(QGridLayoutSettings* layout, IfDeviceInfo* device, const QList<int>& cameras);
    void refreshPosCamMap();
    QDateTime now() const override;
    ArchivePlayerInterface* archivePlayer() const override;
    int playerNumber() const;

    QPosCamMap* m_posCamMap = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfDvrController* m_dvrController = nullptr;
    QItemContext m_context;
    std::unique_ptr<QCoreCallback> m_callback;

    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_sourceEdit = nullptr;
};
