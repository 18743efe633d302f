#include "qhuxutils.h"
#include "qframeutils.h"

#include "dialogs/qmodalloops.h"
#include "qassert.h"
#include "texts/qtimestamp.h"
#include "widgets/qxmltreewidget.h"

#include <cerrno>
#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTextStream>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

#include <chrono>

namespace QHuxUtils {

QString durationToString(qint64 ms)
{
    if (ms <= 0)
        return QString();
    QString text;
    qint64 rest = ms;
    if (rest > 86400000) {
        text += QCoreApplication::translate("QObject", " %1d").arg(rest / 86400000);
        rest %= 86400000;
    }
    if (rest > 3600000 || !text.isEmpty()) {
        text += QCoreApplication::translate("QObject", " %1h").arg(rest / 3600000);
        rest %= 3600000;
    }
    if (rest > 60000 || !text.isEmpty()) {
        text += QCoreApplication::translate("QObject", " %1m").arg(rest / 60000);
        rest %= 60000;
    }
    text += QCoreApplication::translate("QObject", " %1s").arg(rest / 1000);
    return text;
}

QString intervalToString(qint64 start, qint64 end)
{
    return start > 0 && end > 0 && start < end ? durationToString(end - start) : QString();
}

QString countText(const char* context, qint64 count, const char* one, const char* many)
{
    if (count == 1 || count == -1)
        return (count < 0 ? QStringLiteral("-") : QString()) + QCoreApplication::translate(context, one);
    return QCoreApplication::translate(context, many).arg(count);
}

QString variantToText(const QVariant& value)
{
    switch (value.type()) {
    case QVariant::Double:
        return QLocale().toString(value.toDouble(), 'g', 6);
    case QVariant::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return value.toString();
    }
}

QString tr(const QString& text) { return QCoreApplication::translate(nullptr, text.toUtf8().constData()); }

QString translate(const QString& text, const char* context)
{
    return QCoreApplication::translate(context, text.toUtf8().constData());
}

QString csvQuote(const QString& text)
{
    QString quoted = text;
    return quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

QString csvGuard(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QChar first = text.at(0);
    if (first != QLatin1Char('=') && first != QLatin1Char('+') && first != QLatin1Char('-')
        && first != QLatin1Char('@') && first != QLatin1Char('\t') && first != QLatin1Char('\r'))
        return text;
    // Numbers as the export writes them, in C or in the current locale; "-inf" and the like are
    // names to a spreadsheet, not numbers.
    const QChar second = text.size() > 1 ? text.at(1) : QChar();
    if (!second.isDigit() && second != QLatin1Char('.') && second != QLatin1Char(','))
        return QLatin1Char('\'') + text;
    bool number = false;
    text.toDouble(&number);
    if (!number)
        QLocale().toDouble(text, &number);
    return number ? text : QLatin1Char('\'') + text;
}

QString csvCell(const QVariant& value) { return csvQuote(csvGuard(variantToText(value))); }

QPair<QDateTime, QDateTime> namedTimeRange(NamedTimeRange entry, const QDateTime& now)
{
    const QDate today = now.date();
    const QTime dayEnd(23, 59, 59, 999);
    switch (entry) {
    case NamedTimeRange::Last15Minutes:
        return { now.addSecs(-900), now };
    case NamedTimeRange::LastHour:
        return { now.addSecs(-3600), now };
    case NamedTimeRange::Today:
        return { QDateTime(today, QTime(0, 0)), QDateTime(today, dayEnd) };
    case NamedTimeRange::Yesterday:
        return { QDateTime(today.addDays(-1), QTime(0, 0)), QDateTime(today.addDays(-1), dayEnd) };
    case NamedTimeRange::ThisWeek:
        return { QDateTime(today.addDays(1 - today.dayOfWeek()), QTime(0, 0)), QDateTime(today, dayEnd) };
    case NamedTimeRange::ThisMonth:
        return { QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)), QDateTime(today, dayEnd) };
    }
    return { now, now };
}

