#include "qxmlio.h"

#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

QString QXmlIoWriter::namespaceRoot() { return QStringLiteral("http://hux.local/messages"); }

QString QXmlIoWriter::beginRecord(const char* family, const char* name)
{
    QString previous = m_prefix;
    if (m_qualified) {
        const QString ns = QLatin1String(family);
        m_prefix = ns + QLatin1Char(':');
        m_stream->writeStartElement(m_prefix + QLatin1String(name));
        const QString root = namespaceRoot();
        m_stream->writeAttribute(QStringLiteral("xmlns:base"), root + QLatin1String("/wsdl/base"));
        m_stream->writeAttribute(QStringLiteral("xmlns:common"), root + QLatin1String("/wsdl/common"));
        m_stream->writeAttribute(QLatin1String("xmlns:") + ns, root + QLatin1String("/wsdl/") + ns);
    } else {
        m_stream->writeStartElement(QLatin1String(name));
    }
    return previous;
}

void QXmlIoWriter::endRecord(const QString& previousPrefix)
{
    m_stream->writeEndElement();
    m_prefix = previousPrefix;
}

void QXmlIoWriter::declareFamily(const char* family)
{
    if (!m_qualified)
        return;
    const QString ns = QLatin1String(family);
    m_stream->writeAttribute(QLatin1String("xmlns:") + ns, namespaceRoot() + QLatin1String("/wsdl/") + ns);
}

QString QXmlIoWriter::switchFamily(const char* family)
{
    QString previous = m_prefix;
    if (m_qualified)
        m_prefix = QLatin1String(family) + QLatin1Char(':');
    return previous;
}

QString QXmlIoWriter::element(const char* name) const
{
    return m_prefix.isEmpty() ? QString(QLatin1String(name)) : m_prefix + QLatin1String(name);
}

void QXmlIoWriter::writeStartElement(const char* name) { m_stream->writeStartElement(element(name)); }

void QXmlIoWriter::writeEndElement() { m_stream->writeEndElement(); }

void QXmlIoWriter::writeTextElement(const char* name, const QString& text)
{
    m_stream->writeTextElement(element(name), text);
}

void QXmlIoWriter::writeKeyValue(const QString& key, const QString& value)
{
    m_stream->writeTextElement(QStringLiteral("key"), key);
    m_stream->writeTextElement(QStringLiteral("value"), value);
}

void QXmlIoWriter::write(const char* name, qint32 value) { writeTextElement(name, QString::number(value)); }

void QXmlIoWriter::write(const char* name, qint64 value) { writeTextElement(name, QString::number(value)); }

void QXmlIoWriter::write(const char* name, bool value)
{
    writeTextElement(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void QXmlIoWriter::write(const char* name, const QByteArray& value)
{
    writeTextElement(name, QString::fromLatin1(value.toHex()));
}

bool QXmlIoReader::hasError() const { return m_stream->hasError(); }

bool QXmlIoReader::readStartElement(const char* name)
{
    return m_stream->readNextStartElement() && !hasError() && m_stream->name() == QLatin1String(name);
}

bool QXmlIoReader::readStartElement(const QString& name)
{
    return m_stream->readNextStartElement() && !hasError() && m_stream->name() == name;
}

bool QXmlIoReader::isEndElement(const char* name) const
{
    return m_stream->isEndElement() && !hasError() && m_stream->name() == QLatin1String(name);
}

bool QXmlIoReader::readEndElement(const char* name)
{
    while (!m_stream->atEnd()) {
        m_stream->readNext();
        if (m_stream->isEndElement() || m_stream->isStartElement() || hasError())
            break;
    }
    return isEndElement(name);
}

bool QXmlIoReader::readEndElement(const QString& name) { return readEndElement(name.toLatin1().constData()); }

bool QXmlIoReader::readText(const char* name, QString* text)
{
    const QString value = m_stream->readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (text)
        *text = value;
    return isEndElement(name);
}

bool QXmlIoReader::read(const char* name, qint32& value) { return qXmlReadField(*this, name, value); }

bool QXmlIoReader::read(const char* name, qint64& value) { return qXmlReadField(*this, name, value); }

bool QXmlIoReader::read(const char* name, bool& value) { return qXmlReadField(*this, name, value); }

bool QXmlIoReader::read(const char* name, QString& value) { return qXmlReadField(*this, name, value); }

bool QXmlIoReader::read(const char* name, QByteArray& value) { return qXmlReadField(*this, name, value); }

// Text that does not convert gives 0 or false; that is no failure.

bool qXmlReadBody(QXmlIoReader& r, const char* name, qint32& value)
{
    QString text;
    const bool ok = r.readText(name, &text);
    value = text.toInt(nullptr, 10);
    return ok;
}

bool qXmlReadBody(QXmlIoReader& r, const char* name, qint64& value)
{
    QString text;
    const bool ok = r.readText(name, &text);
    value = text.toLongLong(nullptr, 10);
    return ok;
}

bool qXmlReadBody(QXmlIoReader& r, const char* name, bool& value)
{
    QString text;
    const bool ok = r.readText(name, &text);
    value = text == QLatin1String("true");
    return ok;
}

bool qXmlReadBody(QXmlIoReader& r, const char* name, QString& value) { return r.readText(name, &value); }

bool qXmlReadBody(QXmlIoReader& r, const char* name, QByteArray& value)
{
    QString text;
    const bool ok = r.readText(name, &text);
    value = QByteArray::fromHex(text.toLatin1());
    return ok;
}

bool qXmlReadBody(QXmlIoReader& r, const char* name, QPair<QString, QString>& entry)
{
    return qXmlReadField(r, "key", entry.first) && qXmlReadField(r, "value", entry.second)
        && r.readEndElement(name);
}

void qXmlWriteField(QXmlIoWriter& w, const char* name, const QPair<QString, QString>& entry)
{
    w.writeStartElement(name);
    w.writeKeyValue(entry.first, entry.second);
    w.writeEndElement();
}

void qXmlWriteField(QXmlIoWriter& w, const char* name, const QMap<QString, QString>& map, const char* item)
{
    w.writeStartElement(name);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        w.writeStartElement(item);
        w.writeKeyValue(it.key(), it.value());
        w.writeEndElement();
    }
    w.writeEndElement();
}

bool qXmlReadField(QXmlIoReader& r, const char* name, QMap<QString, QString>& map, const char* item)
{
    if (!r.readStartElement(name))
        return false;
    map.clear();
    while (r.readStartElement(item)) {
        QString key;
        QString value;
        if (!qXmlReadField(r, "key", key) || !qXmlReadField(r, "value", value))
            return false;
        map.insert(key, value);
        if (!r.readEndElement(item))
            return false;
    }
    return r.isEndElement(name);
}
