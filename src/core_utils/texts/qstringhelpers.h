#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Texts shared by the HTTP API (connection state names) and the server tree ("/"-separated
// two-level names such as "Group A / Site 1"), and the bound and the escaping of a peer's text.
namespace QStringHelpers {

// 0 "", 1 "Ready", 2 "Connecting...", 3 "Logging in...", 4 "Connected", 5 "Closed"; empty otherwise.
QString connectionStateName(int index);
// Index of the first equal name (case-sensitive); 6 when the name is not a state name.
int connectionStateIndex(const QString& name);

// Trimmed, with every "/" replaced by "-".
QString toDisplayName(const QString& text);
// First non-blank "/"-separated part, trimmed; empty when there is none.
QString firstSection(const QString& text);
// Second non-blank part; the first when there is only one; empty when there is none.
QString secondSection(const QString& text);
// a when a equals b, otherwise "a / b".
QString joinDistinct(const QString& a, const QString& b);
// Translated display names of the first and (when it differs) the second section, joined by " / ".
QString displayPath(const QString& text);

// The text cut at maxChars characters (none below 0), never inside a surrogate pair.
QString boundedText(const QString& text, int maxChars);

// The text with its control characters written out, so that a peer's text shown in a line (a log
// entry, a refusal's reason) stays on it and moves no terminal's cursor: "\n", "\r", "\xHH" for the
// rest of C0 (the tab stays), DEL and C1, "\u2028" and "\u2029" (line breaks to a text view), and
// "\ud800" for a surrogate without its other half (it has no UTF-8 form).
QString escapedControls(const QString& text);
// Outside text as a refusal or a log line quotes it: cut at maxChars whole characters
// (boundedText), then its controls written out (escapedControls).
QString shownText(const QString& text, int maxChars = 100);
// A peer's bytes as text: well-formed UTF-8 decoded, every other byte written "\xHH", so that a log
// line of them is UTF-8 and shows what came. NULs are kept (escapedControls writes them out).
QString wireText(const char* data, int size);
QString wireText(const QByteArray& bytes);

} // namespace QStringHelpers
