#pragma once

#include "quserpresencewindow.h"

#include <QtCore/QTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The presence check: press the numbered button it names before the bar runs out. userState(0) for
// the right button in time or Close on the overdue page, userState(2) once for a wrong button or
// the time running out; the overdue page then counts up until Close. Runs on its 100 ms clock.
class QUserPresenceView : public QUserPresenceWindow
{
    Q_OBJECT

public:
    QUserPresenceView(HuxInterface* app, QWidget* parent, int seconds, const QString& deviceId);

    QString deviceId() const { return m_deviceId; }
    // Tenths of a second spent overdue.
    int overdueCount() const { return m_overdue; }
    int state() const { return m_state; }
    int button() const { return m_button; }
    QTimer* timer() { return &m_timer; }
    QWidget* control(const QString& name) const { return findChild<QWidget*>(name); }

signals:
    void userState(int state);

public slots:
    void onTimer();
    void onButton1();
    void onButton2();
    void onButton3();
    void onClose();

private:
    void setupUi();
    void onButton(int n);
    void setOverdue();

    QTimer m_timer;
    int m_state = 1;
    int m_overdue = 0;
    int m_button = 1;
    QString m_prompt;
    QString m_title;
    QString m_deviceId;

    QLabel* m_section = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_info = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_buttons[3] = {};
    QLabel* m_warning = nullptr;
    QLabel* m_time = nullptr;
    QPushButton* m_close = nullptr;
};
