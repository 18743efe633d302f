#include "qtillgrablock.h"

#include <QtCore/QDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

namespace tillgrablock {

namespace {

qint64 ownerPid(Display* display, Window owner, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(
            display, owner, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = qint64(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

} // namespace

QServerLock::~QServerLock()
{
    if (m_display)
        XCloseDisplay(static_cast<Display*>(m_display));
}

QServerLock::Outcome QServerLock::take(const QByteArray& name, qint64* holder)
{
    Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return Outcome::NoServer;
    const Atom selection = XInternAtom(display, SelectionName, False);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // Looking and taking under the server's grab: two starts at once cannot both find it free.
    XGrabServer(display);
    const Window owner = XGetSelectionOwner(display, selection);
    if (owner != None) {
        if (holder)
            *holder = ownerPid(display, owner, pidAtom);
        XUngrabServer(display);
        XCloseDisplay(display);
        return Outcome::Held;
    }
    // An unmapped window of this connection owns it; the server drops both when the connection ends.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(display, window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&pid), 1);
    XSetSelectionOwner(display, selection, window, CurrentTime);
    const bool owned = XGetSelectionOwner(display, selection) == window;
    XUngrabServer(display);
    XSync(display, False);
    if (!owned) {
        XCloseDisplay(display);
        return Outcome::NoServer;
    }
    m_display = display;
    return Outcome::Taken;
}

QString displayKey(const QString& display)
{
    QString key = display.trimmed();
    // ":0.1" is screen 1 of ":0"; the part after the last colon is "display[.screen]".
    const int colon = key.lastIndexOf(QLatin1Char(':'));
    const int dot = key.indexOf(QLatin1Char('.'), colon + 1);
    if (colon >= 0 && dot > colon)
        key.truncate(dot);
    for (QChar& c : key) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return key.isEmpty() ? QStringLiteral("none") : key.left(100);
}

QString lockPath(const QString& runtimeFolder, const QString& display)
{
    return QDir(runtimeFolder).filePath(QStringLiteral("tillgrab-%1.lock").arg(displayKey(display)));
}

QString alreadyRunningText(const QString& display, qint64 holder)
{
    const QString by = holder > 0 ? QStringLiteral(" (process %1)").arg(holder) : QString();
    return QStringLiteral("Tillgrab is already running on the display \"%1\"%2: this one ends, so that no "
                          "scan is posted twice.")
        .arg(display.isEmpty() ? QStringLiteral("none") : display, by);
}

} // namespace tillgrablock
