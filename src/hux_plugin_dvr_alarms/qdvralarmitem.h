#pragma once

#include "dvrevents/qdvreventsmessages.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <limits>

class HuxInterface;
class QDvrAlarmManager;
class QLabel;

// The painted tile of one unhandled alarm: title, source, description and time, a red "NEW" badge
// while nobody took the alarm and a red countdown in its last 15 minutes; background and left bar
// tinted by severity.
class QDvrAlarmItem : public QWidget
{
    Q_OBJECT

public:
    QDvrAlarmItem(HuxInterface* app, QDvrAlarmManager* manager, QWidget* parent = nullptr);
    ~QDvrAlarmItem() override;

    void setAlarm(const QDvrEvent& event);
    QDvrEvent alarm() const { return m_alarm; }
    // Recomputes the countdown; a 30 ms timer shared by the tiles with an expiry calls it.
    void updateExpiry();

    // The severity tint (alpha 10); the severity is clamped to 0..3.
    static QColor severityColor(int severity);
    // The clock of the countdown, ms since 1970; tests set their own. Null: the system clock.
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);

    QLabel* titleLabel() const { return m_title; }
    QLabel* newLabel() const { return m_new; }
    QLabel* sourceLabel() const { return m_source; }
    QLabel* iconLabel() const { return m_icon; }
    QLabel* descriptionLabel() const { return m_description; }
    QLabel* timeLabel() const { return m_time; }
    QLabel* expireLabel() const { return m_expire; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildForm();

    HuxInterface* m_app = nullptr;
    QDvrAlarmManager* m_manager = nullptr;
    QDvrEvent m_alarm;
    QLabel* m_title = nullptr;
    QLabel* m_new = nullptr;
    QLabel* m_source = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_expire = nullptr;
    // The minutes the countdown shows; none yet.
    qint64 m_shownMinutes = std::numeric_limits<qint64>::min();
};
