#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

struct QSatelEvent;

// The ETHM-1 module's integration port until one is set.
constexpr int EthmPort = 7094;

// The time of a panel event, which carries only the year modulo 4: the latest year not after
// currentYear with that remainder, as "yyyy-MM-dd h:mm"; empty for an invalid date or time. A
// year marker outside 0 to 3 dates the event in currentYear.
QString satelEventTime(const QSatelEvent& event, int currentYear);

// A stored user code as shown: its bytes decoded as UTF-8 up to the first zero byte.
QString satelUserCodeText(const QByteArray& code);

// The user code to send back: the stored bytes when the field still shows them, else the typed
// text as UTF-8 (the encoding it is shown with, so a code survives an edit unchanged).
QByteArray satelUserCodeBytes(const QString& fieldText, const QByteArray& stored);
