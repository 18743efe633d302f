#pragma once

#include "pos/qposrecords.h"
#include "qcontextdata.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <functional>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class LocalSettingsInterface;
class QComboBox;
class QDateTimeEdit;
class QIODevice;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPosImagesClient;
class QProgressDialog;
class QPushButton;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace QHuxUtils {
class CsvWriter;
}

// "PosBrowserView": searches the stored events of one device's POS terminals ("object.pos" of the
// device), page by page, into a 27-column table whose rows expand into their transaction; marks the
// found events on the context's archive player, seeks it on a double click, keeps named searches and
// the critical event types in the global group "posSearches" and exports every page as CSV. A view
// named "PosBrowserView..<device>" stays on that device; "PosBrowserView" alone follows the
// current item's device.
class QPosBrowserView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PageSize = 200;
    static constexpr int TransactionLimit = 1000;
    enum Column {
        OverviewColumn,
        IdColumn,
        TypeColumn,
        PosColumn,
        TimeColumn,
        TransactionColumn,
        NameColumn,
        QuantityColumn,
        UnitPriceColumn,
        TotalPriceColumn,
        TaxColumn,
        DiscountColumn,
        ToPayColumn,
        PaymentColumn,
        PaymentTypeColumn,
        ChangeColumn,
        CardColumn,
        CodeColumn,
        CashierColumn,
        Value1Column,
        Data1Column = Value1Column + 4,
        ColumnCount = Data1Column + 4
    };

    QPosBrowserView(const QString& serverObject, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QPosBrowserView() override;

    // What the tests answer in place of the user; unset members use the real dialogs.
    struct Hooks
    {
        std::function<bool(QWidget* parent, const QString& title, const QString& label, QString& text)>
            askText;
        std::function<QString(QWidget* parent, const QString& title, const QString& filter)> saveFileName;
        std::function<QMessageBox::StandardButton(
            QMessageBox::Icon, const QString& title, const QString& text, QMessageBox::StandardButtons)>
            message;
        std::function<QAction*(QMenu* menu, const QPoint& globalPos)> runMenu;
        std::function<bool(QWidget* dialog)> runDialog; // true: accepted
        std::function<void(const QString& mimeText)> drag;
        std::function<void(QProgressDialog* progress, int page)> progress;
    };
    static void setHooks(const Hooks& hooks);
    static Hooks& hooksStore();

    // The binary form of a saved search, and its reading: the fields that the bytes hold completely
    // over a cleared request.
    static QByteArray encodeRequest(const QPosEventQueryRequest& request);
    static QPosEventQueryRequest decodeRequest(const QByteArray& bytes);
    static QPosEventQueryRequest clearedRequest();

    QString deviceId() const { return m_deviceId; }
    bool isLoaded() const { return m_loaded; }
    int page() const { return m_page; }
    int lastPage() const { return m_lastPage; }
    QPosEventQueryRequest currentRequest() const { return m_request; }
    QList<QPosEventQueryRequest> requests() const { return m_requests; }
    QSet<int> criticalTypes() const { return m_criticalTypes; }
    QColor criticalColor() const { return m_criticalColor; }
    bool isSimplifiedView() const { return m_simplified; }
    bool isTransactionView() const { return m_transactionView; }
    QPosImagesClient* imagesClient() const { return m_images; }
    // The search form as a request (what a search sends, before its page).
    QPosEventQueryRequest fillRequest() const;

    QTreeWidget* treeWidget() const { return m_tree; }
    QLabel* infoLabel() const { return m_infoLabel; }
    QLabel* pageLabel() const { return m_pageLabel; }
    QPushButton* prevButton() const { return m_prevButton; }
    QPushButton* nextButton() const { return m_nextButton; }
    QComboBox* requestBox() const { return m_requestBox; }
    QDateTimeEdit* beginEdit() const { return m_beginEdit; }
    QDateTimeEdit* endEdit() const { return m_endEdit; }
    QLineEdit* transactionEdit() const { return m_transactionEdit; }
    QLineEdit* nameEdit() const { return m_nameEdit; }
    QLineEdit* minPriceEdit() const { return m_minPriceEdit; }
    QLineEdit* maxPriceEdit() const { return m_maxPriceEdit; }
    QComboBox* colNameBox(int n) const { return n == 1 ? m_colName1 : n == 2 ? m_colName2 : m_colName3; }
    QComboBox* compareBox(int n) const { return n == 1 ? m_compare1 : m_compare2; }
    QLineEdit* colDataEdit(int n) const { return n == 1 ? m_colData1 : n == 2 ? m_colData2 : m_colData3; }
    QListWidget* eventTypeWidget() const { return m_typeList; }
    QListWidget* posWidget() const { return m_posList; }
    QListWidget* cashiersWidget() const { return m_cashierList; }
    QWidget* headerWidget() const { return m_header; }
    QTabBar* searchTab() const { return m_searchTab; }

public slots:
    void loadRequestsSettings();
    void currentDeviceChanged();
    void searchEvents();
    void exportList();
    void nextPage();
    void prevPage();
    void doubleClicked(QTreeWidgetItem* item, int column);
    void startDrag(QTreeWidgetItem* item, int column);
    void showTypesContextMenu(const QPoint& position);
    void showPosContextMenu(const QPoint& position);
    void showCashiersContextMenu(const QPoint& position);
    void showTableContextMenu(const QPoint& position);
    void searchTabChanged();
    void showOrHideHeader();
    void changeViewType();
    void changeTransactionView();
    void showTransaction(QTreeWidgetItem* item);
    void addRequest();
    void delRequest();
    void requestActivated(int index);
    void archiveMapRangeChanged();
    void showTimeMenu();
    void showConfigMenu();
    void setCriticalEvents();

public:
    // The time menu's choice, as if it had been picked (the entries' texts).
    void applyTimeEntry(const QString& entry);
    void setUseArchiveRange(bool use);
    // A page load as the critical-event change runs it; false when it failed.
    bool loadPage(int page, bool withArchiveEvents);
    // The terminal's cameras in the 2x2 layout "layout.grid2x2c4.<device>.pos<n>", shown in the
    // context's window (the current one without).
    void showEventLayout(int posIndex);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void loadCriticalEvents();
    void saveRequestsSettings();
    void loadPosConfiguration();
    void fillEventTypeList();
    void fillPosList();
    void applyColumnNames();
    void queryCashiers();
    void queryCameraOverlays(IfObjectProxy* manager);
    IfObjectProxy* findObject(const QString& object) const;
    bool runQuery(QVector<QPosEventInfo>& list, qint64& total, qint64 startAt, int maxEventCount,
        qint64 groupId, bool transactionList, int posIndex);
    bool loadTransaction(int posIndex, qint64 groupId, QVector<QPosEventInfo>& list);
    // A page's events as the server answers them; an empty page is said in a box.
    bool fetchPage(int page, QVector<QPosEventInfo>& list, qint64& total);
    void moveToPage(int target);
    void updatePageLabel();
    void showEvents(const QVector<QPosEventInfo>& events);
    QTreeWidgetItem* addEventItem(QTreeWidgetItem* parent, const QPosEventInfo& event, bool highlighted);
    // What a top-level row of the event shows in the column (display role); invalid when the
    // cell stays empty. The table and the CSV export both take their cells from here.
    QVariant cellValue(const QPosEventInfo& e, int column) const;
    // The columns shown for rows of these types: overview, terminal and time always, the rest by
    // the types' configurations unless the view is simplified.
    QVector<bool> shownColumns(const QSet<int>& types) const;
    void applyColumns(const QVector<bool>& shown);
    void hideDetailColumns();
    void updateColumns();
    void setArchiveEvents(const QVector<QPosEventInfo>& events);
    void removeArchiveEvents();
    int eventCamera(int posIndex) const;
    QString videoChannel(int camera) const;
    QString imageTag(const QString& name, const QString& subdir) const;
    QString cashierName(qint64 id) const;
    ArchivePlayerInterface* player() const;
    qint64 timeOffset() const;
    QString typeName(int type) const;
    void reset();
    void logWarning(const QString& text) const;
    QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    QAction* runMenu(QMenu* menu, const QPoint& globalPos);
    // One page's rows as the table would list them after the page's fill: its columns, its order.
    void writeEvents(QHuxUtils::CsvWriter& csv, const QVector<QPosEventInfo>& events) const;

    HuxInterface* m_app = nullptr;
    GlobalSettingsInterface* m_settings = nullptr;
    QContextData m_context;
    bool m_loaded = false;
    bool m_useArchiveRange = false;
    int m_page = 0;
    int m_lastPage = 0;
    IfDeviceInfo* m_device = nullptr;
    QString m_deviceId;
    bool m_followsCurrent = false;
    bool m_simplified = true;
    bool m_transactionView = false;
    bool m_fitPending = false;
    mutable QHash<QString, QString> m_tagCache;
    QPosImagesClient* m_images = nullptr;
    QStringList m_eventNames;
    QStringList m_columnNames;
    QList<QPosEventTypeInfo> m_eventConfigs;
    QPosEventQueryRequest m_request;
    QList<QPosEventQueryRequest> m_requests;
    QFont m_detailFont;
    QMap<int, QPosCamOverlayInfo> m_cameras;
    QSet<int> m_criticalTypes;
    QColor m_criticalColor;

    QPushButton* m_hideButton = nullptr;
    QComboBox* m_requestBox = nullptr;
    QToolButton* m_configButton = nullptr;
    QLabel* m_beginLabel = nullptr;
    QLabel* m_endLabel = nullptr;
    QDateTimeEdit* m_beginEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
    QToolButton* m_timeButton = nullptr;
    QPushButton* m_prevButton = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QWidget* m_header = nullptr;
    QTabBar* m_searchTab = nullptr;
    QWidget* m_queryWidget = nullptr;
    QListWidget* m_typeList = nullptr;
    QListWidget* m_posList = nullptr;
    QListWidget* m_cashierList = nullptr;
    QLineEdit* m_transactionEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_minPriceEdit = nullptr;
    QLineEdit* m_maxPriceEdit = nullptr;
    QComboBox* m_colName1 = nullptr;
    QComboBox* m_colName2 = nullptr;
    QComboBox* m_colName3 = nullptr;
    QComboBox* m_compare1 = nullptr;
    QComboBox* m_compare2 = nullptr;
    QLineEdit* m_colData1 = nullptr;
    QLineEdit* m_colData2 = nullptr;
    QLineEdit* m_colData3 = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_infoLabel = nullptr;
};
