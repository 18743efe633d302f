// The layout HTTP server's request line and query from arbitrary bytes: the parse, the parameters
// with their defaults, and the camera-name pattern over a small device tree never fail; the same
// bytes as the header lines after a request line, whose end stays within them.

#include "qgrovantrequest.h"

#include <QtXml/QDomDocument>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QDomDocument doc;
    static const bool made = doc.setContent(QStringLiteral(
        "<item text=\"All\" object=\"\"><item text=\"Front door\" object=\"video..live..0..hux..0\"/></item>"));
    (void)made;
    const QByteArray line(reinterpret_cast<const char*>(data), int(size));
    qint64 end = -1;
    if (qGrovantKeepAliveHead(line.constData(), line.size(), &end) && (end <= 0 || end > line.size()))
        __builtin_trap();
    const QGrovantRequest request = qParseGrovantRequestLine(line);
    if (request.kind != QGrovantRequest::Command)
        return 0;
    const QGrovantCommand cmd = qGrovantCommand(QGrovantParameters(request.query, nullptr), 1767000000000);
    for (const QString& camera : cmd.cameras)
        qGrovantLayoutId(qFindGrovantChannel(doc.documentElement(), camera));
    qGrovantSpeedValue(cmd.speed);
    return 0;
}
