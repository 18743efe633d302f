#include "qsettingskeyio.h"

#include "interfaces/ifsettings.h"

#include <QtCore/QtDebug>

namespace {

QString joined(const QString& prefix, const QString& key)
{
    if (!prefix.isEmpty())
        return prefix + QLatin1Char('.') + key;
    if (key.isEmpty())
        return key;
    return key.left(1).toLower() + key.mid(1);
}

QString parentOf(const QString& prefix)
{
    const int dot = prefix.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : prefix.left(dot);
}

} // namespace

int boundedSettingsCount(const QVariant& value, const QString& key)
{
    const int count = value.toInt();
    if (count > QSettingsKeyReader::MaxListCount) {
        qWarning().noquote() << QStringLiteral("Settings count %1 of \"%2\" cut to %3")
                                    .arg(count)
                                    .arg(key)
                                    .arg(QSettingsKeyReader::MaxListCount);
        return QSettingsKeyReader::MaxListCount;
    }
    return count;
}

int storedSubgroupCount(IfSettings* group, const QString& countKey, const QString& stem)
{
    if (!group)
        return 0;
    const int count = boundedSettingsCount(group->value(countKey, QVariant()), countKey);
    if (count <= 0)
        return count;
    // Nested subgroups are listed as "table0.x"; only the names "<stem><n>" the save writes count.
    int present = 0;
    const QStringList names = group->subgroups();
    for (const QString& name : names) {
        if (!name.startsWith(stem))
            continue;
        const int dot = name.indexOf(QLatin1Char('.'), stem.size());
        const QString digits = name.mid(stem.size(), dot < 0 ? -1 : dot - stem.size());
        bool ok = false;
        const int index = digits.toInt(&ok);
        if (ok && index >= 0 && index < count && QString::number(index) == digits)
            present = qMax(present, index + 1);
    }
    if (present < count) {
        qWarning().noquote() << QStringLiteral("Settings count %1 of \"%2\" cut to the %3 stored")
                                    .arg(count)
                                    .arg(countKey)
                                    .arg(present);
    }
    return present;
}

QSettingsKeyWriter::QSettingsKeyWriter(IfSettings* settings, const QString& prefix)
    : m_settings(settings)
    , m_prefix(joined(QString(), prefix))
{
}

void QSettingsKeyWriter::enter(const QString& key) { m_prefix = joined(m_prefix, key); }

void QSettingsKeyWriter::leave() { m_prefix = parentOf(m_prefix); }

QString QSettingsKeyWriter::key(const QString& field) const { return joined(m_prefix, field); }

void QSettingsKeyWriter::write(const QString& field, const QVariant& value)
{
    if (m_settings)
        m_settings->setValue(key(field), value);
}

void QSettingsKeyWriter::writeIntList(const QString& field, const QList<qint32>& values)
{
    enter(field);
    write(QStringLiteral("count"), values.size());
    for (int i = 0; i < values.size(); ++i)
        write(QStringLiteral("item%1").arg(i), values.at(i));
    leave();
}

QSettingsKeyReader::QSettingsKeyReader(IfSettings* settings, const QString& prefix)
    : m_settings(settings)
    , m_prefix(joined(QString(), prefix))
{
}

void QSettingsKeyReader::enter(const QString& key) { m_prefix = joined(m_prefix, key); }

void QSettingsKeyReader::leave() { m_prefix = parentOf(m_prefix); }

QString QSettingsKeyReader::key(const QString& field) const { return joined(m_prefix, field); }

QVariant QSettingsKeyReader::value(const QString& field) const
{
    return m_settings ? m_settings->value(key(field), QVariant()) : QVariant();
}

qint32 QSettingsKeyReader::readInt(const QString& field) const { return value(field).toInt(); }

bool QSettingsKeyReader::readBool(const QString& field) const { return value(field).toBool(); }

QString QSettingsKeyReader::readString(const QString& field) const { return value(field).toString(); }

QStringList QSettingsKeyReader::readStringList(const QString& field) const
{
    return value(field).toStringList();
}

void QSettingsKeyReader::readIntList(const QString& field, QList<qint32>& values) const
{
    values.clear();
    QSettingsKeyReader inner(m_settings, QString());
    inner.m_prefix = key(field);
    const int count
        = boundedSettingsCount(inner.value(QStringLiteral("count")), inner.key(QStringLiteral("count")));
    for (int i = 0; i < count; ++i)
        values << inner.readInt(QStringLiteral("item%1").arg(i));
}
