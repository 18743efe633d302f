#pragma once

#include "browser/qsearchbrowser.h"
#include "dvralarms/qdvralarmmessages.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>

#include <functional>
#include <memory>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfDvrController;
class IfObjectProxy;
class LocalSettingsInterface;
class QComboBox;
class QCoreCallback;
class QDvrAlarmManager;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "DvrAlarmsBrowser": searches the central server's alarm history by time, user, status, severities
// and servers, lists up to 500 alarms, unfolds an edited alarm's history, changes a status from the
// row menu, marks the alarms on the view's archive player and exports the table as CSV. Searches
// are stored by name in the global group "dvrAlarmsSearches" (without their time range).
class QDvrAlarmsBrowser : public QSearchBrowser
{
    Q_OBJECT

public:
    static constexpr int Limit = 500;
    enum Column { SentAt, ConfirmedAt, Id, Alarm, Status, Dvr, Source, User, Severity, Message, ColumnCount };
    enum ItemType { ResultItem = 0, PlaceholderItem = 1 };

    QDvrAlarmsBrowser(QDvrAlarmManager* manager, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QDvrAlarmsBrowser() override;

    // The binary form of a stored search; an empty array when it cannot be written.
    static QByteArray encodeRequest(const QDvrAlarmBrowseReq& request);
    // The cleared record, then every field the bytes hold whole, up to the first that does not fit.
    static QDvrAlarmBrowseReq decodeRequest(const QByteArray& bytes);
    // The local time the time menu works from (the system clock when null).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    // The stored searches as the settings hold them: min(names, requests) entries.
    static QList<QPair<QString, QDvrAlarmBrowseReq>> readRequests(
        const QVariant& names, const QVariant& requests, bool* unequal = nullptr);

    QDvrAlarmBrowseReq currentRequest() const;
    void showResponse(const QDvrAlarmBrowseRes& response);
    QList<QDvrAlarmBrowseReq> requests() const { return m_requests.list(); }
    bool couplesToArchive() const { return useArchiveRange(); }
    // A status edit of the row as the dialog answered it.
    void editStatus(QTreeWidgetItem* item);

    QLineEdit* userEdit() const { return m_userEdit; }
    QComboBox* statusBox() const { return m_statusBox; }
    QListWidget* severityList() const { return m_severityList; }

public slots:
    void initStatusComboBox();
    void searchEvents();
    void archiveMapRangeChanged(qint64 begin, qint64 end);
    void requestActivated(int index) override;
    void showAlarmContextMenu(const QPoint& pos);
    void showModifiedAlarms(QTreeWidgetItem* item);
    void showSeverityContextMenu(const QPoint& pos);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void onTreeChanged();
    void refreshArchiveEvents(const QList<QDvrEvent>& events);
    void addPlaceholder(QTreeWidgetItem* item) const;
    // The columns' widths from the rows' texts; a column listed in shared shows only those texts.
    void resizeColumnsToTexts(const QList<QTreeWidgetItem*>& rows, const QHash<int, QStringList>& shared);
    QColor textColour() const;
    QDateTime now() const override;
    ArchivePlayerInterface* archivePlayer() const override;
    void storeCurrentSearch() override;

    QDvrAlarmManager* m_alarmManager = nullptr;
    QItemContext m_context;
    IfObjectProxy* m_proxy = nullptr;
    IfDvrController* m_controller = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    QStoredSearches<QDvrAlarmBrowseReq> m_requests { &encodeRequest, &decodeRequest };

    QLineEdit* m_userEdit = nullptr;
    QComboBox* m_statusBox = nullptr;
    QListWidget* m_severityList = nullptr;
    struct TextWidths;
    std::unique_ptr<TextWidths> m_widths;
};
