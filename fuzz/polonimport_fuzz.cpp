// A panel configuration file's bytes as the import reads them: as a plain XML document, as a
// "setup" document and as a ".pc6" archive. A result is always one well-formed document, and
// without its declaration (no longer in the declared encoding) it reads back as itself.

#include "qpolonimport.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    static const QRegularExpression declaration(QStringLiteral("^<\\?xml[^>]*>"));
    for (const QString& text :
        { polonConfigurationFromXml(bytes, false), polonConfigurationFromXml(bytes, true),
            polonConfigurationFromArchive(bytes) }) {
        if (text.isEmpty())
            continue;
        QXmlStreamReader reader(text);
        reader.setNamespaceProcessing(false);
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError())
            std::abort();
        const QString body = QString(text).remove(declaration);
        if (polonConfigurationFromXml(body.toUtf8(), false) != body)
            std::abort();
    }
    return 0;
}
