#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

// A string that travels where a reference-counted interface object is expected.
class IfParamString : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{D17E7553-5506-4E67-8EFC-97F34DAFFD87}")

    virtual QString value() const = 0;
};

class QParamString : public QRefCounted<IfParamString>
{
public:
    explicit QParamString(const QString& value)
        : m_value(value)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override;
    QString value() const override { return m_value; }

private:
    const QString m_value;
};
