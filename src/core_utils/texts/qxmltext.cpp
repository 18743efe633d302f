#include "texts/qxmltext.h"

#include <QtCore/QXmlStreamWriter>
#include <QtXml/QDomDocument>

QString xmlText(const QDomDocument& document, bool indent)
{
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(indent);
    writer.setAutoFormattingIndent(1);
    // Without recursion: down to the first child, else on to the next sibling, closing the
    // elements left on the way up.
    QDomNode node = document.firstChild();
    while (!node.isNull()) {
        bool descend = false;
        if (node.isElement()) {
            writer.writeStartElement(node.nodeName());
            const QDomNamedNodeMap attributes = node.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomNode attribute = attributes.item(i);
                writer.writeAttribute(attribute.nodeName(), attribute.nodeValue());
            }
            descend = node.hasChildNodes();
            if (!descend)
                writer.writeEndElement();
        } else if (node.isCDATASection()) {
            writer.writeCDATA(node.nodeValue());
        } else if (node.isText()) {
            writer.writeCharacters(node.nodeValue());
        }
        if (descend) {
            node = node.firstChild();
            continue;
        }
        while (!node.isNull() && node.nextSibling().isNull()) {
            node = node.parentNode();
            if (!node.isElement()) {
                node = QDomNode();
                break;
            }
            writer.writeEndElement();
        }
        if (!node.isNull())
            node = node.nextSibling();
    }
    // Laid out as QDomDocument lays it out: the writer breaks the line before the first element
    // and not after the last.
    if (indent) {
        if (text.startsWith(QLatin1Char('\n')))
            text.remove(0, 1);
        text += QLatin1Char('\n');
    }
    return text;
}
