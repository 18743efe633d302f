// Tillgrab: turns the keys of a keyboard-like barcode scanner into package scans posted to the
// HTTP API. No window, no console of its own; it runs until its process is ended. "-debug.keys 1"
// writes every key it takes to the debug output, for finding a scanner's keys; nothing else does.

#include "qbarcodescannereventfilter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QBarcodeScannerEventFilter* filter = new QBarcodeScannerEventFilter;
    const QStringList arguments = QCoreApplication::arguments();
    const int echo = arguments.indexOf(QStringLiteral("-debug.keys"));
    filter->setKeyEcho(echo > 0 && arguments.value(echo + 1) == QLatin1String("1"));
    app.installNativeEventFilter(filter);
    const int result = app.exec();
    delete filter;
    return result;
}
