#pragma once

#include "childprocess.h"

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

// A virtual X server for the real GUI program: Xvfb picks a free display itself (-displayfd) and
// says which; stopped when the holder goes. One X screen per size given ("1366x768"), 24 bits deep.
class XvfbServer
{
public:
    explicit XvfbServer(const QStringList& screens = { QStringLiteral("1920x1080") });
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Empty when Xvfb could not be started.
    QString display() const { return m_display; }
    // One X screen of the display (":5.1").
    QString screen(int number) const { return m_display + QLatin1Char('.') + QString::number(number); }
    // The environment of a program shown on this server: DISPLAY set, no offscreen platform.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // Kills the server (SIGKILL) as a display that is lost: its programs' connections break.
    void kill();
    // Sends the server a signal: SIGSTOP freezes the display (its programs' requests get no answer),
    // SIGCONT lets it go on.
    void signal(int number);

private:
    // Told to end, as its destructor does, so that it takes its display's lock file with it.
    ChildProcess m_process { SIGTERM };
    QString m_display;
};
