#pragma once

#include "qreportdatatable.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVector>
#include <QtGui/QTextCharFormat>

class QTextDocument;

// Lays a report out into a document a part at a time: the title and the first part at once, each
// further part of PartRows rows on a later turn of the event loop, so that a report of any length
// holds the GUI thread only for a part's time. A table's parts are tables of their own, with the
// column widths of its first part (a longer text of a later part wraps), so that they read as one.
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
    // Lays out every part that is left now (the PDF and the tests that read the whole document).
    void finish();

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

    QPointer<QTextDocument> m_document;
    QGeneratedReport m_report;
    QTextCharFormat m_header;
    int m_table = 0;
    int m_row = 0;
    QVector<qreal> m_columns;
    qint64 m_rowsDone = 0;
    int m_width = 0;
    int m_timer = 0;
};