QString treeCellText(QTreeWidget* tree, QTreeWidgetItem* item, int column)
{
    if (!Q_ASSERTL(tree) || !item)
        return QString();
    return treeCellText(tree, column, item->data(column, Qt::DisplayRole));
}

QString treeCellText(QTreeWidget* tree, int column, const QVariant& data)
{
    if (!Q_ASSERTL(tree))
        return QString();
    if (auto* delegate = qobject_cast<QStyledItemDelegate*>(tree->itemDelegateForColumn(column)))
        return delegate->displayText(data, QLocale());
    return variantToText(data);
}

CsvWriter::CsvWriter(QIODevice* device)
    : m_out(device)
    , m_separator(QLocale().decimalPoint() == QLatin1Char(',') ? QStringLiteral(";") : QStringLiteral(","))
{
    m_out.setCodec("UTF-8");
    m_out.setGenerateByteOrderMark(false);
    m_out.setLocale(QLocale());
}

CsvWriter::~CsvWriter() { m_out.flush(); }

bool CsvWriter::flush()
{
    m_out.flush();
    noteFailure();
    return m_out.status() == QTextStream::Ok;
}

// The file's own error text is reset by its next write (a long export writes on after its disk
// filled up, and its commit then said "Unknown error"): the reason is taken from the failed write,
// right after it.
void CsvWriter::noteFailure()
{
    const int error = errno;
    if (m_out.status() != QTextStream::Ok && m_failure.isEmpty())
        m_failure = qt_error_string(error ? error : -1);
}

// Every field quoted, the separator between, "\r\n" after; the line's buffer is kept from record
// to record.
void CsvWriter::writeRecord(const QStringList& texts)
{
    m_line.clear();
    for (int i = 0; i < texts.size(); ++i) {
        if (i > 0)
            m_line += m_separator;
        m_line += QLatin1Char('"');
        m_line += csvQuote(csvGuard(texts.at(i)));
        m_line += QLatin1Char('"');
    }
    m_line += QLatin1String("\r\n");
    m_out << m_line;
    noteFailure();
}

void exportTreeToCsv(QTreeWidget* tree, CsvWriter& csv, bool withHeader)
{
    if (!Q_ASSERTL(tree))
        return;
    const int columns = tree->columnCount();
    auto record = [&](QTreeWidgetItem* item) {
        QStringList fields;
        for (int c = 0; c < columns; ++c) {
            if (!tree->isColumnHidden(c))
                fields << treeCellText(tree, item, c);
        }
        csv.writeRecord(fields);
    };
    if (withHeader && tree->headerItem())
        record(tree->headerItem());
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        record(tree->topLevelItem(i));
}

void exportTableToCsv(QTableWidget* table, CsvWriter& csv, bool withHeader, bool withRowHeaders)
{
    if (!table)
        return;
    const int columns = table->columnCount();
    Q_ASSERTL(columns > 0);
    if (withHeader) {
        QStringList fields;
        if (withRowHeaders)
            fields << QString();
        for (int c = 0; c < columns; ++c) {
            if (table->isColumnHidden(c))
                continue;
            QTableWidgetItem* header = table->horizontalHeaderItem(c);
            fields << (header ? header->text() : QString());
        }
        csv.writeRecord(fields);
    }
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList fields;
        if (withRowHeaders) {
            QTableWidgetItem* header = table->verticalHeaderItem(r);
            fields << (header ? header->text() : QString());
        }
        for (int c = 0; c < columns; ++c) {
            if (table->isColumnHidden(c))
                continue;
            QTableWidgetItem* cell = table->item(r, c);
            fields << (cell ? variantToText(cell->data(Qt::DisplayRole)) : QString());
        }
        csv.writeRecord(fields);
    }
}

CsvFile::CsvFile(const QString& fileName)
    : m_file(fileName)
    , m_writer(&m_file)
{
}

// Without a commit the save file drops what was written.
CsvFile::~CsvFile() = default;

