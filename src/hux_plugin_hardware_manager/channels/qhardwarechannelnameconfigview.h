#pragma once

#include "channels/qhardwarechannelpage.h"

// Caption and name of any DVR channel that a hardware channel feeds.
class QHardwareChannelNameConfigView : public QHardwareChannelPage
{
    Q_OBJECT

public:
    QHardwareChannelNameConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    static QString defaultCaption(const QString& type, int number);
    QLineEdit* nameEdit() const { return m_name; }

public slots:
    void applyChanges() override;

private:
    QLineEdit* m_name = nullptr;
};
