#pragma once

// "ReportDataView": the report browser of a server's reports object. It asks the object for the
// report types, a type's configuration and the recorder names, sends one ReportQuery per refresh
// and shows the answer as a table: a row per recorder, source and item, a column per time bucket,
// then "Total", "Minimum", "Maximum" and "Average". The report configuration view and the table
// editor host it and read the user's query back (currentQueryReq, currentQueryDevice). Of the search
// browsers it shares the CSV export (exportCsvFile); its range (days, months or years with their
// steps), its table and its server choice are its own.

#include "qcontextdata.h"
#include "report/qreportrecords.h"

#include <QtCore/QHash>
#include <QtWidgets/QTableWidgetItem>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfCmd;
class IfIoManager;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QXmlComboBox;
class QXmlTreeWidget;

// A value cell: sorts by its shown number, not by its text.
class QTableDoubleItem : public QTableWidgetItem
{
public:
    explicit QTableDoubleItem(const QString& text)
        : QTableWidgetItem(text, 0)
    {
    }
    bool operator<(const QTableWidgetItem& other) const override;
};

class QReportDataView : public QWidget
{
    Q_OBJECT

public:
    QReportDataView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QReportDataView() override;

    // The shown text of a value under a divisor: 0 and 1 (taken unsigned) leave it as it is;
    // 'g' with 6 digits below one million, 15 from there on, C-locale digits.
    static QString formatValue(qint64 value, qint64 divisor);
    // The column heading of a cell's date text under the query's scale and statistical flag;
    // a text of another form is shown unchanged.
    static QString bucketLabel(const QString& date, const QString& scale, bool groupByTime);

    QTableWidget* table() const { return m_table; }
    int rangeType() const { return m_rangeType; }
    bool hidesEmptyColumns() const { return m_hideEmptyColumns; }
    bool hasProxy() const { return m_proxy != nullptr; }

    // What a successful answer shows: the table of a query's cells (divided by the queried column
    // of the configurations fetched so far), and the recorders' names and tree.
    void showAnswer(const QReportQueryReq& req, const QList<QReportCell>& cells);
    void showDvrNames(const QReportGetDvrNamesRes& names);

public slots:
    void setCurrentQueryDevice(const QString& device);
    void setCurrentQueryReq(const QReportQueryReq& req);
    void refreshReportData();
    QReportQueryReq currentQueryReq() const;
    QString currentQueryDevice() const { return m_device; }
    void setReport(int index);
    void onScaleChanged(int index);
    void sendQuery();
    void exportCSV();
    void itemsContextMenu(const QPoint& pos);
    void nextDate();
    void prevDate();
    void groupByChanged();
    void configMenu();
    void updateReportData();
    void showOrHideEmptyColumns();
    void setRangeDay();
    void setRangeMonth();
    void setRangeYear();
    void currentServerChanged();

private:
    void buildControls();
    void fillServerList();
    void loadReportTypes();
    void loadDvrTree();
    void reload();
    void clearTable();
    // The range of the date edits: the first day and the day after the last (exclusive).
    void setQueryDates(QReportQueryReq& req) const;
    void fillTable(const QReportQueryReq& req, const QList<QReportCell>& cells, qint64 divisor);
    void addStatistics();
    void hideEmptyColumns();
    QString rowLabel(const QReportCell& cell, const QReportGetConfigRes* config) const;
    QTableDoubleItem* valueItem(qint64 value, qint64 divisor) const;
    qint64 selectedDivisor() const;
    void setRange(int type);
    void moveDates(int step);
    // Sends the command to the proxy and waits for it; false without a proxy or on failure.
    bool run(IfCmd* cmd, const QString& errorText);
    template <class I> I* create() const;

    HuxInterface* m_app = nullptr;
    IfIoManager* m_io = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_device;
    QHash<qint32, QReportGetConfigRes> m_reports;
    QHash<QString, QString> m_dvrNames;
    int m_rangeType = 0;
    bool m_hideEmptyColumns = true;

    QXmlComboBox* m_serverCombo = nullptr;
    QComboBox* m_reportCombo = nullptr;
    QComboBox* m_columnCombo = nullptr;
    QComboBox* m_scaleCombo = nullptr;
    QCheckBox* m_statistical = nullptr;
    QLabel* m_valueLabel = nullptr;
    QComboBox* m_valueCombo = nullptr;
    QListWidget* m_groupWidget = nullptr;
    QGroupBox* m_dvrBox = nullptr;
    QXmlTreeWidget* m_dvrTree = nullptr;
    QGroupBox* m_itemBox = nullptr;
    QListWidget* m_itemWidget = nullptr;
    QTabWidget* m_tabs = nullptr;
    QDateEdit* m_date1 = nullptr;
    QDateEdit* m_date2 = nullptr;
    QTableWidget* m_table = nullptr;
};
