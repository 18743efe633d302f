#pragma once

#include "qcontextdata.h"

#include <QtCore/QString>

class QAction;
class QDomElement;
class QObject;

// Makes the actions of one action name (and of every instance name "name.suffix").
class ActionFactoryInterface
{
public:
    virtual ~ActionFactoryInterface() = default;
    virtual bool hasFlags(unsigned mask) const = 0;
    // A new action the caller owns, or null.
    virtual QAction* create(QObject* parent, const QString& name, const QContextData& context) = 0;
    // The factory stands for a shortcut group (it has a group name).
    virtual bool isGroup() const = 0;
    // Appends the group's own action entries to the category element.
    virtual void appendGroupActions(QDomElement& category) = 0;
};
