#include "qpossearchform.h"

#include "interfaces/ifdeviceinfo.h"
#include "qhuxutils.h"
#include "qposamount.h"
#include "qposeventtypescolordialog.h"
#include "widgets/qflowlayout.h"

#include <QtCore/QBitArray>
#include <QtCore/QDateTime>
#include <QtGui/QDoubleValidator>
#include <QtGui/QIntValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

namespace {

QListWidgetItem* checkItem(QListWidget* list, const QString& text, const QVariant& data, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, data);
    return item;
}

// Decimals of a condition column: counts are whole numbers, every other column is in thousandths.
int decimalsOf(const QString& column)
{
    return column == QLatin1String("transactionId") || column == QLatin1String("value1") ? 0 : 3;
}

} // namespace

QPosSearchForm::QPosSearchForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("headerWidget"));
    setMinimumHeight(130);
    auto* headerLayout = new QVBoxLayout(this);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    m_searchTab = new QTabBar(this);
    m_searchTab->setObjectName(QStringLiteral("searchTab"));
    headerLayout->addWidget(m_searchTab);
    auto* panels = new QFlowLayout();
    m_queryWidget = new QWidget(this);
    m_queryWidget->setObjectName(QStringLiteral("queryWidget"));
    auto* grid = new QGridLayout(m_queryWidget);
    auto edit = [this](const char* name, const QString& tip) {
        auto* e = new QLineEdit(m_queryWidget);
        e->setObjectName(QString::fromLatin1(name));
        if (!tip.isEmpty())
            e->setToolTip(tip);
        return e;
    };
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(m_queryWidget);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    m_transactionEdit = edit("transactionEdit", QString());
    m_transactionEdit->setValidator(new QIntValidator(m_transactionEdit));
    m_nameEdit = edit("nameEdit", tr("Name"));
    m_minPriceEdit = edit("minPriceEdit", tr("Minimum price"));
    m_maxPriceEdit = edit("maxPriceEdit", tr("Maximum price"));
    m_colName3 = combo("colNameBox3");
    m_colData3 = edit("colDataEdit3", tr("Card Number"));
    m_colName1 = combo("colNameBox1");
    m_compare1 = combo("compareBox1");
    m_colData1 = edit("colDataEdit1", QString());
    m_colName2 = combo("colNameBox2");
    m_compare2 = combo("compareBox2");
    m_colData2 = edit("colDataEdit2", QString());
    for (QLineEdit* e : { m_minPriceEdit, m_maxPriceEdit, m_colData1, m_colData2 })
        e->setValidator(new QDoubleValidator(e));
    for (QComboBox* c : { m_compare1, m_compare2 })
        c->addItems({ QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("=") });
    // The column names keep their width; the value fields beside them give way.
    for (QComboBox* c : { m_colName1, m_colName2, m_colName3, m_compare1, m_compare2 })
        c->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    grid->addWidget(new QLabel(tr("Transaction:"), m_queryWidget), 0, 0);
    grid->addWidget(m_transactionEdit, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Name:"), m_queryWidget), 1, 0);
    grid->addWidget(m_nameEdit, 1, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Min. price:"), m_queryWidget), 2, 0);
    grid->addWidget(m_minPriceEdit, 2, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Max. price:"), m_queryWidget), 3, 0);
    grid->addWidget(m_maxPriceEdit, 3, 1, 1, 2);
    grid->addWidget(m_colName3, 4, 0);
    grid->addWidget(m_colData3, 4, 1, 1, 2);
    grid->addWidget(m_colName1, 5, 0);
    grid->addWidget(m_compare1, 5, 1);
    grid->addWidget(m_colData1, 5, 2);
    grid->addWidget(m_colName2, 6, 0);
    grid->addWidget(m_compare2, 6, 1);
    grid->addWidget(m_colData2, 6, 2);
    auto list = [this](const char* name) {
        auto* l = new QListWidget(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        l->setSelectionMode(QAbstractItemView::NoSelection);
        // The list's own selection menu.
        connect(l, &QWidget::customContextMenuRequested, l,
            [l](const QPoint& position) { QHuxUtils::listSelectionMenu(l, position, l); });
        return l;
    };
    m_typeList = list("eventTypeWidget");
    m_typeList->setSortingEnabled(true);
    m_posList = list("posWidget");
    m_cashierList = list("cashiersWidget");
    panels->addWidget(m_queryWidget);
    panels->addWidget(m_typeList);
    panels->addWidget(m_posList);
    panels->addWidget(m_cashierList);
    headerLayout->addLayout(panels);
    for (const QString& tab : { tr("Query"), tr("Type"), tr("POS"), tr("Cashier") })
        m_searchTab->addTab(tab);
    m_searchTab->setExpanding(false);
    m_searchTab->setUsesScrollButtons(false);
}

void QPosSearchForm::fillRequest(QPosEventQueryRequest& request) const
{
    for (int i = 0; i < m_typeList->count(); ++i) {
        if (m_typeList->item(i)->checkState() == Qt::Checked)
            request.eventTypes << m_typeList->item(i)->data(Qt::UserRole).toInt();
    }
    request.name = m_nameEdit->text();
    if (!request.name.isEmpty() && !request.name.contains(QLatin1Char('%'))
        && !request.name.contains(QLatin1Char('_')))
        request.name = QLatin1Char('%') + request.name + QLatin1Char('%');
    for (int i = 0; i < m_posList->count(); ++i) {
        if (m_posList->item(i)->checkState() == Qt::Checked)
            request.posId << m_posList->item(i)->data(Qt::UserRole).toLongLong();
    }
    if (!m_transactionEdit->text().isEmpty()) {
        bool ok = false;
        const qint64 number = m_transactionEdit->text().toLongLong(&ok);
        if (ok)
            request.transactionId = number;
    }
    QPosAmount::fromText(m_minPriceEdit->text(), 3, &request.minPrice);
    QPosAmount::fromText(m_maxPriceEdit->text(), 3, &request.maxPrice);
    for (int i = 0; i < m_cashierList->count(); ++i) {
        if (m_cashierList->item(i)->checkState() == Qt::Checked)
            request.cashiers << m_cashierList->item(i)->data(Qt::UserRole).toLongLong();
    }
    request.column3 = m_colData3->text();
    request.column3Name = m_colName3->currentData().toString();
    const auto condition = [](QComboBox* name, QComboBox* op, QLineEdit* edit, QPosQueryCondition& out) {
        qint64 value = 0;
        if (!QPosAmount::fromText(edit->text(), decimalsOf(name->currentData().toString()), &value))
            return;
        out.name = name->currentData().toString();
        out.op = op->currentText();
        out.value = value;
    };
    condition(m_colName1, m_compare1, m_colData1, request.column1);
    condition(m_colName2, m_compare2, m_colData2, request.column2);
}

void QPosSearchForm::showRequest(const QPosEventQueryRequest& r)
{
    m_nameEdit->setText(r.name);
    const auto price = [](qint64 value) { return value == -1 ? QString() : QPosAmount::toText(value, 3); };
    m_minPriceEdit->setText(price(r.minPrice));
    m_maxPriceEdit->setText(price(r.maxPrice));
    const auto check = [](QListWidget* list, const auto& values) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            const bool in = values.contains(static_cast<typename std::decay_t<decltype(values)>::value_type>(
                item->data(Qt::UserRole).toLongLong()));
            item->setCheckState(in ? Qt::Checked : Qt::Unchecked);
        }
    };
    check(m_typeList, r.eventTypes);
    check(m_posList, r.posId);
    check(m_cashierList, r.cashiers);
    m_colData3->setText(r.column3);
    const int text = m_colName3->findData(r.column3Name);
    if (text >= 0)
        m_colName3->setCurrentIndex(text);
    const auto condition = [](const QPosQueryCondition& c, QComboBox* name, QComboBox* op, QLineEdit* edit) {
        if (c.value == -1) {
            edit->clear();
            return;
        }
        const int at = name->findData(c.name);
        if (at >= 0)
            name->setCurrentIndex(at);
        const int opAt = op->findText(c.op);
        if (opAt >= 0)
            op->setCurrentIndex(opAt);
        edit->setText(QPosAmount::toText(c.value, decimalsOf(c.name)));
    };
    condition(r.column1, m_colName1, m_compare1, m_colData1);
    condition(r.column2, m_colName2, m_compare2, m_colData2);
}

void QPosSearchForm::setColumnNames(const QStringList& names)
{
    const QList<QPair<QString, QString>> numeric { { "transactionId", tr("Transaction") },
        { "quantity", tr("Quantity") }, { "unitPrice", tr("Unit price") }, { "tax", tr("Tax") },
        { "discount", tr("Discount") }, { "toPay", tr("To Pay") }, { "payment", tr("Payment") },
        { "change", tr("Change") } };
    const QList<QPair<QString, QString>> texts { { "code", tr("Code") }, { "cardNo", tr("Card") },
        { "paymentType", tr("Payment Type") }, { "rawData", tr("Raw data") } };
    for (QComboBox* box : { m_colName1, m_colName2 }) {
        box->clear();
        for (const auto& entry : numeric)
            box->addItem(entry.second, entry.first);
        for (int i = 0; i < 4; ++i) {
            if (!names.value(i).isEmpty())
                box->addItem(names.at(i), QStringLiteral("value%1").arg(i + 1));
        }
    }
    m_colName3->clear();
    for (const auto& entry : texts)
        m_colName3->addItem(entry.second, entry.first);
    for (int i = 0; i < 4; ++i) {
        if (!names.value(4 + i).isEmpty())
            m_colName3->addItem(names.at(4 + i), QStringLiteral("data%1").arg(i + 1));
    }
}

void QPosSearchForm::setEventTypes(const QList<QPosEventTypeInfo>& configs, const QStringList& names)
{
    m_typeList->clear();
    for (int i = 0; i < configs.size(); ++i) {
        if (configs.at(i).supported)
            checkItem(m_typeList, QPosEventTypesColorDialog::typeName(names, i), i, true);
    }
}

void QPosSearchForm::setTerminals(IfDeviceInfo* device)
{
    m_posList->clear();
    if (!device)
        return;
    const QBitArray mask = device->mask(QStringLiteral("pos"));
    for (int i = 0; i < mask.size(); ++i) {
        if (mask.testBit(i))
            checkItem(m_posList,
                QStringLiteral("POS %1: %2")
                    .arg(qint64(i) + 1)
                    .arg(device->itemName(QStringLiteral("pos"), i)),
                i, true);
    }
}

void QPosSearchForm::setCashiers(
    const QList<QPosCashierInfo>& cashiers, const std::function<QString(const QString&)>& picture)
{
    for (const QPosCashierInfo& cashier : cashiers) {
        QListWidgetItem* item = checkItem(m_cashierList, cashier.name, cashier.id, false);
        if (cashier.lastLogin > 0)
            item->setToolTip(
                tr("Last login: %1 on POS %2 <br> %3")
                    .arg(QDateTime::fromMSecsSinceEpoch(cashier.lastLogin).toString(Qt::TextDate))
                    .arg(cashier.posId)
                    .arg(picture(cashier.name)));
    }
}

QString QPosSearchForm::cashierName(qint64 id) const
{
    for (int i = 0; i < m_cashierList->count(); ++i) {
        if (m_cashierList->item(i)->data(Qt::UserRole).toLongLong() == id)
            return m_cashierList->item(i)->text();
    }
    return QString::number(id);
}

void QPosSearchForm::clearLists()
{
    m_cashierList->clear();
    m_posList->clear();
    m_typeList->clear();
}

void QPosSearchForm::setCompact(bool compact)
{
    m_searchTab->setVisible(compact);
    QWidget* panels[] = { m_queryWidget, m_typeList, m_posList, m_cashierList };
    for (int i = 0; i < 4; ++i)
        panels[i]->setVisible(!compact || i == m_searchTab->currentIndex());
}
