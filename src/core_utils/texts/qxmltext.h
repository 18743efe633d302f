#pragma once

#include <QtCore/QString>

class QDomDocument;

// The document's XML text, indented by one blank per level (laid out as QDomDocument::toString(1)
// lays it out) or on one line. Written in one pass: QDomDocument::toString escapes a text by
// replacing its characters in place, which takes the square of its length (a name dense with "&"
// held a thread for minutes). Elements, their attributes, text and CDATA; comments and processing
// instructions are left out.
QString xmlText(const QDomDocument& document, bool indent);
