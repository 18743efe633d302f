#pragma once

#include <QtCore/QTimer>

#include <functional>

class IfIoManager;
class IfObjectProxy;

// The cancel of a running export: sent once however often its dialog is asked to close (the
// closing asks again and again), and a bound on the export object's answer after which the dialog
// gives the export up, so that the closing goes on whether or not the recorder answers.
class QExportCancel
{
public:
    static constexpr int DefaultBound = 5000;

    explicit QExportCancel(QObject* owner);

    // Sends KolsExportAviCancel on proxy; giveUp runs once when no end was reported within the
    // bound. False when no cancel could be created (nothing sent).
    bool send(IfIoManager* messages, IfObjectProxy* proxy, std::function<void()> giveUp);
    // A cancel is out and its export has not ended yet.
    bool isPending() const { return m_pending; }
    // The export ended (its end reported or given up).
    void clear();

    // For tests: the bound (0 restores the default).
    static void setBound(int msec);

private:
    QTimer m_timer;
    bool m_pending = false;
    std::function<void()> m_giveUp;
};
