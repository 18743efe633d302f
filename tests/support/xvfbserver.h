#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>

// A virtual X server for the real GUI program: Xvfb picks a free display itself (-displayfd) and
// says which; stopped when the holder goes.
class XvfbServer
{
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Empty when Xvfb could not be started.
    QString display() const { return m_display; }
    // The environment of a program shown on this server: DISPLAY set, no offscreen platform.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    QProcess m_process;
    QString m_display;
};
