#include "qsatelformat.h"

#include "satel/qsatelmessages.h"

#include <QtCore/QDateTime>

QString satelEventTime(const QSatelEvent& event, int currentYear)
{
    int year = currentYear;
    if (event.yearMaker >= 0 && event.yearMaker <= 3)
        year = currentYear - (((currentYear - event.yearMaker) % 4) + 4) % 4;
    const QDate date(year, event.month, event.day);
    const QTime time(event.hour, event.minute, 0);
    if (!date.isValid() || !time.isValid())
        return QString();
    return QDateTime(date, time).toString(QStringLiteral("yyyy-MM-dd h:mm"));
}

QString satelUserCodeText(const QByteArray& code)
{
    const int zero = code.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? code : code.left(zero));
}

QByteArray satelUserCodeBytes(const QString& fieldText, const QByteArray& stored)
{
    if (fieldText == satelUserCodeText(stored))
        return stored;
    return fieldText.toUtf8();
}
