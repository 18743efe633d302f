#include "app/qdealerdata.h"

#include <QtGui/QGuiApplication>

#include <cstddef>
#include <cstdint>

// The branding loads its pictures, which needs a GUI application; the offscreen platform suffices.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void) app;
    return 0;
}

// A branding document and a text to tag, split at the first NUL: the document is what a dealer file
// brings, the text what the about dialog and the views pass through replaceTaggedStrings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const int split = bytes.indexOf('\0');
    const QByteArray xml = split < 0 ? bytes : bytes.left(split);
    const QString text = QString::fromUtf8(split < 0 ? bytes : bytes.mid(split + 1));
    static QDealerData* dealer = new QDealerData(nullptr, QStringLiteral("/nonexistent"));
    dealer->setDocument(xml);
    for (bool server : { false, true }) {
        dealer->setServer(server);
        dealer->replaceTaggedStrings(text);
        dealer->name();
        dealer->longName();
        dealer->shortName();
        dealer->string(text.left(64));
        dealer->isPartnerBranding(false);
    }
    return 0;
}
