#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QNetworkReply;
class QWirebenchConnection;
struct QWirebenchForm;

// The "Notifies" tab: one notification stream of the chosen object at a time, its text appended as
// it arrives and its HTTP status shown when it ends.
class QWirebenchMonitor : public QObject
{
    Q_OBJECT

public:
    QWirebenchMonitor(const QWirebenchForm& form, QWirebenchConnection* connection, QObject* parent);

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
    const QWirebenchForm& m_form;
    QWirebenchConnection* const m_connection;
    QPointer<QNetworkReply> m_reply;
};
