#include "app/qcmdline.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>

QCmdLine::QCmdLine(const QString& programFolder, const QStringList& arguments)
{
    if (!programFolder.isEmpty()) {
        QSettings file(programFolder + QStringLiteral("/hux.ini"), QSettings::IniFormat);
        file.beginGroup(QStringLiteral("Hux"));
        for (const QString& key : file.allKeys())
            m_table.insert(key, file.value(key));
    }
    static const QRegularExpression negativeNumber(QStringLiteral("^-\\d+$"));
    QString pending;
    bool hasPending = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(QLatin1Char('-')) && !negativeNumber.match(argument).hasMatch()) {
            if (hasPending)
                m_table.insert(pending, QString(QLatin1String("")));
            pending = argument.mid(1);
            hasPending = true;
        } else if (hasPending) {
            m_table.insert(pending, argument);
            hasPending = false;
        }
    }
    if (hasPending)
        m_table.insert(pending, QString(QLatin1String("")));
}

QVariant QCmdLine::value(const QString& name, const QVariant& defaultValue) const
{
    const auto it = m_table.constFind(name);
    return it == m_table.constEnd() ? defaultValue : it.value();
}
