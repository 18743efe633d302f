#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfDoor;
class LocalSettingsInterface;
class QLabel;
class QLineEdit;
class QToolButton;

// The configuration page of one door ("DoorConfigView.<door object>"): a title band, the door's
// name as it was at opening, and a tool button that carries the door's action.
class QDoorConfigView : public QWidget
{
    Q_OBJECT

public:
    QDoorConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QDoorConfigView() override;

    QLineEdit* nameLineEdit() const { return m_nameLineEdit; }
    QToolButton* toolButton() const { return m_toolButton; }

private:
    HuxInterface* m_app;
    IfDoor* m_door = nullptr;
    QLabel* m_configLabel = nullptr;
    QLineEdit* m_nameLineEdit = nullptr;
    QToolButton* m_toolButton = nullptr;
};