bool CsvFile::open()
{
    m_error.clear();
    if (m_file.open(QIODevice::WriteOnly))
        return true;
    // Said at once: a caller that tells the user before it writes anything has the text to show.
    m_error = QCoreApplication::translate("QHuxUtils", "Unable to open file: %1!").arg(m_file.fileName())
        + QStringLiteral(": ") + m_file.reason();
    return false;
}

bool CsvFile::commit()
{
    if (!m_file.isOpen()) {
        if (m_error.isEmpty())
            m_error
                = QCoreApplication::translate("QHuxUtils", "Unable to open file: %1!").arg(m_file.fileName());
        return false;
    }
    if (m_writer.flush() && m_file.commit())
        return true;
    // The file keeps the reason of the write that failed; the stream's errno is the fallback.
    const QString reason = !m_file.reason().isEmpty() ? m_file.reason() : m_writer.failure();
    m_file.cancel();
    m_error = QCoreApplication::translate("QHuxUtils", "Unable to write file: %1!").arg(m_file.fileName())
        + QLatin1Char('\n') + reason;
    return false;
}

QString exportFilePath(const QString& baseName, const QString& extension)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(baseName + QLatin1Char('.') + extension);
}

QRect fitIntoArea(const QRect& rect, const QRect& area)
{
    QRect result = rect;
    // Larger than the area: moving alone would leave one edge outside whatever the place.
    if (result.width() > area.width())
        result.setWidth(area.width());
    if (result.height() > area.height())
        result.setHeight(area.height());
    if (result.bottom() > area.bottom())
        result.moveBottom(area.bottom());
    if (result.top() < area.top())
        result.moveTop(area.top());
    if (result.left() < area.left())
        result.moveLeft(area.left());
    if (result.right() > area.right())
        result.moveRight(area.right());
    return result;
}

void fitToScreen(QWidget* widget)
{
    if (!widget)
        return;
    QScreen* screen = QGuiApplication::screenAt(widget->frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frame = widget->frameGeometry();
    const QRect fitted = fitIntoArea(frame, screen->availableGeometry());
    if (fitted.size() != frame.size())
        widget->resize(widget->size() - (frame.size() - fitted.size()));
    widget->move(fitted.topLeft());
}

void fitTitleBar(QWidget* window)
{
    if (!window)
        return;
    QFont font = window->font();
    font.setBold(true);
    const int need = QFontMetrics(font).horizontalAdvance(window->windowTitle()) + 100;
    window->setMinimumWidth(qMax(window->minimumWidth(), need));
    if (window->width() < need)
        window->resize(need, window->height());
}

void growToContents(QWidget* window)
{
    if (!window)
        return;
    if (QLayout* l = window->layout())
        l->activate();
    const int width = qMax(window->width(), window->sizeHint().width());
    const int height = window->hasHeightForWidth() ? window->heightForWidth(width) : window->sizeHint().height();
    window->resize(width, qMax(window->height(), height));
}

void centreOn(QWidget* window, const QWidget* over)
{
    const QWidget* parent = over ? over->window() : nullptr;
    if (!window || !parent)
        return;
    // A window's move places its frame.
    QRect frame = window->frameGeometry();
    frame.moveCenter(parent->frameGeometry().center());
    if (QScreen* screen = parent->screen())
        frame = fitIntoArea(frame, screen->availableGeometry());
    window->move(frame.topLeft());
}

void placeOnScreenOf(QWidget* window, const QWidget* of)
{
    const QWidget* asker = of ? of->window() : QApplication::activeWindow();
    QWindow* handle = asker ? asker->windowHandle() : nullptr;
    if (!window || !handle || !handle->screen())
        return;
    window->winId();
    if (QWindow* own = window->windowHandle())
        own->setScreen(handle->screen());
}

QMessageBox::StandardButton showMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // A notice (nothing to choose) that comes while the program closes, after the close ended the
    // loops (an export's end, a last write's failure), is not shown: nothing would end its loop, and
    // the close would wait for it for ever.
    if (QModalLoops::programClosing() && (buttons & ~QMessageBox::StandardButtons(QMessageBox::Ok)) == 0)
        return QMessageBox::Cancel;
    // On the heap: the parent's deletion may take the box with it.
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, parent);
    box->setDefaultButton(defaultButton);
    placeOnScreenOf(box, parent);
    const int code = QModalLoops::execDialog(box);
    if (!box)
        return QMessageBox::Cancel;
    // Ended by the program (closing, disconnection), no button was clicked.
    const QMessageBox::StandardButton pressed
        = code == -1 || !box->clickedButton() ? QMessageBox::Cancel : box->standardButton(box->clickedButton());
    delete box.data();
    return pressed;
}

