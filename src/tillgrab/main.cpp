// Tillgrab: turns the keys of a keyboard-like barcode scanner into package scans posted to the
// HTTP API. No window, no console of its own; it runs until its process is ended.

#include "qbarcodescannereventfilter.h"

#include <QtCore/QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QBarcodeScannerEventFilter* filter = new QBarcodeScannerEventFilter;
    app.installNativeEventFilter(filter);
    const int result = app.exec();
    delete filter;
    return result;
}
