#pragma once

#include <QtCore/QString>

struct QDvrEvent;

// The name of a channel in the object registry: "<type>..<live|arch>..<archive index>..<device>..<number>".
// ".." separates the parts, so it may never occur inside one; a single "." is an ordinary character.
class QChannelInfo
{
public:
    QChannelInfo() = default;
    // archive: -1 for the live channel, otherwise the index of the archive played back.
    QChannelInfo(const QString& device, const QString& type, int number, int archive);
    explicit QChannelInfo(const QString& name);
    // The live channel a system event comes from: its server, source type and source number.
    explicit QChannelInfo(const QDvrEvent& event);

    // Replaces every field; true when the name has five parts that make a valid channel. A name
    // with any other number of parts leaves every field at its default.
    bool parse(const QString& name);
    QString name() const;

    bool isValid() const;
    bool isNull() const;
    void clear();

    QString type;
    int number = 0;
    bool archive = false;
    int archiveIndex = 0;
    QString device;
};

// Sub-device identifiers: "subdevice.<name>.<parent device id>"; the parent id may hold dots itself.
QString subdeviceId(const QString& name, const QString& parent);
bool isSubdevice(const QString& id);
QString subdeviceName(const QString& id);
QString subdeviceParent(const QString& id);
