#pragma once

#include "channels/qchannelinfo.h"
#include "pos/qposrecords.h"

#include <QtCore/QSet>
#include <QtGui/QColor>

class HuxInterface;
class QLabel;
class QPoint;
class QPosImagesClient;
class QSettings;
class QTableWidgetItem;
class QTableWidget;
class QWidget;
class SettingsInterface;
class GlobalSettingsInterface;

// The types with a role in a receipt: 0 opens a group, 6 and 7 close it, 1 is a product line and
// 11 and 12 are cashier lines.
namespace QPosReceiptRows {

enum Role { TypeRole = 256, NameRole, IdRole, TimeRole, CashierRole };

// "criticalColor" (red by default, invalid when the stored value is no colour) and "criticalEvents"
// of the group "posSearches".
struct Critical
{
    QColor color = QColor(Qt::red);
    QSet<int> types;
};
Critical loadCritical(SettingsInterface* settings);
// Only under the group's write lock; false when the group refuses it.
bool saveCritical(GlobalSettingsInterface* settings, const Critical& critical);

// The three-column receipt table of the live and archive views, on the given background.
void setupTable(QTableWidget* table, QWidget* view);
QColor marginColor(const QTableWidget* table);
void appendBlank(QTableWidget* table);
// Appends the event's line (selected, scrolled to), keeps at most 100 rows and returns the line's
// row. The time and cashier roles are set when withArchiveRoles is set.
int appendEvent(
    QTableWidget* table, const QPosEventInfo& event, const Critical& critical, bool withArchiveRoles);
// The subfolder of a line's picture: "products" for type 1, "cashiers" for 11 and 12, else empty.
QString pictureFolder(int type);
// The terminal of the current tile's camera ("pos" of that number on its device); its name on the
// label, which is emptied when the device is unknown.
QChannelInfo currentTerminal(HuxInterface* app, QLabel* nameLabel);
// The text cell (column 1) of the selected line; null without a selection.
QTableWidgetItem* selectedText(const QTableWidget* table);
// The administrator's menu over the receipt: update the pictures, or add or remove the picture of
// the current line's product. Nothing without a login or a picture store.
void imagesMenu(QWidget* view, HuxInterface* app, QPosImagesClient* images, const QTableWidget* table,
    const QPoint& position);

} // namespace QPosReceiptRows
