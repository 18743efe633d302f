#pragma once

#include <QtCore/QProcess>

#include <csignal>

// A program a test keeps running beside it (the program under test, its X server, a peer) that ends
// with the test process: a test program that aborts (a sanitizer's report, a timeout's kill) runs
// no destructor, and its children would live on, holding displays, ports and processors. The child
// gets the signal when the thread that started it ends; the tests start them on their main thread.
class ChildProcess : public QProcess
{
public:
    explicit ChildProcess(int parentDeathSignal = SIGKILL);

protected:
    void setupChildProcess() override;

private:
    const int m_signal;
    const long m_parent;
};
