#pragma once

#include "qlprscheduleritemview.h"

// "LprSchedulerActionConfig": the scheduler's "Activate LPR" action: the device and the one camera on
// which it starts plate recognition.
class QLprSchedulerActionConfigView : public QLprSchedulerItemView
{
    Q_OBJECT

public:
    QLprSchedulerActionConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QLprSchedulerActionConfigView() override;

    void load() override;
    void showConfig(const QLprGetSchedulerActionRes& res);

public slots:
    void accept() override;
};
