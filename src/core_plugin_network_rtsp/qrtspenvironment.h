#pragma once

#include "usageenvironment.h"

class IfApp;

// The library's diagnostics of one RTSP thread, written to the engine log one line per entry.
class QRtspEnvironment : public rtsp::UsageEnvironment
{
public:
    QRtspEnvironment(rtsp::TaskScheduler& scheduler, IfApp* app);

protected:
    void writeLine(const QByteArray& line) override;

private:
    IfApp* m_app;
};
