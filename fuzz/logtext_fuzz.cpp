// The texts a peer sends as they reach the log and a refusal's line: whatever the bytes, a log call
// is one entry of one line whose only control characters are its line break and which is whole
// UTF-8 (wire bytes that are not UTF-8 written "\xHH"), and the JSON key scan of the HTTP command
// handler ends on any input.
#include "core_plugin_http/httprequesthandlerbase.h"
#include "files/qlogfileset.h"
#include "texts/qstringhelpers.h"

#include <QtCore/QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool isControl(ushort u)
{
    return (u < 0x20 && u != '\t') || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
}

void checkOneLine(const QString& entry)
{
    if (!entry.endsWith(QLatin1String("\r\n")))
        std::abort();
    for (int i = 0; i + 2 < entry.size(); ++i) {
        if (isControl(entry.at(i).unicode()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    static QLogFileSet set(QStringLiteral("log"), false, QString());
    const int before = set.lines(0, nullptr);
    const QString texts[] = { QString::fromUtf8(input), QString::fromLatin1(input.constData(), input.size()),
        QStringHelpers::wireText(input),
        QString(reinterpret_cast<const QChar*>(input.constData()), input.size() / 2) };
    for (const QString& text : texts)
        set.write(text, text.left(40), text.right(20));
    QStringList lines;
    const int after = set.lines(before, &lines);
    if (after - before > 4)
        std::abort();
    for (const QString& line : lines) {
        checkOneLine(line);
        // Written as UTF-8, the entry reads back as it is: no half of a surrogate pair is left.
        if (QString::fromUtf8(line.toUtf8()) != line)
            std::abort();
    }
    // What is UTF-8 already reads as its letters; the rest as "\xHH" only.
    const QString wire = QStringHelpers::wireText(input);
    if (QString::fromUtf8(input).toUtf8() == input && wire != QString::fromUtf8(input))
        std::abort();
    for (const QString& text : texts) {
        const QString shown = HttpRequestHandlerBase::shownText(text);
        for (QChar c : shown) {
            if (isControl(c.unicode()))
                std::abort();
        }
        if (QStringHelpers::escapedControls(text).size() < text.size())
            std::abort();
    }
    QString key;
    (void)HttpRequestHandlerBase::hasDuplicateJsonKeys(input, &key);
    return 0;
}
