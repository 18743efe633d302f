#include "qpolonimport.h"

#include "app/qhuxfiledialog.h"
#include "files/qzipreader.h"
#include "qhuxutils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>
#include <QtWidgets/QMessageBox>

#include <memory>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QPolonImport", text); }

// The reader tells only whether a declaration says standalone="yes"; an explicit "no" is kept too
// (looked up in an ASCII-compatible declaration, the only kind a panel program writes).
bool declaresStandaloneNo(const QByteArray& bytes)
{
    const int end = bytes.indexOf("?>");
    if (end < 0 || end > 256)
        return false;
    static const QRegularExpression no(QStringLiteral("standalone\\s*=\\s*[\"']no[\"']"));
    return no.match(QString::fromLatin1(bytes.constData(), end)).hasMatch();
}

// The reader takes an instruction target that is no XML name when no data follows it ("<?$s?>"),
// but not when its written form puts a space after it: such a target is read again that way.
bool readsBackAsTarget(const QStringRef& target)
{
    QXmlStreamReader reader(QLatin1String("<?") + target + QLatin1String(" ?><a/>"));
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// Writes the tokens of one document back in one line, escaped as the DOM writer escapes them: in
// text only '<', '&', '>' after "]]" and a carriage return; in attribute values also '"' and the
// three white-space controls, which a reader would otherwise normalise to spaces.
class OneLineWriter
{
public:
    explicit OneLineWriter(int sizeHint) { m_out.reserve(sizeHint); }

    void declaration(const QXmlStreamReader& reader, bool standaloneNo)
    {
        if (reader.documentVersion().isEmpty())
            return;
        m_out += QLatin1String("<?xml version='");
        m_out += reader.documentVersion();
        m_out += QLatin1Char('\'');
        if (!reader.documentEncoding().isEmpty()) {
            m_out += QLatin1String(" encoding='");
            m_out += reader.documentEncoding();
            m_out += QLatin1Char('\'');
        }
        if (reader.isStandaloneDocument())
            m_out += QLatin1String(" standalone='yes'");
        else if (standaloneNo)
            m_out += QLatin1String(" standalone='no'");
        m_out += QLatin1String("?>");
    }

    void startElement(const QXmlStreamReader& reader)
    {
        flush();
        m_out += QLatin1Char('<');
        m_out += reader.qualifiedName();
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            m_out += QLatin1Char(' ');
            m_out += attribute.qualifiedName();
            m_out += QLatin1String("=\"");
            escape(attribute.value(), true);
            m_out += QLatin1Char('"');
        }
        m_tagOpen = true;
    }

    void endElement(const QXmlStreamReader& reader)
    {
        flushText();
        if (m_tagOpen) {
            m_out += QLatin1String("/>");
            m_tagOpen = false;
            return;
        }
        m_out += QLatin1String("</");
        m_out += reader.qualifiedName();
        m_out += QLatin1Char('>');
    }

    // Text between two pieces of markup is one node: kept whole, or dropped when it is only white
    // space (entities already resolved).
    void characters(const QXmlStreamReader& reader)
    {
        if (!reader.isCDATA()) {
            m_text += reader.text();
            return;
        }
        flush();
        m_out += QLatin1String("<![CDATA[");
        m_out += reader.text();
        m_out += QLatin1String("]]>");
    }

    void comment(const QXmlStreamReader& reader)
    {
        flush();
        m_out += QLatin1String("<!--");
        m_out += reader.text();
        m_out += QLatin1String("-->");
    }

    void processingInstruction(const QXmlStreamReader& reader)
    {
        flush();
        m_out += QLatin1String("<?");
        m_out += reader.processingInstructionTarget();
        m_out += QLatin1Char(' ');
        m_out += reader.processingInstructionData();
        m_out += QLatin1String("?>");
    }

    QString take()
    {
        flush();
        return std::move(m_out);
    }

private:
    void flush()
    {
        flushText();
        if (m_tagOpen) {
            m_out += QLatin1Char('>');
            m_tagOpen = false;
        }
    }

    void flushText()
    {
        if (m_text.isEmpty())
            return;
        bool blank = true;
        for (const QChar c : qAsConst(m_text))
            if (!c.isSpace()) {
                blank = false;
                break;
            }
        if (!blank) {
            if (m_tagOpen) {
                m_out += QLatin1Char('>');
                m_tagOpen = false;
            }
            escape(QStringRef(&m_text), false);
        }
        m_text.clear();
    }

    void escape(const QStringRef& text, bool attribute)
    {
        const QChar* begin = text.unicode();
        const QChar* const end = begin + text.size();
        const QChar* plain = begin;
        for (const QChar* c = begin; c != end; ++c) {
            QLatin1String entity;
            switch (c->unicode()) {
            case '<': entity = QLatin1String("&lt;"); break;
            case '&': entity = QLatin1String("&amp;"); break;
            case '\r': entity = QLatin1String("&#xd;"); break;
            case '>':
                if (c - begin >= 2 && c[-1] == QLatin1Char(']') && c[-2] == QLatin1Char(']'))
                    entity = QLatin1String("&gt;");
                break;
            case '"':
                if (attribute)
                    entity = QLatin1String("&quot;");
                break;
            case '\n':
                if (attribute)
                    entity = QLatin1String("&#xa;");
                break;
            case '\t':
                if (attribute)
                    entity = QLatin1String("&#x9;");
                break;
            default: break;
            }
            if (entity.isEmpty())
                continue;
            m_out.append(plain, int(c - plain));
            m_out += entity;
            plain = c + 1;
        }
        m_out.append(plain, int(end - plain));
    }

    QString m_out;
    QString m_text;
    bool m_tagOpen = false;
};

} // namespace

