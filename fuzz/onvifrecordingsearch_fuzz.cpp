// A camera's search-results and capabilities replies over arbitrary bytes, read as the recording
// search reads them: the page's state and records, and the service addresses with their fallback.

#include "qonvifmessageparser.h"
#include "qonvifrecordingsearch.h"

#include <QtCore/QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\nleak:libQt5XmlPatterns.so\n"; }

namespace {
void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "onvifrecordingsearch_fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = (qInstallMessageHandler(&quiet), new QCoreApplication(argc, argv));
    (void)app;

    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    {
        QOnvifMessageParser parser(bytes);
        QList<QOnvifRecording> recordings;
        QOnvifRecordingSearch::readSearchResults(parser, &recordings);
        for (const QOnvifRecording& r : recordings)
            if (r.token.isEmpty())
                std::abort(); // records without a token are left out
    }
    {
        QOnvifMessageParser parser(bytes);
        QString services[QOnvifRecordingSearch::ServiceCount];
        services[QOnvifRecordingSearch::Device] = QStringLiteral("http://127.0.0.1/onvif/device_service");
        QOnvifRecordingSearch::readServices(parser, services);
        for (const QString& s : services)
            if (s.isEmpty())
                std::abort(); // every unnamed service falls back to the device address
    }
    return 0;
}
