#include "app/qcorecmdline.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>

QCoreCmdLine::QCoreCmdLine(const QString& appFolder, const QStringList& arguments)
    : m_appFolder(appFolder)
    , m_arguments(arguments)
{
}

bool QCoreCmdLine::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfCmdLine, IfUnknownInterface>(this, iid, out);
}

bool QCoreCmdLine::contains(const QString& key) const { return m_options.contains(key); }

QVariant QCoreCmdLine::value(const QString& key, const QVariant& defaultValue) const
{
    const auto it = m_options.constFind(key);
    return it == m_options.constEnd() ? defaultValue : it.value();
}

void QCoreCmdLine::read()
{
    readFile();
    readArguments();
}

void QCoreCmdLine::readFile()
{
    if (m_appFolder.isEmpty())
        return;
    QSettings file(m_appFolder + QStringLiteral("/core.ini"), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("CORE"));
    for (const QString& key : file.childKeys())
        m_options.insert(key, file.value(key));
}

void QCoreCmdLine::readArguments()
{
    // "-5" after an option is its value, not the next option's name.
    static const QRegularExpression negativeNumber(QStringLiteral("^-\\d+$"));
    QString pending;
    bool hasPending = false;
    for (int i = 1; i < m_arguments.size(); ++i) {
        const QString& argument = m_arguments.at(i);
        if (argument.startsWith(QLatin1Char('-')) && !negativeNumber.match(argument).hasMatch()) {
            if (hasPending)
                m_options.insert(pending, QString(QLatin1String("")));
            pending = argument.mid(1);
            hasPending = true;
        } else if (hasPending) {
            m_options.insert(pending, argument);
            hasPending = false;
        }
    }
    if (hasPending)
        m_options.insert(pending, QString(QLatin1String("")));
}
