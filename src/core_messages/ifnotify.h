#pragma once

#include "ifunknown.h"

#include <QtCore/QString>
#include <QtCore/QVariantHash>

// An observer of a notifier: called with the context given at connection, the sender or parameter
// object and a value.
class IfCallback : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{3C1E84A6-FD36-42A7-9978-11FD57B6FADE}")

    virtual bool call(void* context, IfUnknownObject* sender, int argument) = 0;
};

// The event source of the object model (implemented by QNotify). Not reference-counted: it lives
// and dies with its owner.
class IfNotify : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{00C0D193-F0D3-4650-BF8A-438D249619FD}")

    virtual bool connect(IfCallback* observer, void* context) = 0;
    virtual bool disconnect(IfCallback* observer, void* context) = 0;
    virtual bool disconnectAll() = 0;
};

// Parameter of a firing that reports a state change with a code and a text.
class IfNotifyParamStatus : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{7F023127-DD28-4418-BDE4-F2CC65B891A2}")

    virtual int state() const = 0;
    virtual int code() const = 0;
    virtual QString text() const = 0;
    virtual QVariantHash params() const = 0;
};
