#include "qpolonimport.h"

#include "app/qhuxfiledialog.h"
#include "files/qzipreader.h"
#include "qhuxutils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>
#include <QtWidgets/QMessageBox>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

// Up to the root element: a DTD (with its entity declarations) refuses the document.
bool declaresDtd(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.tokenType() == QXmlStreamReader::DTD)
            return true;
        if (reader.isStartElement() || reader.hasError())
            return false;
    }
    return false;
}

QString tr(const char* text) { return QCoreApplication::translate("QPolonImport", text); }

} // namespace

QString polonConfigurationFromXml(const QByteArray& bytes, bool requireSetup)
{
    if (bytes.isEmpty() || declaresDtd(bytes))
        return QString();
    QDomDocument doc;
    if (!doc.setContent(bytes))
        return QString();
    if (requireSetup) {
        const QDomElement root = doc.documentElement();
        if (root.tagName() != QLatin1String("setup") || root.firstChildElement(QStringLiteral("system")).isNull())
            return QString();
    }
    // Without indentation the elements come in one line; only a declaration still ends its own.
    QString text = doc.toString(-1);
    text.replace(QLatin1String("?>\n"), QLatin1String("?>"));
    return text;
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

QString importPolonConfiguration()
{
    const QString path = QHuxFileDialog::getOpenFileName(nullptr, tr("Import configuration"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        tr("POLON configuration file (*.xml *.pc6)"));
    if (path.isEmpty())
        return QString();
    const QString text = readPolonConfigurationFile(path);
    if (text.isEmpty())
        QHuxUtils::showMessage(QMessageBox::Warning, nullptr, tr("Error!"),
            tr("Can't read file \"%1\"!").arg(path), QMessageBox::Ok);
    return text;
}
