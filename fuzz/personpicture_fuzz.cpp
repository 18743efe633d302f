// Picture bytes from a server through the persons plugin's size-checked reader: whatever it decodes
// stays within the bound, and the photo shrink never grows a picture past its limits.

#include "qpersonpicture.h"

#include <QtGui/QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "personpicture_fuzz";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    // A small bound, so that the fuzzer reaches both sides of it.
    QPersonPicture::setMaxSize(QSize(256, 256));
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QImage image = QPersonPicture::decode(bytes);
    if (!image.isNull() && (image.width() > 256 || image.height() > 256))
        std::abort();
    const QByteArray shrunk = QPersonPicture::shrink(bytes, 64, 48);
    if (shrunk != bytes) {
        const QImage small = QPersonPicture::decode(shrunk);
        if (small.isNull() || small.width() > 64 || small.height() > 48)
            std::abort();
    }
    return 0;
}