QString polonConfigurationFromXml(const QByteArray& bytes, bool requireSetup)
{
    if (bytes.isEmpty())
        return QString();
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    OneLineWriter writer(bytes.size());
    int depth = 0;
    bool hasSystem = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.declaration(reader, declaresStandaloneNo(bytes));
            break;
        case QXmlStreamReader::DTD:
            // A panel file has none, and no entity of a foreign file is expanded.
            return QString();
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                // A foreign entry of an archive is not read to its end.
                if (requireSetup && reader.qualifiedName() != QLatin1String("setup"))
                    return QString();
            } else if (depth == 2 && reader.qualifiedName() == QLatin1String("system")) {
                hasSystem = true;
            }
            writer.startElement(reader);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            writer.endElement(reader);
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0)
                writer.characters(reader);
            break;
        case QXmlStreamReader::Comment:
            writer.comment(reader);
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (reader.processingInstructionData().isEmpty() && !readsBackAsTarget(reader.processingInstructionTarget()))
                return QString();
            writer.processingInstruction(reader);
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || (requireSetup && !hasSystem))
        return QString();
    return writer.take();
}

QString polonConfigurationFromArchive(const QByteArray& archive)
{
    std::unique_ptr<QZipArchiveReader> zip = QZipArchiveReader::fromData(archive);
    if (!zip || !zip->isOpen())
        return QString();
    for (const QString& name : zip->entryNames()) {
        const QString text = polonConfigurationFromXml(zip->read(name), true);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QString readPolonConfigurationFile(const QString& path)
{
    if (path.endsWith(QLatin1String(".xml"))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > PolonXmlFileLimit)
            return QString();
        return polonConfigurationFromXml(file.read(PolonXmlFileLimit + 1), false);
    }
    QZipArchiveReader zip(path);
    if (!zip.isOpen())
        return QString();
    for (const QString& name : zip.entryNames()) {
        const QString text = polonConfigurationFromXml(zip.read(name), true);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QString importPolonConfiguration(QWidget* parent)
{
    const QString path = QHuxFileDialog::getOpenFileName(parent, tr("Import configuration"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        tr("POLON configuration file (*.xml *.pc6)"));
    if (path.isEmpty())
        return QString();
    const QString text = readPolonConfigurationFile(path);
    if (text.isEmpty())
        QHuxUtils::showMessage(QMessageBox::Warning, parent, tr("Error!"),
            tr("Can't read file \"%1\"!").arg(path), QMessageBox::Ok);
    return text;
}
