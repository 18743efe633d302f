#pragma once

#include "pos/qposmessages.h"

#include <QtCore/QVector>
#include <QtWidgets/QWidget>

class AppLogInterface;
class HuxInterface;
class IfObjectProxy;
class QLabel;
class QLineEdit;
class QPosByteView;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The protocol editor's test pane: a sample of terminal bytes (from a file or the POS manager
// object's serial capture buffer) parsed by the object with the protocol under edit, its events
// listed 100 a page beside the printable bytes; a click on an event selects its bytes, a selection
// is described byte by byte, a test pattern is searched in the text and the sample can be trimmed.
// The sample, its parsed text and the pattern are kept process-wide, for the next pane.
class QPosSerialBufferView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PageSize = 100;
    static constexpr int MaxDescription = 10000;
    // Larger sample files are refused before they are read.
    static constexpr qint64 MaxSampleFile = 16 * 1024 * 1024;
    // Custom roles of column 0: the event's byte offset and length (-1 when outside the sample).
    static constexpr int PosRole = Qt::UserRole + 1;
    static constexpr int SizeRole = Qt::UserRole + 2;

    explicit QPosSerialBufferView(QWidget* parent = nullptr);
    ~QPosSerialBufferView() override;

    void setContext(HuxInterface* app, IfObjectProxy* proxy);
    void setProxy(HuxInterface* app, IfObjectProxy* proxy) { setContext(app, proxy); }
    void setProtocol(const QString& document);
    void setBuffer(const QByteArray& bytes);

    // The process-wide sample, parsed text and pattern (tests start from empty ones).
    static QByteArray sharedBuffer();
    static QString sharedPattern();
    static void resetShared();

    static QString printable(const QByteArray& bytes);
    // The description of bytes [from, to) of the sample.
    static QString describe(const QByteArray& bytes, int from, int to);

    int page() const { return m_page; }
    int lastPage() const { return m_lastPage; }
    QTreeWidget* tree() const { return m_tree; }
    QPosByteView* textView() const { return m_text; }
    QPosByteView* infoLine() const { return m_info; }
    QLineEdit* patternLine() const { return m_pattern; }
    QLabel* pageLabel() const { return m_pageLabel; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* nextButton() const { return m_next; }

public slots:
    void patternChanged(const QString& text);
    void itemClicked(QTreeWidgetItem* item);
    void importDataFromFile();
    void importDataFromSerial();
    void selectionChanged();
    void trimBuffer();
    void findPattern();
    void help();
    void nextEvents();
    void previousEvents();

private:
    class SizingDelegate;

    void buildForm();
    void loadConfiguration();
    void setColumnVisibility();
    void showPage();
    // Sets a page row's cells and byte span from the event at index; filled and the result are the
    // row's non-empty columns before and after, one bit a column.
    quint32 fillRow(QTreeWidgetItem* row, int index, quint32 filled) const;
    AppLogInterface* log() const;

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_document;
    QStringList m_eventNames;
    QList<QPosEventTypeInfo> m_eventTypes;
    QPosColumnNames m_columns;
    QList<QPosParsedEvent> m_events;
    // The non-empty columns of each row of the tree, one bit a column.
    QVector<quint32> m_filled;
    int m_page = 0;
    int m_lastPage = 0;

    QTreeWidget* m_tree = nullptr;
    SizingDelegate* m_sizing = nullptr;
    QPosByteView* m_text = nullptr;
    QPosByteView* m_info = nullptr;
    QLineEdit* m_pattern = nullptr;
    QLabel* m_pageLabel = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_next = nullptr;
};
