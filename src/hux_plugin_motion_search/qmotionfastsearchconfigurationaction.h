#pragma once

#include "qitemcontext.h"

#include <QtWidgets/QAction>

class HuxInterface;
class IfDeviceInfo;

// "Enable fast motion search" / "Disable fast motion search" of one camera, made for the action name
// "FastSearchConfigAction.<channel object name>": adds the camera to, or removes it from, the meta
// channels of its device's motion-search engine. The text shows the state when the action was made.
class QMotionFastSearchConfigurationAction : public QAction
{
    Q_OBJECT

public:
    QMotionFastSearchConfigurationAction(
        HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);
    ~QMotionFastSearchConfigurationAction() override;

    int camera() const { return m_camera; }
    bool hasDevice() const { return m_device != nullptr; }

public slots:
    void editConfiguration();

private:
    bool isMetaChannel() const;

    HuxInterface* m_app = nullptr;
    IfDeviceInfo* m_device = nullptr;
    int m_camera = 0;
};
