#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QWidget;

// Panel configuration files: a plain ".xml" document, or a ".pc6" zip archive holding the document
// (the first entry, by name, whose root "setup" has a child "system"). The result is the document
// written out again in one line; empty when the file cannot be read.

// A plain file is read only up to this size; archives have the zip reader's own caps.
constexpr qint64 PolonXmlFileLimit = 64 * 1024 * 1024;

// One document in one line, written while it is read (no tree of it is built): white-space-only
// text dropped, attributes in document order, no line break after a declaration, comment or
// instruction. Empty when it is no well-formed XML (an undeclared entity and bytes that are not in
// the document's encoding included) or declares a DTD (a panel file has none, and no entity of a
// foreign file is expanded). With requireSetup, also empty unless the root element is "setup" with
// a child element "system".
QString polonConfigurationFromXml(const QByteArray& bytes, bool requireSetup);
// The archive's entries tried in ascending name order.
QString polonConfigurationFromArchive(const QByteArray& archive);
// The file as the import reads it, without asking or telling anything.
QString readPolonConfigurationFile(const QString& path);

// Asks for a file ("Import configuration") and returns its configuration; empty when cancelled, or
// after the "Can't read file" box when it cannot be read. The prompt and the box are the parent
// view's, so that the seam ends them before the view goes.
QString importPolonConfiguration(QWidget* parent);
