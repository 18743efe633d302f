#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

// An extra interface the test plugins answer, so that lookups by interface can be told apart.
class IfTestPluginProbe : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{5E2B7C41-9D03-4A8F-B1E6-0C7F3D92A8B4}")

    // The plugin's own name, read through the probe.
    virtual QString probeName() const = 0;
};

// Category of the lines the test plugins write to the engine log.
#define TEST_PLUGIN_CATEGORY "TestPlugin"
