#pragma once

#include "tasks/qcorefunction.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtNetwork/QTcpServer>

#include <array>
#include <mutex>

class HuxInterface;
class LocalSettingsInterface;
class QTcpSocket;
class QUrlQuery;

// Runs the server's GUI steps on the GUI queue and waits for each without a time limit. The GUI
// thread abandons the waiting call (and refuses later ones) before it stops the server's thread,
// which would otherwise wait for a GUI thread that waits for it.
class QGrovantGuiCaller
{
public:
    explicit QGrovantGuiCaller(IfTaskQueue* gui);

    // Calls are taken only between open and abandon.
    void open();
    void abandon();

    template <class T, class A1, class A2>
    bool call(T* object, bool (T::*method)(A1, A2), const std::decay_t<A1>& a1, const std::decay_t<A2>& a2)
    {
        return run(
            QIfPtr<QCoreFunctionTaskBase<bool>>(new QCoreFunctionTask2<T, A1, A2>(object, method, a1, a2)));
    }

private:
    bool run(const QIfPtr<QCoreFunctionTaskBase<bool>>& task);

    IfTaskQueue* m_gui;
    std::mutex m_mutex;
    bool m_open = false;
    QIfPtr<QCoreFunctionTaskBase<bool>> m_pending;
};

// The layout HTTP server: one GET per connection, answered with a short page and closed. A request
// line of "/hux4" with a query sets window "window.n<m>" to a 2x2 layout of up to four cameras and
// starts archive player 0; without a query it answers the index page. A client that asks for it
// ("Connection: keep-alive" in a head that has arrived whole with its request line, no body) keeps
// its connection for further requests after a successful answer. Lives on its own thread; the GUI
// steps run on the GUI thread, one request at a time. Requests a client sends ahead are taken a
// few at a time, each answer written as soon as it is made, and the rest later, so that one
// client's batch never keeps the others (or its own first answer) waiting. Nothing checks who
// connects, so a client must send its request line within the first-line time, and a full server
// closes new clients at once.
class QGrovantHttpServer : public QTcpServer
{
    Q_OBJECT

public:
    // A request head (what comes before the end of the request line) longer than this is refused.
    static constexpr int MaxHeadBytes = 8192;

    // settings: the "grovant" group, not owned (may be null).
    QGrovantHttpServer(HuxInterface* app, LocalSettingsInterface* settings, QGrovantGuiCaller* gui,
        QObject* parent = nullptr);

    // The index page's file; by default "http/index.htm" beside the program.
    void setPageFile(const QString& path);
    QString pageFile() const { return m_pageFile; }
    static QString defaultPageFile();
    // How long an answered client may go on sending before it is cut off. Tests shorten it.
    void setDrainTime(int ms) { m_drainMs = ms; }
    // How long a kept connection may stay idle between requests. Tests shorten it.
    void setKeepAliveTime(int ms) { m_keepAliveMs = ms; }
    // How long a new client may take to send its request line, and how many clients may be
    // connected at a time (further ones are closed at once). Tests lower them.
    void setFirstLineTime(int ms) { m_firstLineMs = ms; }
    void setMaxClients(int count) { m_maxClients = count; }
    static constexpr int FirstLineMs = 5000;
    static constexpr int MaxClients = 32;
    // How many requests of one client are answered before the others get their turn. Tests lower it.
    void setRequestsPerRead(int count) { m_requestsPerRead = count; }
    static constexpr int RequestsPerRead = 4;

    // The answers' bytes.
    static QByteArray okAnswer(const QString& message, bool keepAlive = false);
    static QByteArray badRequestAnswer(const QString& message);
    static QByteArray indexAnswer(const QByteArray& page, bool keepAlive = false);

    // The answer to one request line (server thread; the GUI steps block on the GUI thread). With
    // keepAlive a successful answer keeps the connection (and *kept says so); a refusal closes it.
    QByteArray answer(const QByteArray& line, bool keepAlive = false, bool* kept = nullptr);

    // GUI thread: the window shows the 2x2 layout of the cameras; false without the window.
    bool setLayout(const QString& windowId, const QStringList& camNames);
    // GUI thread: player 0 stopped, sought to startPos and started at the speed code.
    bool startPlayback(qint64 startPos, int speed);
    // GUI thread: the channel object of each camera name (empty when none matches).
    QStringList findVideoChannels(const QStringList& camNames);

protected:
    void incomingConnection(qintptr descriptor) override;

private slots:
    void readClient();
    void discardClient();
    void drainClient();
    void closeIdleClient();

private:
    void serve(QTcpSocket* socket);
    QByteArray processCmd(const QUrlQuery& query, bool keepAlive, bool* kept);
    const QByteArray* indexPage(bool keepAlive);
    bool takeKeepAliveHead(QTcpSocket* socket, const QByteArray& line);
    void keep(QTcpSocket* socket, const QByteArray& answer);
    // (Re)starts the client's idle timer, which closes it unless a request line comes first.
    void startIdleTimer(QTcpSocket* socket, int ms);
    void log(const QString& text) const;
    void finish(QTcpSocket* socket, const QByteArray& answer);
    void shutdownWhenSent(QTcpSocket* socket);

    HuxInterface* m_app;
    LocalSettingsInterface* m_settings;
    QGrovantGuiCaller* m_gui;
    QString m_pageFile;
    QByteArray m_pagePath; // m_pageFile in the file system's encoding
    int m_drainMs = 2000;
    int m_keepAliveMs = 5000;
    int m_firstLineMs = FirstLineMs;
    int m_maxClients = MaxClients;
    int m_requestsPerRead = RequestsPerRead;
    int m_clients = 0;
    // The refusal of a full server is logged once until a place frees.
    bool m_fullLogged = false;
    // The index page's two answers, read once and again only when the file's status changes: a
    // kept connection asks for the page many times a second.
    struct PageStamp
    {
        quint64 inode = 0;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        bool operator==(const PageStamp& o) const
        {
            return inode == o.inode && size == o.size && mtimeNs == o.mtimeNs;
        }
    };
    PageStamp m_pageStamp;
    QByteArray m_indexClose;
    QByteArray m_indexKeep;
    // Scratch room to look at a request's header lines (server thread only).
    std::array<char, MaxHeadBytes> m_head {};
};
