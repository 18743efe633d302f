#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QPair>
#include "files/qwholefile.h"

#include <QtCore/QSaveFile>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>
#include <QtCore/QVariant>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>

class IfFrame;
class QAction;
class QIODevice;
class QImage;
class QListWidget;
class QMenu;
class QPoint;
class QXmlTreeWidget;
class QRect;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Small helpers every GUI plugin shares; none keeps state. "The locale" is the default QLocale,
// which is the system locale unless the program sets another.
namespace QHuxUtils {

// " 1d 1h 1m 1s": fields from the first that is reached, seconds always; empty for 0 or less.
QString durationToString(qint64 ms);
// The duration of end - start when both are set and start < end; else empty.
QString intervalToString(qint64 start, qint64 end);
// A count with its unit, translated in context: one's text for 1 and -1 ("-1 hour"), many's (with
// %1) for every other count.
QString countText(const char* context, qint64 count, const char* one, const char* many);
// Doubles in the system locale ('g', 6), date-times as "yyyy-MM-dd HH:mm:ss", else the value's text.
QString variantToText(const QVariant& value);
QString tr(const QString& text);
QString translate(const QString& text, const char* context);

QString csvQuote(const QString& text);
// A text that begins with =, +, -, @, a tab or a carriage return gets a leading "'", so that a
// spreadsheet never takes a text from outside for a formula; a number (such as -5) stays as it is.
QString csvGuard(const QString& text);
// The value's text, guarded and with its quotes doubled.
QString csvCell(const QVariant& value);
// The cell as the tree shows it (through a styled delegate of the column when there is one).
QString treeCellText(QTreeWidget* tree, QTreeWidgetItem* item, int column);
// The same for a value the column's cell would hold (display role), with no item made for it.
QString treeCellText(QTreeWidget* tree, int column, const QVariant& data);
// The one writer of every CSV export: UTF-8 without a byte-order mark; ";" between fields under a
// decimal-comma locale, else ","; every field quoted, each text guarded and its quotes doubled;
// records end with "\r\n"; all through one buffered stream.
class CsvWriter
{
public:
    explicit CsvWriter(QIODevice* device);
    ~CsvWriter();
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;
    void writeRecord(const QStringList& texts);
    // False once the stream failed to write to its device.
    bool flush();
    // Why the first write that failed failed (the system's text); empty while none has.
    QString failure() const { return m_failure; }

private:
    void noteFailure();

    QTextStream m_out;
    QString m_separator;
    QString m_line;
    QString m_failure;
};

// A CSV export into a file, through a QWholeFile: the file takes the place of the old one only when
// every record reached the disk; until then, and after any failure or a kill, the old file stays as
// it was and nothing of the new one is left. A target that is no regular file is refused.
class CsvFile
{
public:
    explicit CsvFile(const QString& fileName);
    ~CsvFile();
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;
    bool open();
    CsvWriter& writer() { return m_writer; }
    // Writes the rest out and puts the file in place; false when it could not be opened or
    // written, with errorText() to tell the user.
    bool commit();
    // "Unable to open file: <name>!: <reason>", or "Unable to write file: <name>!" and the reason
    // on a line of its own.
    QString errorText() const { return m_error; }

private:
    QWholeFile m_file;
    CsvWriter m_writer;
    QString m_error;
};

// The tree's rows through the writer: hidden columns are left out; top-level items only.
void exportTreeToCsv(QTreeWidget* tree, CsvWriter& csv, bool withHeader);
void exportTableToCsv(QTableWidget* table, CsvWriter& csv, bool withHeader, bool withRowHeaders);

// Where an export's save dialog starts: the documents folder, or the home folder where there is
// none, and in it the file name with the extension (without its dot) of the export. A folder that
// does not exist would be taken by the dialog for the file name.
QString exportFilePath(const QString& baseName, const QString& extension);

// The fixed entries of the time menus. The day ranges end at 23:59:59.999 of their last day, so
// that nothing of the last minute is left out; the two short ones end at now.
enum class NamedTimeRange { Last15Minutes, LastHour, Today, Yesterday, ThisWeek, ThisMonth };
// Begin and end (local time) of the entry at now; a week begins on Monday.
QPair<QDateTime, QDateTime> namedTimeRange(NamedTimeRange entry, const QDateTime& now);

// The rectangle shrunk to the area's size where it is larger, then moved so that it lies wholly
// in the area.
QRect fitIntoArea(const QRect& rect, const QRect& area);
// Shrinks and moves the widget so that its frame lies on the available area of its screen (the
// primary one when it is on none).
void fitToScreen(QWidget* widget);
// Widens the window (its minimum width too) to the room its title takes in a window manager's title
// bar: the text in the bold application font, a little wider than the usual title fonts, and about
// 100 px of window icon and buttons.
void fitTitleBar(QWidget* window);
// Grows the window to its size hint, and its height to what its layout needs at that width (a
// word-wrapped note's last line included).
void growToContents(QWidget* window);
// Puts a new window's centre on the centre of over's window, then within over's screen.
void centreOn(QWidget* window, const QWidget* over);
// Makes the window's platform window on the screen of the window of (the active window when of is
// null) before it shows: a dialog is otherwise made on the default X screen, and one whose asker is
// on a second X screen mapped there unpainted and held every window's input. Nothing when there is
// no such window.
void placeOnScreenOf(QWidget* window, const QWidget* of);
// A modal message box over parent, on parent's screen (see placeOnScreenOf), as the QMessageBox
// functions of that icon make it; the button pressed, Cancel when the box was closed otherwise.
QMessageBox::StandardButton showMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QByteArray imageToByteArray(const QImage& image, const char* format, int quality);
// A raw video frame as a picture, encoded as imageToByteArray does; empty when it is not one.
QByteArray frameToByteArray(IfFrame* frame, const char* format, int quality);
// White text in a black box (alpha 180, grown by 3 px) on the picture: Arial at a pixel size of
// the picture's height / 40 (10 pt when that is 0); an empty region places the text's own bounds
// by the alignment 5 px inside the picture, else the region is the box and the text's area.
void drawTextOverlay(const QString& text, int flags, QImage& image, const QRect& region);
// White text in a black box (alpha 180); an empty rectangle: the text's own bounds, 5 px in.
void drawTextBox(const QString& text, int flags, QImage& image, const QRect& rect);

// "Select all" and "Clear selection" at pos (in the widget's viewport, as its context-menu request
// gives it): checks or unchecks every entry of the list, or every tree item with an object name that
// does not start with prefix. The chosen action, null when none was chosen.
QAction* listSelectionMenu(QWidget* parent, const QPoint& pos, QListWidget* list);
QAction* treeSelectionMenu(QWidget* parent, const QPoint& pos, QXmlTreeWidget* tree, const QString& prefix);
// How the two menus are run; tests choose an entry without a popup (null restores QMenu::exec).
using SelectionMenuRunner = std::function<QAction*(QMenu* menu, const QPoint& globalPos)>;
void setSelectionMenuRunner(SelectionMenuRunner runner);
// Runs a selection menu built by its caller through the same runner; the chosen action or null.
QAction* execMenu(QMenu* menu, const QPoint& globalPos);

} // namespace QHuxUtils

// Shows 64-bit millisecond time stamps as local short date and long time; 0 or less is empty.
class QTimestampItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit QTimestampItemDelegate(QObject* parent = nullptr);
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};
