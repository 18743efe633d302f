#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

// The "layoutItems" of a device or group come from the connection's shared server settings: an
// entry is taken only when it is one "item" element without children whose object is an operator
// layout ("layout." without ".allCameras"), and without a document type (no entity expansion).
namespace QStoredLayoutItems {

// The entry imported into doc, or a null element with the reason in *why.
QDomElement parseEntry(const QString& entry, QDomDocument& doc, QString* why = nullptr);

// Every acceptable entry, in order; the refused ones' reasons go to *skipped ("<index>: <reason>").
QList<QDomElement> parseList(const QStringList& entries, QDomDocument& doc, QStringList* skipped = nullptr);

} // namespace QStoredLayoutItems
