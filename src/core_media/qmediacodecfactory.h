#pragma once

#include "core_utils/interfaces/ifmediacodecfactory.h"
#include "qmediacodecinfo.h"

#include <QtCore/QString>

#include <atomic>
#include <vector>

class IfAppLog;
class IfCmdLine;
class IfTaskQueue;
class QSettings;

// Routes every codec request to a registered back end: the hardware one first for decoders and
// encoders while hardware acceleration is on, then the software one; encoders also try the others.
class QMediaCodecFactory : public IfMediaCodecFactory
{
public:
    // coreSettings is the engine's core settings group (core/core.ini); none of the arguments is
    // owned. Reads "media.debugLog", "media.softwareBackend" and "media.hardwareBackend" at once.
    QMediaCodecFactory(IfAppLog* log, IfCmdLine* cmdLine, QSettings* coreSettings, IfTaskQueue* cpuThreadPool,
                       IfFrameAllocator* frameAllocator);
    ~QMediaCodecFactory() override;
    QMediaCodecFactory(const QMediaCodecFactory&) = delete;
    QMediaCodecFactory& operator=(const QMediaCodecFactory&) = delete;

    void init();
    void exit();
    bool isInitialised() const { return m_initialised; }

    bool createDecoder(IfMediaObjectAsync** out, IfMediaObjectAsync* output) override;
    IfMediaObject* createDecoder(IfFrameMeta* meta, IfFrameAllocator* allocator) override;
    IfMediaObject* createDecoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator) override;
    IfMediaObject* createEncoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator) override;
    void setHardwareAcceleration(bool on) override;
    bool hardwareAcceleration() const override { return m_hardwareAcceleration.load(); }
    bool addBackend(IfMediaBackend* backend) override;
    bool createDecoder(IfMediaObjectAsync** out, IfCallback* callback, IfFrameAllocator* allocator) override;
    IfMediaObject* createDecoder(IfFrameAllocator* allocator) override;
    bool createEncoder(IfMediaObjectAsync** out, IfCallback* callback, int codec,
                       IfFrameAllocator* allocator) override;
    IfMediaObject* createEncoder(int codec, IfFrameAllocator* allocator) override;

    QString softwareBackend() const { return m_softwareName; }
    QString hardwareBackend() const { return m_hardwareName; }
    // Whether FFmpeg's messages reach the log ("media.debugLog").
    bool debugLog() const { return m_debugLog; }

private:
    IfMediaBackend* backend(const QString& id) const;
    IfFrameAllocator* allocatorOr(IfFrameAllocator* allocator) const;
    void info(const QString& text);

    bool m_initialised = false;
    std::atomic<bool> m_hardwareAcceleration { false };
    bool m_debugLog = true;
    QString m_hardwareName;
    QString m_softwareName;
    IfAppLog* m_log;
    IfCmdLine* m_cmdLine;
    QSettings* m_settings;
    IfTaskQueue* m_cpuThreadPool;
    IfFrameAllocator* m_frameAllocator;
    // In registration order, which is the order every "registry order" rule follows.
    std::vector<IfMediaBackend*> m_backends;
};
