#pragma once

#include "door/qdoormessages.h"
#include "dialogs/qscheduleritemconfigview.h"

class QComboBox;
class QLineEdit;

// "DoorSchedulerEventConfig": which access-control events start a task (door, card, user, event
// type, state, direction), read from and stored in the scheduler object that runs the task.
class QDoorSchedulerEventConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QDoorSchedulerEventConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QDoorSchedulerEventConfigView() override;

    void load() override { loadItem(); }
    void loadItem();

    // A door entry's data: index, name and device as the binary writer puts them; decoding keeps
    // index -1 and empty texts for what the bytes do not hold.
    static QByteArray doorKey(const QDoorShortInfo& door);
    static QDoorShortInfo doorOfKey(const QByteArray& key);

    QComboBox* doorBox() const { return m_door; }
    QLineEdit* cardEdit() const { return m_card; }
    QComboBox* userBox() const { return m_user; }
    QComboBox* typeBox() const { return m_type; }
    QComboBox* stateBox() const { return m_state; }
    QComboBox* directionBox() const { return m_direction; }

public slots:
    void accept() override;
    void initStatesComboBox();

private:
    QComboBox* m_door = nullptr;
    QLineEdit* m_card = nullptr;
    QComboBox* m_user = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_state = nullptr;
    QComboBox* m_direction = nullptr;
};
