// The request parser over arbitrary bytes, fed in pieces whose size the first byte chooses, the way
// a socket delivers them.
#include "core_plugin_http/httpbytequeue.h"
#include "core_plugin_http/httprequest.h"

#include <QtCore/QTemporaryFile>
#include <QtCore/QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    if (size < 1)
        return 0;
    const int chunk = data[0] == 0 ? 1 << 20 : data[0];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), int(size - 1));

    HttpByteQueue queue;
    HttpRequest request(1, nullptr);
    int offset = 0;
    auto open
        = [&] { return request.state() != HttpRequest::complete && request.state() != HttpRequest::aborted; };
    while (open() && offset < input.size()) {
        const int n = qMin(chunk, input.size() - offset);
        queue.append(input.mid(offset, n));
        offset += n;
        while (queue.bytesAvailable() > 0 && open())
            request.consume(&queue);
    }
    if (request.state() == HttpRequest::complete) {
        (void)request.getPath();
        (void)request.getHeader("Content-Type");
        (void)request.getParameterMap();
        for (const QByteArray& field : request.uploadedFieldNames()) {
            if (QTemporaryFile* file = request.getUploadedFile(field))
                (void)file->size();
        }
    }
    return 0;
}
