#include "qaudioformatdevice.h"

#include "ifapp.h"
#include "interfaces/ifcmdline.h"

int qAudioOptionInt(IfApp* app, const char* key, int fallback)
{
    IfCmdLine* cmdLine = app ? app->cmdLine() : nullptr;
    if (!cmdLine)
        return fallback;
    bool ok = false;
    const int value = cmdLine->value(QLatin1String(key), fallback).toInt(&ok);
    return ok ? value : fallback;
}

bool qAudioOptionBool(IfApp* app, const char* key, bool fallback)
{
    IfCmdLine* cmdLine = app ? app->cmdLine() : nullptr;
    return cmdLine ? cmdLine->value(QLatin1String(key), fallback).toBool() : fallback;
}
