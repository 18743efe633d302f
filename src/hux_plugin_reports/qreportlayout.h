#pragma once

#include "qreportdatatable.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVector>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextLength>

#include <atomic>
#include <memory>

class QFont;
class QTextDocument;
class QTextTable;

// Lays a report out into a document a part at a time: the title and the first part at once, each
// further part of PartRows rows on a later turn of the event loop, so that a report of any length
// holds the GUI thread only for a part's time. A table's parts are tables of their own with the same
// column widths, so that they read as one: those of the first part at first, then those of every
// row, counted a part at a time on a thread of their own and given to the parts laid out so far
// (one part a turn) and to the rest.
class QReportLayout : public QObject
{
    Q_OBJECT

public:
    static constexpr int PartRows = 500;

    explicit QReportLayout(QObject* parent = nullptr);
    ~QReportLayout() override;

    // Clears the document and lays the report out into it: the first part now, the rest on the
    // loop's turns. Base font scale × 8 / 100 points, as the report's other layouts.
    void start(QTextDocument* document, const QGeneratedReport& report, int scale);
    // Nothing more is laid out.
    void stop();
    bool isRunning() const { return m_document != nullptr; }
    // Rows laid out so far, of all tables.
    qint64 rowsLaidOut() const { return m_rowsDone; }
    // The widest table's width so far: the display's wrap width.
    int width() const { return m_width; }
    // Lays out every part that is left now, with the widths of every row (the tests that read the
    // whole document).
    void finish();
    // Whether the widths of every row are in use.
    bool hasAllWidths() const { return m_allWidths; }
    // The widths of each table's columns over every row, text only (any thread).
    static QVector<QVector<qreal>> measure(
        const QGeneratedReport& report, const QFont& plain, const QFont& heading, const std::atomic<bool>* stop = nullptr);

signals:
    // A part was added; the width may have grown.
    void partLaidOut();
    void finished();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // One part; false when the report is laid out whole.
    bool step();
    void beginTable(const QReportDataTable& table);
    void useWidths(const QVector<QVector<qreal>>& widths);
    // Gives one laid out part the widths; false when none is left.
    bool widenPart();
    // Laid out whole with every row's widths: nothing more to do.
    void done();
    static QVector<QTextLength> constraints(const QVector<qreal>& columns);
    // A column's text width made its cell's: the padding both sides, the borders, the rounding.
    static QVector<qreal> cellWidths(const QVector<qreal>& texts);
    void widen(const QVector<qreal>& columns);

    QPointer<QTextDocument> m_document;
    QGeneratedReport m_report;
    QTextCharFormat m_header;
    int m_table = 0;
    int m_row = 0;
    QVector<qreal> m_columns;
    // The parts laid out so far with their table's index, to be given the widths of every row.
    QVector<QPair<int, QPointer<QTextTable>>> m_parts;
    int m_widened = 0;
    bool m_allWidths = false;
    QVector<QVector<qreal>> m_measured;
    std::shared_ptr<std::atomic<bool>> m_measureStop;
    int m_measureRun = 0;
    qint64 m_rowsDone = 0;
    int m_width = 0;
    int m_timer = 0;
};
