// A panel configuration file's bytes as the import reads them: as a plain XML document, as a
// "setup" document and as a ".pc6" archive. A result is always one well-formed document.

#include "qpolonimport.h"

#include <QtXml/QDomDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    for (const QString& text :
        { polonConfigurationFromXml(bytes, false), polonConfigurationFromXml(bytes, true),
            polonConfigurationFromArchive(bytes) }) {
        if (text.isEmpty())
            continue;
        QDomDocument doc;
        if (!doc.setContent(text))
            std::abort();
    }
    return 0;
}
