#pragma once

#include <QtCore/QString>

#include <memory>

class QSettings;

enum class QRegistryRoot { CurrentUser, LocalMachine, Users };

// One open key of the registry stand-in: a group of an INI file (one top-level group per root,
// "\"-separated key paths become nested groups). As in the registry, key and value names match
// without regard to case. Values keep their type: a string is stored as "sz:" followed by the
// text, a 32-bit number as "dword:" followed by eight hexadecimal digits; a hand-edited file must
// quote texts that hold commas. The file is closed when the holder goes out of scope.
class QRegistryKey
{
public:
    QRegistryKey();
    ~QRegistryKey();
    QRegistryKey(QRegistryKey&& other) noexcept;
    QRegistryKey& operator=(QRegistryKey&& other) noexcept;
    QRegistryKey(const QRegistryKey&) = delete;
    QRegistryKey& operator=(const QRegistryKey&) = delete;

    // Opens or creates the key in the given INI file; a key that is not valid on failure (unreadable
    // or malformed file, a "/" in the path, or a file that cannot be written to when !readOnly).
    static QRegistryKey open(const QString& file, QRegistryRoot root, const QString& path, bool readOnly);

    bool isValid() const;
    bool isReadOnly() const;

    // The text of a string value whose UTF-16 form with its terminating null fits in 8192 bytes;
    // empty for any other type, a missing value or without a key.
    QString readString(const QString& name) const;
    // False without a key, on a read-only key, for an empty name or one holding "/" or "\", or when
    // the file cannot be written.
    bool writeDword(const QString& name, quint32 value) const;

    // The largest string the registry's reading buffer takes, in bytes.
    static constexpr int MaxStringBytes = 8192;

private:
    QString findValueKey(const QString& name) const;

    std::unique_ptr<QSettings> m_settings;
    bool m_readOnly = true;
};
