#pragma once

#include "dvrevents/qdvreventsmessages.h"

#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>
#include <limits>

class HuxInterface;
class QDvrAlarmManager;

// The painted tile of one unhandled alarm: title, source, description and time, a red "NEW" badge
// while nobody took the alarm and a red countdown in its last 15 minutes; background and left bar
// tinted by severity. The tile is one widget: its texts are laid out and drawn by one form shared
// by all tiles (the labels of the tile's grid), so that a list of hundreds of alarms makes one
// widget per alarm instead of nine.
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

    // What the tile shows.
    struct Texts
    {
        QString title;
        QString source;
        QString description;
        QString time;
        QString expire;
        QPixmap icon;
        bool newShown = false;
        bool expireShown = false;
    };
    const Texts& texts() const { return m_texts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void hintChanged();

    HuxInterface* m_app = nullptr;
    QDvrAlarmManager* m_manager = nullptr;
    QDvrEvent m_alarm;
    Texts m_texts;
    // Of the texts shown; made when asked for.
    mutable QSize m_sizeHint;
    // The minutes the countdown shows; none yet.
    qint64 m_shownMinutes = std::numeric_limits<qint64>::min();
};
