// A deliberate leak in this system's own code, made where a network reply says it has finished, in a
// program whose network access manager has started Qt's bearer thread, as every program of this
// system with one does. scripts/lsan.supp names the function of Qt that makes that thread; the leak
// of our own must still be reported.

#include "deliberateleak.h"

#include <QtCore/QCoreApplication>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <cstdio>

namespace {

__attribute__((noinline)) void leakOnce() { lsan_control::leakBlock(); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QNetworkAccessManager network;
    // A data URL: the reply finishes without any traffic.
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QStringLiteral("data:,lsan"))));
    QObject::connect(reply, &QNetworkReply::finished, &app, [&app, reply] {
        std::printf("reply %s\n", reply->readAll().constData());
        for (int i = 0; i < 16; ++i)
            leakOnce();
        lsan_control::clobberStack();
        app.quit();
    });
    return app.exec();
}
