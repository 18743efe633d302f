#pragma once

#include "callbacks/qobjectproxyobserver.h"
#include "serial/qserialmessages.h"

#include <QtCore/QByteArray>

#include <atomic>
#include <thread>

class IfApp;
class IfObjectProxyService;

// A serial port object of the engine over a pseudo-terminal, as the serial family's ports serve
// it: SerialWriteData (for administrators) writes the bytes to the port and fails with the
// port's error text, and every byte received is posted as SerialDataMsg to the object's
// subscribers. The port is the pty's slave side in raw mode; the test holds the master side and
// so plays the device at the other end of the line.
class PtySerialPort
{
public:
    PtySerialPort(IfApp* app, IfTaskQueue* queue, const QString& objectName);
    ~PtySerialPort();
    PtySerialPort(const PtySerialPort&) = delete;
    PtySerialPort& operator=(const PtySerialPort&) = delete;

    // Opens the pty and binds to the registry's object; false when either fails.
    bool open();
    void close();

    // The device's side: bytes it sends to the port, and bytes it got from the port (waits at most
    // timeoutMs for count bytes; returns what arrived).
    bool deviceWrite(const QByteArray& bytes);
    QByteArray deviceRead(int count, int timeoutMs = 10000);
    // Makes the next writes fail as a port whose line is gone does.
    void setBroken(bool broken) { m_broken = broken; }
    int writes() const { return m_writes; }

private:
    void onWrite(int, IfSerialWriteData* cmd);
    void readLoop();

    IfApp* m_app;
    QString m_name;
    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = { -1, -1 };
    std::thread m_reader;
    std::atomic<bool> m_broken { false };
    std::atomic<int> m_writes { 0 };
    IfObjectProxyService* m_service = nullptr;

public:
    QObjectProxyObserver observer;
};