QByteArray imageToByteArray(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return QByteArray();
    return bytes;
}

void drawTextBox(const QString& text, int flags, QImage& image, const QRect& rect)
{
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(qMax(1, image.height() / 40));
    painter.setFont(font);
    const QRect area = image.rect().adjusted(5, 5, -5, -5);
    QRect box = rect.isEmpty() ? painter.boundingRect(area, flags, text) : rect;
    painter.fillRect(box.adjusted(-3, -3, 3, 3), QColor(0, 0, 0, 180));
    painter.setPen(Qt::white);
    painter.drawText(rect.isEmpty() ? area : rect, flags, text);
}

QByteArray frameToByteArray(IfFrame* frame, const char* format, int quality)
{
    const QImage image = frame ? QFrameUtils::toImage(frame) : QImage();
    if (image.isNull())
        return QByteArray();
    return imageToByteArray(image, format, quality);
}

void drawTextOverlay(const QString& text, int flags, QImage& image, const QRect& region)
{
    if (image.isNull())
        return;
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QFont font(QStringLiteral("Arial"), 10);
    if (image.height() / 40 > 0)
        font.setPixelSize(image.height() / 40);
    painter.setFont(font);
    const QRect inner = image.rect().adjusted(5, 5, -5, -5);
    const QRect box = region.isEmpty() ? painter.boundingRect(inner, flags, text) : region;
    painter.fillRect(box.adjusted(-3, -3, 3, 3), QColor(0, 0, 0, 180));
    painter.setPen(Qt::white);
    painter.drawText(region.isEmpty() ? inner : region, flags, text);
}

namespace {

QAction* execSelectionMenu(QMenu* menu, const QPoint& globalPos) { return QModalLoops::execMenu(menu, globalPos); }

SelectionMenuRunner& selectionMenuRunner()
{
    static SelectionMenuRunner runner = &execSelectionMenu;
    return runner;
}

// The menu's two entries; false when neither was chosen, else the state the choice sets.
bool runSelectionMenu(QWidget* parent, const QPoint& globalPos, Qt::CheckState* state, QAction** chosen)
{
    QMenu menu(parent);
    QAction* all = menu.addAction(QCoreApplication::translate("QHuxUtils", "Select all"));
    QAction* none = menu.addAction(QCoreApplication::translate("QHuxUtils", "Clear selection"));
    *chosen = selectionMenuRunner()(&menu, globalPos);
    if (*chosen != all && *chosen != none) {
        *chosen = nullptr;
        return false;
    }
    *state = *chosen == all ? Qt::Checked : Qt::Unchecked;
    return true;
}

} // namespace

QAction* listSelectionMenu(QWidget* parent, const QPoint& pos, QListWidget* list)
{
    if (!list)
        return nullptr;
    Qt::CheckState state = Qt::Unchecked;
    QAction* chosen = nullptr;
    if (!runSelectionMenu(parent, list->viewport()->mapToGlobal(pos), &state, &chosen))
        return nullptr;
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(state);
    return chosen;
}

QAction* treeSelectionMenu(QWidget* parent, const QPoint& pos, QXmlTreeWidget* tree, const QString& prefix)
{
    if (!tree)
        return nullptr;
    Qt::CheckState state = Qt::Unchecked;
    QAction* chosen = nullptr;
    if (!runSelectionMenu(parent, tree->viewport()->mapToGlobal(pos), &state, &chosen))
        return nullptr;
    tree->setCheckStateAll(state, prefix);
    return chosen;
}

