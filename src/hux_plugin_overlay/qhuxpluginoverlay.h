#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>
#include <QtCore/QSharedPointer>

class QOverlayImageStore;

// The overlay image plugin: owns a share of the picture store, gives every video display its
// overlay layer and reloads the store whenever the connection loads the settings.
class QHuxPluginOverlay : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginOverlay(QObject* parent = nullptr);
    ~QHuxPluginOverlay() override;

    bool initialize(const QString& pluginFolder, HuxInterface* hux) override;
    // Drops the plugin's share: the layers of open displays keep the store until they stop.
    void exit() override;

    QSharedPointer<QOverlayImageStore> store() const { return m_store; }

public slots:
    void loadSettings();

private:
    HuxInterface* m_app = nullptr;
    QSharedPointer<QOverlayImageStore> m_store;
};
