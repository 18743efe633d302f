#pragma once

#include "ifunknown.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantHash>

// One section of one INI file of the engine's settings tree. Subgroups are sections of the same file
// named by dotted paths (the subgroup x of video is the section video.x). A group made for a connection
// reads defaults and ignores writes while the settings manager is connected elsewhere or not at all.
class IfSettings : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{CA2EBD35-E227-499B-9633-D5FD1D908C4D}")

    virtual bool isValid() const = 0;
    // The section's dotted path; empty while not valid.
    virtual QString groupName() const = 0;
    // The names of every section below this one, relative to it (deeper ones keep their dots).
    virtual QStringList subgroups() const = 0;
    // A new group for "<groupName>.<name>" with one reference for the caller; false for an empty
    // name, an invalid group or a null out pointer.
    virtual bool subgroup(const QString& name, IfSettings** out) = 0;
    // Removes the subgroup and every section below it.
    virtual void removeSubgroup(const QString& name) = 0;
    // Removes this section and every section below it.
    virtual void removeAll() = 0;
    // Keys begin with a lower-case letter; other keys are reported and still written.
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const = 0;
    // Replaces every key of this section (subgroups stay).
    virtual void setValues(const QVariantHash& values) = 0;
    virtual QVariantHash values() const = 0;
    virtual void remove(const QString& key) = 0;
    // Writes pending changes to the file now; false when the file could not be written (a full
    // disk, a read-only folder), which is reported: the changes stay pending for a later write.
    virtual bool sync() = 0;
};
