#pragma once

#include "testtime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <functional>

// Debian's python serving a red and a blue page on 127.0.0.1 (a free port the server picks).
class PageServer
{
public:
    PageServer()
    {
        page("red.html", "Red page", "#ff0000");
        page("blue.html", "Blue page", "#0000ff");
        m_process.setWorkingDirectory(m_dir.path());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                QStringLiteral("--bind"), QStringLiteral("127.0.0.1") });
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray out;
        QDeadlineTimer deadline(20000);
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        while (!out.contains(" port ") || !out.contains('\n')) {
            if (deadline.hasExpired() || m_process.state() != QProcess::Running)
                return;
            m_process.waitForReadyRead(200);
            out += m_process.readAll();
        }
        const int at = out.indexOf(" port ") + 6;
        m_port = out.mid(at, out.indexOf(' ', at) - at).toInt();
    }
    ~PageServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    int port() const { return m_port; }
    QString url(const char* file) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(QString::fromLatin1(file));
    }

private:
    void page(const char* file, const char* title, const char* colour)
    {
        QFile f(QDir(m_dir.path()).filePath(QString::fromLatin1(file)));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("<!DOCTYPE html><html><head><title>") + title
            + "</title></head><body style=\"margin:0;background:" + colour + "\"></body></html>");
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// Runs the event loop until the condition holds (the engine works in processes of its own); false
// after the time-out. The time-out only bounds a failing test.
inline bool waitUntil(const std::function<bool()>& condition, int msec = 60000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Waits for the next event (at most 50 ms), no busy loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The colour the X server shows at the centre of the widget (what the operator sees).
inline QColor screenColourAt(QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shot = screen->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage();
    return shot.isNull() ? QColor() : QColor(shot.pixel(0, 0));
}
