#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

class IfCmdBase;

// The engine log as the message framework sees it. The engine's QCoreLog implements it; tests use
// a capturing fake.
class IfAppLog : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{6D1C2A59-3B8E-4F0A-9C77-2E5B1A0D4C11}")

    virtual void info(const QString& text, const QString& source, const QString& category) = 0;
    virtual void warning(const QString& text, const QString& source, const QString& category) = 0;
    // Called once by every command at its completion.
    virtual void logCommand(IfCmdBase* cmd) = 0;
};
