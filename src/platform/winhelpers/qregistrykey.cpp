#include "qregistrykey.h"

#include <QtCore/QSettings>
#include <QtCore/QStringList>

namespace {

const char kStringPrefix[] = "sz:";
const char kDwordPrefix[] = "dword:";

QString rootGroup(QRegistryRoot root)
{
    switch (root) {
    case QRegistryRoot::CurrentUser:
        return QStringLiteral("HKEY_CURRENT_USER");
    case QRegistryRoot::LocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case QRegistryRoot::Users:
        return QStringLiteral("HKEY_USERS");
    }
    return QString();
}

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

QRegistryKey::QRegistryKey() = default;
QRegistryKey::~QRegistryKey() = default;
QRegistryKey::QRegistryKey(QRegistryKey&& other) noexcept = default;
QRegistryKey& QRegistryKey::operator=(QRegistryKey&& other) noexcept = default;

QRegistryKey QRegistryKey::open(const QString& file, QRegistryRoot root, const QString& path, bool readOnly)
{
    QRegistryKey key;
    const QString top = rootGroup(root);
    if (file.isEmpty() || top.isEmpty() || path.contains(QLatin1Char('/')))
        return key;
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (settings->status() != QSettings::NoError || (!readOnly && !settings->isWritable()))
        return key;

    // Walk the path one key at a time so that an existing key is found whatever its case.
    settings->beginGroup(top);
    for (const QString& part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        QString name = part;
        for (const QString& existing : settings->childGroups()) {
            if (existing.compare(part, Qt::CaseInsensitive) == 0) {
                name = existing;
                break;
            }
        }
        settings->beginGroup(name);
    }
    key.m_settings = std::move(settings);
    key.m_readOnly = readOnly;
    return key;
}

bool QRegistryKey::isValid() const { return m_settings != nullptr; }

bool QRegistryKey::isReadOnly() const { return m_readOnly; }

QString QRegistryKey::findValueKey(const QString& name) const
{
    for (const QString& existing : m_settings->childKeys()) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return existing;
    }
    return QString();
}

QString QRegistryKey::readString(const QString& name) const
{
    if (!m_settings || !isPlainName(name))
        return QString();
    const QString found = findValueKey(name);
    if (found.isEmpty())
        return QString();
    const QVariant value = m_settings->value(found);
    if (value.userType() != QMetaType::QString)
        return QString();
    const QString stored = value.toString();
    if (!stored.startsWith(QLatin1String(kStringPrefix)))
        return QString();
    const QString text = stored.mid(int(sizeof(kStringPrefix) - 1));
    if ((qint64(text.size()) + 1) * 2 > MaxStringBytes)
        return QString();
    return text;
}

bool QRegistryKey::writeDword(const QString& name, quint32 value) const
{
    if (!m_settings || m_readOnly || !isPlainName(name))
        return false;
    QString found = findValueKey(name);
    if (found.isEmpty())
        found = name;
    m_settings->setValue(
        found, QLatin1String(kDwordPrefix) + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')));
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
