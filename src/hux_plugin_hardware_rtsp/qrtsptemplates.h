#pragma once

// The URL templates of RTSP cameras in rtsp.xml: manufacturers with their "rtsp" URLs, turned into
// the item list of the URL fields. The file comes from the program folder but is read as outside
// input: at most MaxFileSize bytes, no document type declaration and no entity references (nothing
// is expanded), at most MaxDepth levels.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtXml/QDomDocument>

struct QRtspUrlTemplate
{
    QString uri;
    QString comment;
};

struct QRtspManufacturer
{
    QString name;
    QList<QRtspUrlTemplate> uris;
};

namespace QRtspTemplates {

constexpr qint64 MaxFileSize = 1024 * 1024;
constexpr int MaxDepth = 32;

// The manufacturers of a document, in document order; empty for a refused or broken one.
QList<QRtspManufacturer> parse(const QByteArray& document);
// parse of the file, or empty when it cannot be opened or is larger than MaxFileSize.
QList<QRtspManufacturer> readFile(const QString& path);
// The item list of QXmlComboBox: a root "item", one per manufacturer ("text") and under it one per
// URL ("text" and "object" the URL, "additionalText" the comment).
QDomDocument itemList(const QList<QRtspManufacturer>& manufacturers);

} // namespace QRtspTemplates