void setSelectionMenuRunner(SelectionMenuRunner runner)
{
    selectionMenuRunner() = runner ? std::move(runner) : SelectionMenuRunner(&execSelectionMenu);
}

QAction* execMenu(QMenu* menu, const QPoint& globalPos) { return selectionMenuRunner()(menu, globalPos); }

} // namespace QHuxUtils

namespace {

// The format with each zone letter 't' outside quotes replaced by the quoted zone name: Qt looks
// the zone up again for each text (through the current local time, for a time without a date).
QString withZoneName(const QString& format, const QString& zone)
{
    QString quotedZone = zone;
    quotedZone.replace(QLatin1Char('\''), QStringLiteral("''"));
    quotedZone = QLatin1Char('\'') + quotedZone + QLatin1Char('\'');
    QString result;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('\'')) {
                result += QStringLiteral("''");
                ++i;
            } else {
                quoted = !quoted;
                result += c;
            }
        } else if (c == QLatin1Char('t') && !quoted) {
            result += quotedZone;
        } else {
            result += c;
        }
    }
    return result;
}

// One part of a time format read once: a number (hour of the day or of its half, minute, second,
// one or two digits), the day half's word, or text written as it stands.
struct TimePart
{
    enum Kind { Text, Hour, HalfDayHour, Minute, Second, HalfWord };
    Kind kind = Text;
    int digits = 1;
    QString text; // Text: the text; HalfWord: the morning word, then
    QString afternoon; // the afternoon word
};

// Reads a time format as Qt writes it (its quoting, its "h", "H", "m", "s", "a" and "A"), so that a
// time is written without Qt parsing the format for every text. False for what is left to Qt: any
// other letter (milliseconds, a zone) and locales whose digits are not ASCII.
bool readTimeFormat(const QString& format, const QLocale& locale, QVector<TimePart>* parts)
{
    parts->clear();
    if (locale.zeroDigit() != QLatin1Char('0'))
        return false;
    const int n = format.size();
    // As Qt reads a quote: "''" outside a quoted text is one quote; inside one, two quotes are one.
    const auto quoted = [&](int* at) {
        int& i = *at;
        ++i;
        if (i == n)
            return QString();
        if (format.at(i) == QLatin1Char('\'')) {
            ++i;
            return QStringLiteral("'");
        }
        QString text;
        while (i < n) {
            if (format.at(i) == QLatin1Char('\'')) {
                if (i + 1 < n && format.at(i + 1) == QLatin1Char('\'')) {
                    text += QLatin1Char('\'');
                    i += 2;
                    continue;
                }
                break;
            }
            text += format.at(i++);
        }
        if (i < n)
            ++i;
        return text;
    };
    bool halves = false;
    for (int i = 0; i < n;) {
        if (format.at(i) == QLatin1Char('\'')) {
            quoted(&i);
            continue;
        }
        halves = halves || format.at(i).toLower() == QLatin1Char('a');
        ++i;
    }
    const auto addText = [&](const QString& text) {
        if (text.isEmpty())
            return;
        if (parts->isEmpty() || parts->last().kind != TimePart::Text)
            parts->append(TimePart());
        parts->last().text += text;
    };
    for (int i = 0; i < n;) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            addText(quoted(&i));
            continue;
        }
        int repeat = 1;
        while (i + repeat < n && format.at(i + repeat) == c)
            ++repeat;
        TimePart part;
        switch (c.unicode()) {
        case 'h':
        case 'H':
        case 'm':
        case 's':
            repeat = qMin(repeat, 2);
            part.kind = c == QLatin1Char('m') ? TimePart::Minute
                : c == QLatin1Char('s')       ? TimePart::Second
                : c == QLatin1Char('H') || !halves ? TimePart::Hour
                                                    : TimePart::HalfDayHour;
            part.digits = repeat;
            parts->append(part);
            break;
        case 'a':
        case 'A': {
            const bool upper = c == QLatin1Char('A');
            repeat = i + 1 < n && format.at(i + 1) == QLatin1Char(upper ? 'P' : 'p') ? 2 : 1;
            part.kind = TimePart::HalfWord;
            part.text = upper ? locale.amText().toUpper() : locale.amText().toLower();
            part.afternoon = upper ? locale.pmText().toUpper() : locale.pmText().toLower();
            parts->append(part);
            break;
        }
        default:
            if (c.isLetter())
                return false;
            addText(QString(repeat, c));
            break;
        }
        i += repeat;
    }
    return true;
}

