#include "config/qposprotocoldocument.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QXmlStreamReader>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QPosProtocolDocument", text); }

const QString EventTypes = QStringLiteral("eventTypes");
const QString LineBreak = QStringLiteral("lineBreak");

void setText(QDomElement element, const QString& text)
{
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    // A CDATA section cannot hold "]]>": Qt would write it unescaped and the document would no
    // longer parse. Such a text is split across sections at every "]]>", which reads back whole.
    const QStringList parts = text.split(QStringLiteral("]]>"));
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        if (i > 0)
            part.prepend(QLatin1Char('>'));
        if (i + 1 < parts.size())
            part.append(QStringLiteral("]]"));
        element.appendChild(element.ownerDocument().createCDATASection(part));
    }
}

// A document type declaration can define entities that expand without bound; no protocol needs one.
bool hasDoctype(const QString& text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return true;
    }
    return false;
}

} // namespace

const QStringList& QPosProtocolDocument::fieldKeys()
{
    static const QStringList keys { QStringLiteral("eventPattern"), QStringLiteral("transaction"),
        QStringLiteral("name"), QStringLiteral("code"), QStringLiteral("quantity"), QStringLiteral("unitPrice"),
        QStringLiteral("totalPrice"), QStringLiteral("toPay"), QStringLiteral("discount"),
        QStringLiteral("paymentType"), QStringLiteral("payment"), QStringLiteral("change"), QStringLiteral("tax"),
        QStringLiteral("cardNo"), QStringLiteral("cashier"), QStringLiteral("value1"), QStringLiteral("value2"),
        QStringLiteral("value3"), QStringLiteral("value4"), QStringLiteral("data1"), QStringLiteral("data2"),
        QStringLiteral("data3"), QStringLiteral("data4"), QStringLiteral("textOSD") };
    return keys;
}

bool QPosProtocolDocument::isNumeric(const QString& key)
{
    static const QStringList numeric { QStringLiteral("quantity"), QStringLiteral("unitPrice"),
        QStringLiteral("totalPrice"), QStringLiteral("toPay"), QStringLiteral("discount"), QStringLiteral("payment"),
        QStringLiteral("change"), QStringLiteral("tax"), QStringLiteral("value1"), QStringLiteral("value2"),
        QStringLiteral("value3"), QStringLiteral("value4") };
    return numeric.contains(key);
}

int QPosProtocolDocument::formatIndex(int numberFormat)
{
    switch (numberFormat) {
    case 10:
        return 1;
    case 100:
        return 2;
    case 1000:
        return 3;
    default:
        return 0;
    }
}

int QPosProtocolDocument::formatValue(int index)
{
    static const int values[4] = { 1, 10, 100, 1000 };
    return values[qBound(0, index, 3)];
}

QString QPosProtocolDocument::load(const QString& text)
{
    m_doc = QDomDocument();
    if (text.size() > MaxTextSize)
        return tr("The protocol document is too large.");
    if (hasDoctype(text))
        return tr("The protocol document holds a document type declaration.");
    QString error;
    int line = 0;
    int column = 0;
    QDomDocument parsed;
    if (!parsed.setContent(text, false, &error, &line, &column))
        return tr("The protocol document is not valid XML (line %1, column %2: %3).")
            .arg(line)
            .arg(column)
            .arg(error);
    if (parsed.documentElement().tagName() != QLatin1String("posConfig"))
        return tr("The protocol document is not a protocol (root element \"%1\").")
            .arg(parsed.documentElement().tagName());
    m_doc = parsed;
    return QString();
}

void QPosProtocolDocument::makeNew(bool dontRecord)
{
    m_doc = QDomDocument();
    QDomElement root = m_doc.createElement(QStringLiteral("posConfig"));
    if (dontRecord)
        root.setAttribute(QStringLiteral("dontRecordInDatabase"), 1);
    m_doc.appendChild(root);
    QDomElement types = m_doc.createElement(EventTypes);
    types.setAttribute(QStringLiteral("codePage"), QStringLiteral("UTF-8"));
    root.appendChild(types);
}

