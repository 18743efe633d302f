#pragma once

#include "dvrevents/qdvreventsmessages.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtWidgets/QWidget>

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
class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QXmlComboBox;
class QXmlTreeWidget;

// "DvrEventsBrowser" and "DvrEventsBrowserConfig": searches the system events of an events object by
// time, type, severity, user and servers or channels, lists the answer, marks it on the view's
// archive player and exports it as CSV. Searches are kept by name in the global group
// "dvrEventSearches". With an events object name the view works on the central server through the
// server controller; with an empty one the view name's "<object>..<device>" names the object and the
// device, whose sub-devices are offered.
class QDvrEventsBrowser : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Limit = 500;
    QDvrEventsBrowser(const QString& eventsObject, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QDvrEventsBrowser() override;

    // The binary form of a stored search; an empty array when it cannot be written.
    static QByteArray encodeRequest(const QDvrEventBrowseReq& request);
    // The defaults, then every field that the bytes hold completely.
    static QDvrEventBrowseReq decodeRequest(const QByteArray& bytes);
    // The local time the time menu works from (the system clock when null).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    QDvrEventBrowseReq currentRequest() const;
    void applyRequest(const QDvrEventBrowseReq& request);
    // The time menu's choice, as if it had been picked (the menu's entry texts).
    void applyTimeEntry(const QString& entry);
    QList<QDvrEventBrowseReq> requests() const { return m_requests; }
    QString deviceId() const { return m_deviceId; }

    QComboBox* predefinedBox() const { return m_predefinedBox; }
    QDateTimeEdit* beginEdit() const { return m_beginEdit; }
    QDateTimeEdit* endEdit() const { return m_endEdit; }
    QXmlComboBox* dvrBox() const { return m_dvrBox; }
    QXmlTreeWidget* dvrTree() const { return m_dvrTree; }
    QListWidget* typesList() const { return m_typesList; }
    QListWidget* severityList() const { return m_severityList; }
    QLineEdit* userEdit() const { return m_userEdit; }
    QTreeWidget* results() const { return m_results; }
    QWidget* headerWidget() const { return m_header; }

public slots:
    void searchEvents();
    void exportToCSV();
    void addRequest();
    void delRequest();
    void requestActivated(int index);
    void showSeverityContextMenu(const QPoint& pos);
    void showTypesContextMenu(const QPoint& pos);
    void showDvrsContextMenu(const QPoint& pos);
    void doubleClicked(QTreeWidgetItem* item, int column);
    void showTimeMenu();
    void showOrHideHeader();
    void archiveMapRangeChanged();
    void selectedDvrChanged();
    void refreshEventTypesWidget();
    void selectedDvrsOrChannelsChanged(QTreeWidgetItem* item, int column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void loadRequests();
    void saveRequests();
    bool isMultipleDvrSelection() const;
    QSet<int> eventTypesOfSelection() const;
    void refreshDvrComboBox();
    void refreshDvrTree();
    void showResults(const QDvrEventBrowseRes& res);
    void markEventsOnArchive(const QDvrEventBrowseRes& res);
    void resizeResultColumns();
    ArchivePlayerInterface* player() const;
    int playerNumber() const;
    void logAssert(const QString& text) const;

    HuxInterface* m_app;
    QItemContext m_context;
    IfDvrController* m_controller = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    QList<QDvrEventBrowseReq> m_requests;
    bool m_useArchiveRange = false;
    QString m_deviceId;
    QString m_deviceType;
    GlobalSettingsInterface* m_searches = nullptr;

    QPushButton* m_hideButton = nullptr;
    QComboBox* m_predefinedBox = nullptr;
    QToolButton* m_predefinedButton = nullptr;
    QDateTimeEdit* m_beginEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
    QPushButton* m_timeButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QWidget* m_header = nullptr;
    QXmlComboBox* m_dvrBox = nullptr;
    QXmlTreeWidget* m_dvrTree = nullptr;
    QListWidget* m_typesList = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QListWidget* m_severityList = nullptr;
    QTreeWidget* m_results = nullptr;
};
