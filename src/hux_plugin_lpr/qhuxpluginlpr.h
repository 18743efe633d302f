#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

#include <memory>

class HuxInterface;
class QLprEventsGenerator;
class QLprImageCache;

// The built-in GUI plugin of plate recognition ("Lpr"): the lpr family, the view category "Lpr"
// with the live plates, the parked cars and the plate search, the picture cache, and while the GUI is connected and
// "lpr.generateRandomEvents" is 1 the test plate generator of the local device "hux".
class QHuxPluginLpr : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginLpr(QObject* parent = nullptr);
    ~QHuxPluginLpr() override;

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    QLprImageCache* imageCache() const { return m_imageCache; }
    QLprEventsGenerator* generator() const { return m_generator.get(); }

public slots:
    void connectionStateChanged(bool connected);

private:
    HuxInterface* m_app = nullptr;
    std::unique_ptr<QLprEventsGenerator> m_generator;
    QLprImageCache* m_imageCache = nullptr;
};
