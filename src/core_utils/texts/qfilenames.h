#pragma once

#include <QtCore/QString>

// A text from outside (a licence plate, a camera's name) as one plain file name: the characters
// that separate or are reserved in paths (/ \ : * ? " < > |), control characters, leading dots and
// ".." become "_", and the result is cut to at most 200 bytes of UTF-8 without splitting a character.
// Never empty: an empty text becomes "_". Everything else is kept as it is.
QString qSafeFileName(const QString& text);
