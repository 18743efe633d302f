#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtXml/QDomDocument>

// The working copy of one receipt protocol: a "posConfig" root whose first "eventTypes" child holds
// the code page, decimal separator, one "lineBreak" and one "eventType" per written type, each with
// its field elements, every text one CDATA section. Reads of missing parts give empty text or 0;
// writes below a missing "eventTypes" change nothing kept.
class QPosProtocolDocument
{
public:
    // Larger documents are refused before they are parsed.
    static constexpr int MaxTextSize = 8 * 1024 * 1024;

    // The field keys in the editor's grid order; the last is the overlay template.
    static const QStringList& fieldKeys();
    static bool isNumeric(const QString& key);
    // Combo index 0 to 3 <-> numberFormat 1, 10, 100, 1000; unknown formats read as index 0.
    static int formatIndex(int numberFormat);
    static int formatValue(int index);

    // Replaces the copy with the parsed text. Empty on success, else why the text was not taken:
    // the copy is then empty. A document type declaration (entities) is never parsed.
    QString load(const QString& text);
    void clear() { m_doc = QDomDocument(); }
    // Root "posConfig" (with dontRecordInDatabase 1 when asked) holding one empty "eventTypes"
    // with codePage "UTF-8".
    void makeNew(bool dontRecord);

    bool dontRecord() const;
    // False when there is no "posConfig" element (nothing changes then).
    bool setDontRecord(bool on);
    QString codePage() const;
    void setCodePage(const QString& name);
    int decimalSeparator() const;
    void setDecimalSeparator(int index);
    QString lineBreak() const;
    void setLineBreak(const QString& text);

    QString field(int type, const QString& key) const;
    // The number format as written (0 when missing).
    int numberFormat(int type, const QString& key) const;
    // Writes the field's text (and for a numeric key its format, 1/10/100/1000) for the type,
    // creating the type's element and the field element as needed. False when nothing was written.
    bool setField(int type, const QString& key, const QString& text, int numberFormat = 1);

    // The tree as text, one space of indentation per level, no declaration.
    QString toText() const { return m_doc.toString(1); }
    const QDomDocument& dom() const { return m_doc; }

private:
    QDomElement eventTypes() const;
    QDomElement typeElement(int type) const;

    QDomDocument m_doc;
};
