#pragma once
#include <QtCore/QtGlobal>

class QNetworkReply;

// Bounds what the network layer holds of a reply's body before it is read. Qt starts a request
// that carries a body on the next turn of the event loop, and a read buffer size given before that
// start never reaches its network thread, which then reads ahead without end: the size is given at
// once, again after the start, and again at the headers.
void boundReadBuffer(QNetworkReply* reply, qint64 bytes);
