#pragma once

// The frame metadata service as the motion search expects it: a plugin manager that holds only a
// plugin named "CorePluginMetadata", whose device "hux" keeps one provider per camera and kind and
// offers the frames the test gives to the camera's provider, as the service does before recording.
// Header only: its users link the motion-search module, which declares the interfaces.

#include "ifframemetadata.h"
#include "noplugins.h"

#include <QtCore/QPair>

#include <map>
#include <mutex>

class FakeMetadataPlugins final : public NoPlugins, public IfFrameMetadataPlugin, public IfFrameMetadataDevice
{
public:
    bool queryInterface(const QGuid& iid, void** out) override { return NoPlugins::queryInterface(iid, out); }
    QStringList names() const override { return { QStringLiteral("CorePluginMetadata") }; }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (!out || name != QLatin1String("CorePluginMetadata") || iid != IfFrameMetadataPlugin::IID)
            return false;
        *out = static_cast<IfFrameMetadataPlugin*>(this);
        return true;
    }
    IfFrameMetadataDevice* metadataDevice(const QString& deviceId) override
    {
        return deviceId == QLatin1String("hux") ? this : nullptr;
    }
    void setProvider(int camera, int kind, int, IfFrameMetadataObserver* provider) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (provider)
            m_providers[{ camera, kind }] = provider;
        else
            m_providers.erase({ camera, kind });
    }
    IfFrameMetadataObserver* provider(int camera, int kind) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_providers.find({ camera, kind });
        return it == m_providers.end() ? nullptr : it->second;
    }
    int providerCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_providers.size());
    }
    // Hands the frame to every provider of the camera, kind by kind.
    void offer(int camera, IfFrameMeta* frame)
    {
        std::map<int, IfFrameMetadataObserver*> kinds;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto& entry : m_providers)
                if (entry.first.first == camera)
                    kinds[entry.first.second] = entry.second;
        }
        for (const auto& kind : kinds)
            kind.second->frameMetadata(kind.first, frame);
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<int, int>, IfFrameMetadataObserver*> m_providers;
};
