#pragma once

#include "ifunknown.h"

#include <QtCore/QByteArray>

class IfFrame;

// One codec instance: a decoder, an encoder or a wrapper. Not reference-counted: whoever creates it
// ends it with destroy.
class IfMediaObject : public IfUnknownDeleteable
{
public:
    Q_INTERFACE_ID("{8A81FB3D-CB93-42BF-9B7D-5DA82E2EEAB3}")

    // True when the call succeeded; *output may still be null when more input is needed. The output
    // comes with one reference for the caller.
    virtual bool process(IfFrame* input, IfFrame** output) = 0;
    // One frame still held back; false when none is left.
    virtual bool flush(IfFrame** output) = 0;
    virtual void reset() = 0;
    // Whether the last codec call failed.
    virtual bool hasError() const = 0;
};

// Audio codecs also convert bare byte blocks.
class IfMediaObjectEx : public IfMediaObject
{
public:
    Q_INTERFACE_ID("{A17F84A1-FC75-4A76-840B-D0150B33EC5D}")

    virtual bool convert(const char* data, int size, QByteArray* output) = 0;
};