QDomElement QPosProtocolDocument::eventTypes() const { return m_doc.documentElement().firstChildElement(EventTypes); }

QDomElement QPosProtocolDocument::typeElement(int type) const
{
    const QDomElement root = eventTypes();
    if (root.isNull() || type < 0)
        return QDomElement();
    const QString wanted = QString::number(type);
    // Depth first in document order, without recursion: a hostile document may nest deeply.
    QDomNode node = root.firstChild();
    while (!node.isNull() && node != root) {
        if (node.isElement() && node.toElement().attribute(QStringLiteral("type"), QStringLiteral("\x01")) == wanted)
            return node.toElement();
        if (!node.firstChild().isNull()) {
            node = node.firstChild();
            continue;
        }
        while (!node.isNull() && node != root && node.nextSibling().isNull())
            node = node.parentNode();
        if (node.isNull() || node == root)
            break;
        node = node.nextSibling();
    }
    return QDomElement();
}

bool QPosProtocolDocument::dontRecord() const
{
    const QDomElement config = m_doc.firstChildElement(QStringLiteral("posConfig"));
    return config.attribute(QStringLiteral("dontRecordInDatabase")).toInt() == 1;
}

bool QPosProtocolDocument::setDontRecord(bool on)
{
    QDomElement config = m_doc.firstChildElement(QStringLiteral("posConfig"));
    if (config.isNull())
        return false;
    if (on)
        config.setAttribute(QStringLiteral("dontRecordInDatabase"), 1);
    else
        config.removeAttribute(QStringLiteral("dontRecordInDatabase"));
    return true;
}

QString QPosProtocolDocument::codePage() const { return eventTypes().attribute(QStringLiteral("codePage")); }

void QPosProtocolDocument::setCodePage(const QString& name)
{
    QDomElement types = eventTypes();
    if (!types.isNull())
        types.setAttribute(QStringLiteral("codePage"), name);
}

int QPosProtocolDocument::decimalSeparator() const
{
    return eventTypes().attribute(QStringLiteral("decimalSeparator")).toInt();
}

void QPosProtocolDocument::setDecimalSeparator(int index)
{
    QDomElement types = eventTypes();
    if (!types.isNull())
        types.setAttribute(QStringLiteral("decimalSeparator"), index);
}

QString QPosProtocolDocument::lineBreak() const { return eventTypes().firstChildElement(LineBreak).text(); }

void QPosProtocolDocument::setLineBreak(const QString& text)
{
    QDomElement types = eventTypes();
    if (types.isNull())
        return;
    for (QDomElement old = types.firstChildElement(LineBreak); !old.isNull(); old = types.firstChildElement(LineBreak))
        types.removeChild(old);
    QDomElement element = m_doc.createElement(LineBreak);
    setText(element, text);
    types.appendChild(element);
}

QString QPosProtocolDocument::field(int type, const QString& key) const
{
    return typeElement(type).firstChildElement(key).text();
}

int QPosProtocolDocument::numberFormat(int type, const QString& key) const
{
    return typeElement(type).firstChildElement(key).attribute(QStringLiteral("numberFormat")).toInt();
}

bool QPosProtocolDocument::setField(int type, const QString& key, const QString& text, int numberFormat)
{
    QDomElement types = eventTypes();
    if (types.isNull() || type < 0)
        return false;
    QDomElement element = typeElement(type);
    if (element.isNull()) {
        element = m_doc.createElement(QStringLiteral("eventType"));
        types.appendChild(element);
    }
    element.setAttribute(QStringLiteral("type"), type);
    QDomElement fieldElement = element.firstChildElement(key);
    if (fieldElement.isNull()) {
        fieldElement = m_doc.createElement(key);
        element.appendChild(fieldElement);
    }
    if (isNumeric(key))
        fieldElement.setAttribute(QStringLiteral("numberFormat"), formatValue(formatIndex(numberFormat)));
    setText(fieldElement, text);
    return true;
}