void appendNumber(QString* out, int value, int digits)
{
    if (value >= 10 || digits == 2)
        *out += QLatin1Char(char('0' + value / 10));
    *out += QLatin1Char(char('0' + value % 10));
}

void writeTime(const QTime& time, const QVector<TimePart>& parts, QString* text)
{
    QString& out = *text;
    for (const TimePart& part : parts) {
        switch (part.kind) {
        case TimePart::Text:
            out += part.text;
            break;
        case TimePart::Hour:
            appendNumber(&out, time.hour(), part.digits);
            break;
        case TimePart::HalfDayHour: {
            const int hour = time.hour() > 12 ? time.hour() - 12 : time.hour() == 0 ? 12 : time.hour();
            appendNumber(&out, hour, part.digits);
            break;
        }
        case TimePart::Minute:
            appendNumber(&out, time.minute(), part.digits);
            break;
        case TimePart::Second:
            appendNumber(&out, time.second(), part.digits);
            break;
        case TimePart::HalfWord:
            out += time.hour() < 12 ? part.text : part.afternoon;
            break;
        }
    }
}

// The delegate's formats for one locale, asked of the locale once; the zone name is looked up again
// after a second or a change of TZ, so a change of zone shows at once, as before.
struct TimestampFormats
{
    QLocale locale;
    QString date;
    QString time;
    // The time format read into its parts, when it is one written here (timeParsed).
    QVector<TimePart> timeParts;
    bool timeParsed = false;
    qint64 checkedAt = 0;
    QByteArray tz;
    bool valid = false;
    // The last day's text: a list's times mostly share a few days.
    QDate day;
    QString dayText;
};

TimestampFormats& timestampFormats(const QLocale& locale)
{
    thread_local TimestampFormats kept;
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const QByteArray tz = qgetenv("TZ");
    if (!kept.valid || !(kept.locale == locale) || kept.tz != tz || now < kept.checkedAt
        || now - kept.checkedAt >= 1000) {
        kept.locale = locale;
        kept.date = locale.dateFormat(QLocale::ShortFormat);
        kept.time = withZoneName(
            locale.timeFormat(QLocale::LongFormat), QDateTime::currentDateTime().timeZoneAbbreviation());
        kept.timeParsed = readTimeFormat(kept.time, locale, &kept.timeParts);
        kept.tz = tz;
        kept.checkedAt = now;
        kept.valid = true;
        kept.day = QDate();
    }
    return kept;
}

} // namespace

QTimestampItemDelegate::QTimestampItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QString QTimestampItemDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    if (value.type() == QVariant::LongLong) {
        const qint64 ms = value.toLongLong();
        if (ms <= 0)
            return QString();
        const QDateTime time = QTimestamp::localDateTime(ms);
        TimestampFormats& formats = timestampFormats(locale);
        if (time.date() != formats.day) {
            formats.day = time.date();
            formats.dayText = locale.toString(formats.day, formats.date);
        }
        if (!formats.timeParsed)
            return formats.dayText + QLatin1Char(' ') + locale.toString(time.time(), formats.time);
        QString text;
        text.reserve(formats.dayText.size() + 32);
        text += formats.dayText;
        text += QLatin1Char(' ');
        writeTime(time.time(), formats.timeParts, &text);
        return text;
    }
    return QStyledItemDelegate::displayText(value, locale);
}
