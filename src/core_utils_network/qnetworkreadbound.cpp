#include "qnetworkreadbound.h"

#include <QtCore/QMetaObject>
#include <QtNetwork/QNetworkReply>

void boundReadBuffer(QNetworkReply* reply, qint64 bytes)
{
    reply->setReadBufferSize(bytes);
    // Queued behind the start Qt queued in the reply's construction; the reply's own context ends
    // the call with it.
    QMetaObject::invokeMethod(reply, [reply, bytes] { reply->setReadBufferSize(bytes); }, Qt::QueuedConnection);
    // The headers come from the network thread's side of the request, so it exists by then.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, bytes] { reply->setReadBufferSize(bytes); });
}
