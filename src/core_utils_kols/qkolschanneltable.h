#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

// The local archive's table of recorded channels: archive channel name -> library channel number
// and display name, and device -> display name, kept in "channels.ini" in the archive folder (Qt
// INI: groups [numbers], [names], [devices]). A folder without that file takes its names from the
// library's "location.ini" (read raw: [CHANNEL007] NAME=..., 8-bit in the archive text codec) for
// the channels the library has recordings of.
//
// Channel numbers are unique and not negative once the table is loaded: a file that gives two
// names one number (or a negative one) would record two cameras into one library channel, so the
// load repairs it in name order (the first name keeps the number, the others get the first free
// one, each logged as "invalid channel number") and the next save writes the repaired numbers.
// A stored number above MaxNumber is skipped with its channel (one log line per load): the library
// sizes its channel table to the number, so one line in the file could take all memory.
class QKolsChannelTable
{
public:
    struct Channel
    {
        int number = 0;
        QString name;
    };
    using Log = std::function<void(const QString&)>;

    static constexpr int ImportedChannels = 32;
    static constexpr int MaxNumber = 4095;
    static const char* const LocalDevice; // "kols.localarchive"

    explicit QKolsChannelTable(Log log = Log());

    // Parses as a channel name, of an archive channel, of archive index 0.
    static bool checkName(const QString& name);

    // Replaces both tables from the folder's files; recordedMask gives bit i for library channel i
    // with recordings (asked only when the import from location.ini is needed).
    void load(const QString& folder, const std::function<quint32()>& recordedMask);
    // Writes "channels.ini" into the folder; false when it could not be written.
    bool save(const QString& folder) const;

    // A new name takes the given number, or the first free one for -1 (or for a number in use,
    // negative or above MaxNumber, logged); a name in the table keeps its number. False for a
    // name failing checkName.
    bool add(const QString& name, const QString& description, int number);
    bool remove(const QString& name);
    bool contains(const QString& name) const { return m_channels.contains(name); }
    Channel channel(const QString& name) const { return m_channels.value(name); }
    // Table order (sorted by name).
    QStringList names() const { return m_channels.keys(); }
    int firstFreeNumber() const;

    void setDeviceName(const QString& device, const QString& name) { m_devices[device] = name; }
    bool removeDevice(const QString& device) { return m_devices.remove(device) > 0; }
    QString deviceName(const QString& device) const { return m_devices.value(device); }
    const QMap<QString, QString>& devices() const { return m_devices; }

    void clearChannels() { m_channels.clear(); }
    void clear();

    // The NAME values of the [CHANNELnnn] groups of a location.ini text, by channel number
    // (0 to 31), decoded with the archive text codec.
    static QMap<int, QString> locationNames(const QByteArray& text);

private:
    void repair();

    Log m_log;
    QMap<QString, Channel> m_channels;
    QMap<QString, QString> m_devices;
};
