#pragma once

#include "pos/qposrecords.h"
#include "qcontextdata.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVector>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QMessageBox>

#include <functional>

class ArchivePlayerInterface;
class HuxInterface;
class IfObjectProxy;
class QAction;
class QMenu;
class QPosDeviceBinding;
class QPosSearchForm;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
namespace QHuxUtils {
class CsvWriter;
}

// The columns of the POS browser's table.
struct QPosBrowserColumns
{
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
};

// The POS browser's results: the event queries of the bound device, the table whose rows unfold
// into their transaction, the columns the rows' types show (all but three hidden in the simplified
// view), the critical types' colour, the marks on the context's archive player and its seek, the
// drag of a terminal's camera, the row menu (the terminal's layout, the pictures) and the CSV
// records of a page.
class QPosBrowserResults : public QObject, public QPosBrowserColumns
{
    Q_OBJECT

public:
    static constexpr int TransactionLimit = 1000;

    // The view's one route for boxes and menus (its showBox and runMenu).
    struct Prompts
    {
        std::function<QMessageBox::StandardButton(
            QMessageBox::Icon, const QString& title, const QString& text, QMessageBox::StandardButtons)>
            box;
        std::function<QAction*(QMenu* menu, const QPoint& globalPos)> menu;
    };

    // The tree is the view's; the boxes and menus go the view's way, the runner's dialogs stand
    // over the view, and the marks and drags are the view's.
    QPosBrowserResults(HuxInterface* app, const QContextData& context, QPosDeviceBinding* binding,
        const QPosSearchForm* form, QTreeWidget* tree, QWidget* view, const Prompts& prompts);

    QTreeWidget* tree() const { return m_tree; }
    // The context's player ("archnum", the first without).
    ArchivePlayerInterface* player() const;

    // The server's configuration: the types' columns and names, the value and data columns' names.
    void setConfiguration(const QList<QPosEventTypeInfo>& configs, const QStringList& names);
    void setColumnNames(const QStringList& names);
    const QList<QPosEventTypeInfo>& eventConfigs() const { return m_eventConfigs; }
    const QStringList& eventNames() const { return m_eventNames; }
    // The terminals' cameras and their overlay cells, from "object.pos.manager".
    void queryCameras(IfObjectProxy* manager);

    void setCritical(const QSet<int>& types, const QColor& color);
    QSet<int> criticalTypes() const { return m_criticalTypes; }
    QColor criticalColor() const { return m_criticalColor; }
    bool isSimplifiedView() const { return m_simplified; }
    void setSimplifiedView(bool simplified);
    bool isTransactionView() const { return m_transactionView; }
    void setTransactionView(bool on) { m_transactionView = on; }

    // The request the pages, and the transactions' matching lines, are asked with.
    void setRequest(const QPosEventQueryRequest& request) { m_request = request; }
    const QPosEventQueryRequest& request() const { return m_request; }
    // The request's events from startAt on; false (the box said why) when there are none to use.
    // With cancelled, a query the user cancelled in its wait sets it and opens no failure box. With
    // failure, the box of a failure is left there to be opened later (an export's, once its
    // progress is gone) instead of being opened now.
    bool runQuery(QVector<QPosEventInfo>& list, qint64& total, qint64 startAt, int maxEventCount,
        qint64 groupId, bool transactionList, int posIndex, bool* cancelled = nullptr,
        std::function<void()>* failure = nullptr);

    // A page's events as rows in place of the last.
    void showEvents(const QVector<QPosEventInfo>& events);
    void setArchiveEvents(const QVector<QPosEventInfo>& events);
    void removeArchiveEvents();
    void hideDetailColumns();
    // One page's rows as the table would list them after the page's fill: its columns, its order.
    void writeEvents(QHuxUtils::CsvWriter& csv, const QVector<QPosEventInfo>& events) const;
    // The picture's tag of an article or cashier, once per page.
    QString imageTag(const QString& name, const QString& subdir) const;
    // The terminal's cameras in the 2x2 layout "layout.grid2x2c4.<device>.pos<n>", shown in the
    // context's window (the current one without).
    void showEventLayout(int posIndex);

public slots:
    void doubleClicked(QTreeWidgetItem* item, int column);
    void startDrag(QTreeWidgetItem* item, int column);
    void showTransaction(QTreeWidgetItem* item);
    void showTableContextMenu(const QPoint& position);

signals:
    // The pictures changed: the search is to run again.
    void searchAgain();

private:
    bool loadTransaction(int posIndex, qint64 groupId, QVector<QPosEventInfo>& list);
    QTreeWidgetItem* addEventItem(QTreeWidgetItem* parent, const QPosEventInfo& event, bool highlighted);
    // What a top-level row of the event shows in the column (display role); invalid when the
    // cell stays empty. The table and the CSV export both take their cells from here.
    QVariant cellValue(const QPosEventInfo& e, int column) const;
    // The columns shown for rows of these types: overview, terminal and time always, the rest by
    // the types' configurations unless the view is simplified.
    QVector<bool> shownColumns(const QSet<int>& types) const;
    void applyColumns(const QVector<bool>& shown);
    void updateColumns();
    int eventCamera(int posIndex) const;
    qint64 timeOffset() const;
    int archiveNumber() const;

    HuxInterface* m_app = nullptr;
    QContextData m_context;
    QPosDeviceBinding* m_binding = nullptr;
    const QPosSearchForm* m_form = nullptr;
    QTreeWidget* m_tree = nullptr;
    QWidget* m_view = nullptr;
    Prompts m_prompts;
    bool m_simplified = true;
    bool m_transactionView = false;
    bool m_fitPending = false;
    mutable QHash<QString, QString> m_tagCache;
    QStringList m_eventNames;
    QList<QPosEventTypeInfo> m_eventConfigs;
    QPosEventQueryRequest m_request;
    QFont m_detailFont;
    QMap<int, QPosCamOverlayInfo> m_cameras;
    QSet<int> m_criticalTypes;
    QColor m_criticalColor;
};
