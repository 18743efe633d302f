#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

class QLocalServer;
class QLocalSocket;

// One line of the virtual joystick control, read strictly: anything else is Invalid.
//   plug <axes 0-6> <buttons 0-32> <product name, 1-31 printable characters>
//   axis <handle> <axis 0-5> <raw position -32768..32767>
//   button <handle> <button 0-31> <0|1>
//   unplug <handle>
struct QVirtualJoystickCommand
{
    enum Kind { Invalid, Plug, Axis, Button, Unplug };
    Kind kind = Invalid;
    int handle = -1;
    int index = 0; // Plug: the number of axes; Axis, Button: which one
    int value = 0; // Plug: the number of buttons; Axis: the position; Button: 1 pressed, 0 released
    QString name;

    static QVirtualJoystickCommand parse(const QByteArray& line);
};

// Test support, off unless a test configuration names a socket: SDL virtual joysticks in the
// program's own process, plugged, moved and pulled out by a test over a local socket, so that the
// real plug check, poll and joystick manager see them as game controllers. Every line is answered
// with "ok <handle>" (plug), "ok" or "error". GUI thread only.
class QVirtualJoystickControl : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxLine = 256;

    explicit QVirtualJoystickControl(QObject* parent = nullptr);
    // Pulls out the devices it plugged in.
    ~QVirtualJoystickControl() override;

    // Listens on the socket path (owner-only access); false when it cannot.
    bool listen(const QString& path);
    QString serverName() const;
    QByteArray execute(const QByteArray& line);

private slots:
    void accept();
    void readLines();

private:
    QLocalServer* m_server = nullptr;
    QSet<int> m_plugged;
};
