#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtXml/QDomElement>

class QRegularExpression;

// A recording server's status report, parsed. The text itself is
//   <report appUptime=".." sysUptime=".." recordTime=".." recordUsed=".." recordSize=".."><device
//   .../></report>
// with decimal numbers; a missing or non-numeric number reads as 0.
struct QServerReport
{
    qint32 appUptime = 0;
    qint32 sysUptime = 0;
    qint32 recordUsed = 0;
    qint32 recordSize = 0;
    qint32 recordTime = 0;
    // The "device" element alone, as an XML document of its own (indent 1); empty without one.
    QString device;
};

// Bounds of a report text from a server: nesting levels and characters.
constexpr int ServerReportMaxDepth = 32;
constexpr int ServerReportMaxSize = 8 * 1024 * 1024;

// False when the text is not well-formed XML (or report is null), and for a text beyond the bounds above
// or with a document type declaration or entity references. A document whose root is not "report" is
// accepted and leaves the report unchanged.
bool parseServerReport(const QString& text, QServerReport* report);

// Helpers of the XML trees of devices and layouts: elements name engine objects in their "object"
// attribute, group elements carry a "group" attribute.

// The element itself when its attribute equals the value, else the first child element whose
// attribute equals it (or starts with it, with prefix), below each child depth-first with recursive.
QDomElement findElement(
    const QDomElement& element, const QString& attribute, const QString& value, bool prefix, bool recursive);
QDomElement findObjectElement(
    const QDomElement& element, const QString& value, bool prefix = false, bool recursive = true);
// The same with a regular expression that must match somewhere in the attribute's value.
QDomElement findElementMatching(
    const QDomElement& element, const QString& attribute, const QRegularExpression& pattern, bool recursive);

// The element's own "object" value, then those of its children (of all descendants with recursive),
// in document order.
QStringList elementObjects(const QDomElement& element, bool recursive);
// Appends the "object" values of the children (of all descendants with recursive).
void collectObjectAttributes(const QDomElement& element, QStringList& list, bool recursive);
// The "object" values of every descendant that is not a group, depth-first.
QStringList treeObjects(const QDomElement& element);

// Removes each child element without the attribute, then does the same below the remaining ones.
void removeElementsWithoutAttribute(QDomElement& element, const QString& attribute);
// Every descendant's "object" that contains the filter (every one for an empty filter) becomes
// "<prefix>.<object>".
void prefixObjectAttributes(QDomElement& element, const QString& prefix, const QString& filter);
// Every descendant's "object" whose first "."-section is oldFirst (every one for an empty oldFirst)
// gets newFirst as its first section instead.
void replaceObjectPrefix(QDomElement& element, const QString& oldFirst, const QString& newFirst);
