#pragma once

#include "pos/qposrecords.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>

class IfDeviceInfo;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTabBar;

// The POS browser's filters ("headerWidget"): the query fields (transaction, name, prices, a text
// column and two conditions on the columns), the event types, the terminals and the cashiers; in a
// compact view one of them at a time under a tab bar. It turns them into the filters of a request
// and a stored request back into them.
class QPosSearchForm : public QWidget
{
    Q_OBJECT

public:
    explicit QPosSearchForm(QWidget* parent);

    // The filters into the request: its types, terminals, cashiers, name ("%" around a name without
    // wildcards), transaction, prices in thousandths and the column conditions.
    void fillRequest(QPosEventQueryRequest& request) const;
    // A stored request's filters onto the form.
    void showRequest(const QPosEventQueryRequest& request);
    // The condition boxes' columns: the fixed ones, then the server's value and data columns named.
    void setColumnNames(const QStringList& names);
    // The supported types, all checked.
    void setEventTypes(const QList<QPosEventTypeInfo>& configs, const QStringList& names);
    // The device's terminals, all checked.
    void setTerminals(IfDeviceInfo* device);
    // The cashiers, unchecked; the tooltip of one who logged in shows the picture's tag of its name.
    void setCashiers(
        const QList<QPosCashierInfo>& cashiers, const std::function<QString(const QString&)>& picture);
    // The cashier's name, else its number.
    QString cashierName(qint64 id) const;
    void clearLists();
    // One panel at a time, the tab bar's, or all of them.
    void setCompact(bool compact);

    QTabBar* searchTab() const { return m_searchTab; }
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

private:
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
};
