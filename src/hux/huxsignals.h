#pragma once

#include <QtCore/QByteArray>

#include <functional>

class QObject;

// SIGINT and SIGTERM end hux and Revuon as closing their last window does. The handler only writes a
// byte to a pipe; the main thread reads it through a socket notifier and does the closing there.
namespace huxsignals {

// The byte a quit signal writes; other bytes are free for the test builds' own signals.
constexpr char QuitByte = 1;

// Makes the pipe and routes SIGINT and SIGTERM to it; false when the pipe cannot be made. Before any
// thread starts, so that every thread inherits the handlers.
bool install();
// Writes the byte to the pipe: safe in a signal handler.
void post(char byte);
// From now on, whenever bytes arrive, hands them all to received on the main thread; the notifier
// is a child of owner and goes with it.
void watch(QObject* owner, std::function<void(const QByteArray& bytes)> received);

// The exit code of an end on a lost X display.
constexpr int DisplayLostExitCode = 3;
// Takes an exit while the X display is gone for the expected end it is: Qt's X platform calls exit
// when its connection to the server breaks, which the crash handler would report as a crash. Such
// an exit writes no crash report; it logs that the display was lost and "Core app exited", and
// ends with DisplayLostExitCode. Once the application object exists; only on the X platform.
void expectDisplayLoss();

} // namespace huxsignals
