#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>

class QNetworkReply;
class QTextDecoder;
class QWirebenchConnection;
struct QWirebenchForm;

// The "Notifies" tab: one notification stream of the chosen object at a time, its text appended as
// it arrives, a paragraph a line, and its HTTP status shown when it ends. A line longer than
// MonitorLineBytes shows its start and the count of the rest, which is dropped as it arrives.
class QWirebenchMonitor : public QObject
{
    Q_OBJECT

public:
    QWirebenchMonitor(const QWirebenchForm& form, QWirebenchConnection* connection, QObject* parent);
    ~QWirebenchMonitor() override;

    QNetworkReply* reply() const { return m_reply; }
    // Forgets the stream, whose connection is about to end it.
    void forget() { m_reply = nullptr; }

public slots:
    // Follows the tab's URI, after ending the stream followed before.
    void start();

private slots:
    void read();
    void showStatus();

private:
    // The bytes of a read as text to append: lines cut at their bound, a cut line's count once it
    // ends.
    QString take(const char* data, qint64 size);
    QString endOfLine();
    void append(const QString& text);

    const QWirebenchForm& m_form;
    QWirebenchConnection* const m_connection;
    QPointer<QNetworkReply> m_reply;
    // UTF-8 across reads: a character split between two reads is shown whole.
    std::unique_ptr<QTextDecoder> m_decoder;
    // Of the line being shown: its bytes shown, and those dropped past its bound.
    qint64 m_lineBytes = 0;
    qint64 m_dropped = 0;
};
