#include "qposreceiptrows.h"
#include "dialogs/qmodalloops.h"

#include "qposimagesclient.h"

#include "ifapp.h"
#include "interfaces/admininterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPalette>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTableWidget>

namespace QPosReceiptRows {

namespace {
constexpr int MaxRows = 100;
}

Critical loadCritical(SettingsInterface* settings)
{
    Critical critical;
    if (!settings)
        return critical;
    const QVariant color = settings->value(QStringLiteral("criticalColor"), QColor(Qt::red));
    critical.color = color.canConvert<QColor>() ? color.value<QColor>() : QColor();
    for (const QVariant& type : settings->value(QStringLiteral("criticalEvents")).toList()) {
        bool ok = false;
        const int number = type.toInt(&ok);
        if (ok)
            critical.types.insert(number);
    }
    return critical;
}

bool saveCritical(GlobalSettingsInterface* settings, const Critical& critical)
{
    if (!settings || !settings->lockForWrite())
        return false;
    settings->setValue(QStringLiteral("criticalColor"), critical.color);
    QVariantList types;
    QList<int> sorted = critical.types.values();
    std::sort(sorted.begin(), sorted.end());
    for (int type : sorted)
        types << type;
    settings->setValue(QStringLiteral("criticalEvents"), types);
    return settings->commit();
}

void setupTable(QTableWidget* table, QWidget* view)
{
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels({ QObject::tr("Margin1"), QObject::tr("Text"), QObject::tr("Margin2") });
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setFont(QFont(QStringLiteral("Lucida Console"), 8));
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setProperty("showDropIndicator", false);
    table->setAlternatingRowColors(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setShowGrid(false);
    table->setCornerButtonEnabled(false);
    QPalette palette = table->palette();
    const QColor base = view->palette().color(QPalette::Window).darker(200);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, QPalette::Base, base);
    table->setPalette(palette);
}

QColor marginColor(const QTableWidget* table)
{
    return table->palette().color(QPalette::Active, QPalette::Base);
}

void appendBlank(QTableWidget* table)
{
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < 3; ++column) {
        auto* cell = new QTableWidgetItem();
        cell->setBackground(marginColor(table));
        table->setItem(row, column, cell);
    }
}

int appendEvent(
    QTableWidget* table, const QPosEventInfo& event, const Critical& critical, bool withArchiveRoles)
{
    int row = table->rowCount();
    table->insertRow(row);
    auto* left = new QTableWidgetItem();
    auto* text = new QTableWidgetItem(QLatin1Char(' ') + event.textOSD + QLatin1Char(' '));
    auto* right = new QTableWidgetItem();
    left->setBackground(marginColor(table));
    right->setBackground(marginColor(table));
    text->setBackground(Qt::white);
    text->setForeground(critical.types.contains(event.type) ? critical.color : QColor(Qt::black));
    text->setData(TypeRole, event.type);
    text->setData(NameRole, event.name);
    text->setData(IdRole, event.id);
    if (withArchiveRoles) {
        text->setData(TimeRole, event.time);
        text->setData(CashierRole, event.cashier);
    }
    table->setItem(row, 0, left);
    table->setItem(row, 1, text);
    table->setItem(row, 2, right);
    table->selectRow(row);
    table->scrollToBottom();
    if (table->rowCount() > MaxRows) {
        table->removeRow(0);
        --row;
    }
    return row;
}

QString pictureFolder(int type)
{
    if (type == 1)
        return QStringLiteral("products");
    if (type == 11 || type == 12)
        return QStringLiteral("cashiers");
    return QString();
}

QChannelInfo currentTerminal(HuxInterface* app, QLabel* nameLabel)
{
    QChannelInfo info;
    info.parse(app && app->current() ? app->current()->videoChannel() : QString());
    IfApp* core = app ? app->core() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (core && core->devices() && !info.device.isEmpty() && core->devices()->device(info.device, &device)
        && device) {
        nameLabel->setText(device->itemName(QStringLiteral("pos"), info.number));
        device->release();
    } else {
        nameLabel->clear();
    }
    return info;
}

QTableWidgetItem* selectedText(const QTableWidget* table)
{
    for (QTableWidgetItem* item : table->selectedItems())
        if (item->column() == 1)
            return item;
    return nullptr;
}

void imagesMenu(QWidget* view, HuxInterface* app, QPosImagesClient* images, const QTableWidget* table,
    const QPoint& position)
{
    if (!app || !app->admin() || !app->admin()->isLoggedIn() || !images)
        return;
    QMenu menu(view);
    QAction* update = menu.addAction(QCoreApplication::translate("QPosReceiptRows", "Update images"));
    QAction* add = menu.addAction(QCoreApplication::translate("QPosReceiptRows", "Add image"));
    QAction* remove = menu.addAction(QCoreApplication::translate("QPosReceiptRows", "Remove image"));
    QTableWidgetItem* current = table->currentItem();
    QTableWidgetItem* text = current ? table->item(current->row(), 1) : nullptr;
    const QString name = text ? text->data(NameRole).toString() : QString();
    QAction* chosen = QModalLoops::execMenu(&menu, view->mapToGlobal(position));
    if (chosen == update)
        images->updateImages();
    else if (chosen == add)
        images->addImage(name, QStringLiteral("products"));
    else if (chosen == remove)
        images->removeImage(name, QStringLiteral("products"));
}

} // namespace QPosReceiptRows
