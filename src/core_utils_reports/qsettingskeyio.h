#pragma once

// Records stored as dotted keys in one settings group: "table.date1.year", "table.nameIds.count",
// "table.nameIds.item0". Entering a record appends "." and its key to the prefix (an empty prefix
// takes the key with a lower-case first letter); a field's key is the prefix, "." and the field.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

class IfSettings;

class QSettingsKeyWriter
{
public:
    QSettingsKeyWriter(IfSettings* settings, const QString& prefix);

    void enter(const QString& key);
    void leave();
    QString key(const QString& field) const;

    void write(const QString& field, const QVariant& value);
    void writeIntList(const QString& field, const QList<qint32>& values);

private:
    IfSettings* m_settings;
    QString m_prefix;
};

class QSettingsKeyReader
{
public:
    // Counts of int lists above this are cut to it: a hand-edited count must not open billions of keys.
    static constexpr int MaxListCount = 10000;

    QSettingsKeyReader(IfSettings* settings, const QString& prefix);

    void enter(const QString& key);
    void leave();
    QString key(const QString& field) const;

    // A missing key reads as the converted empty value: 0, false or "".
    qint32 readInt(const QString& field) const;
    bool readBool(const QString& field) const;
    QString readString(const QString& field) const;
    QStringList readStringList(const QString& field) const;
    // Empties the list first.
    void readIntList(const QString& field, QList<qint32>& values) const;

private:
    QVariant value(const QString& field) const;

    IfSettings* m_settings;
    QString m_prefix;
};

// Counts above QSettingsKeyReader::MaxListCount are cut to it with a warning in the log.
int boundedSettingsCount(const QVariant& value, const QString& key);

// The count stored under countKey in group, bounded as above and cut, with a warning in the log,
// to one past the highest "<stem><n>" subgroup present: a hand-edited count must not make
// thousands of empty entries, which every later save would write back one subgroup at a time.
int storedSubgroupCount(IfSettings* group, const QString& countKey, const QString& stem);
