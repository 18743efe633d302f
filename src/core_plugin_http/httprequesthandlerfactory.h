#pragma once

#include <QtCore/QByteArray>

// The path table of the API: which request handler answers a path and method, given the server's
// "api" and "www" switches. createRequestHandler (httphandler.h) creates the handler it names.
class HttpRequestHandlerFactory
{
public:
    enum Kind { None, File, Schema, Msg, Video, VideoMjpeg, Audio, Cmd };

    // None: the connection answers 403 "Forbidden". Comparisons are exact and case-sensitive.
    static Kind kind(const QByteArray& path, const QByteArray& method, bool api, bool www);
};
