// The SOAP reply parser over arbitrary bytes, running the kind of queries the ONVIF services run:
// the fault texts, presence tests, values and lists, and the iteration with a moved focus; and the
// debug trace of the same bytes. A refused body answers nothing; a trace stays within its cut; a
// bounded read stays within its bound.

#include "qonvifmessageparser.h"
#include "qonvifservice.h"

#include <QtCore/QCoreApplication>
#include <QtXmlPatterns/QXmlResultItems>

#include <cstddef>
#include <cstdint>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\nleak:libQt5XmlPatterns.so\n"; }

namespace {
void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "onvifparser_fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = (qInstallMessageHandler(&quiet), new QCoreApplication(argc, argv));
    (void)app;

    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (QOnvifService::traceText(bytes).size() > QOnvifService::MaxTraceChars + 64)
        __builtin_trap();
    QOnvifMessageParser parser(bytes);
    if (!parser.refusal().isEmpty() && parser.exists("//node()"))
        __builtin_trap();
    parser.value("//SOAP-ENV:Fault/SOAP-ENV:Reason/SOAP-ENV:Text");
    parser.value("//SOAP-ENV:Detail");
    parser.exists("//*:GetCapabilitiesResponse");
    parser.values("//tds:XAddr");
    parser.value("//tt:Manufacturer");
    // A bounded read answers no more than its bound, and each path it cut is noted once.
    if (parser.value("//tt:Model", true, QOnvifMessageParser::MaxNameChars).size()
        > QOnvifMessageParser::MaxNameChars)
        __builtin_trap();
    for (const QString& text : parser.values("//tt:Model", true, QOnvifMessageParser::MaxNameChars))
        if (text.size() > QOnvifMessageParser::MaxNameChars)
            __builtin_trap();
    if (parser.cuts().filter(QStringLiteral(" at //tt:Model (cut)")).size() > 1)
        __builtin_trap();
    QXmlResultItems items;
    parser.evaluate("//*:RelayOutputs", items);
    int n = 0;
    for (QXmlItem item = items.next(); !item.isNull() && n < 16; item = items.next(), ++n) {
        parser.setFocus(item);
        parser.value("./@token");
        parser.value("./*:Properties/*:Mode");
        parser.values(".//text()", false);
        parser.value(".", false);
    }
    return 0;
}
