#pragma once

#include "quserpresencewindow.h"

#include <QtCore/QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// The inactivity warning: counts down the seconds before the automatic logout on its 100 ms clock
// and reports finished(true) when the count ran out, finished(false) on Cancel, once, hidden.
class QUserInactivityView : public QUserPresenceWindow
{
    Q_OBJECT

public:
    QUserInactivityView(HuxInterface* app, QWidget* parent, int seconds);

    int remaining() const { return m_remaining; }
    QTimer* timer() { return &m_timer; }
    QWidget* control(const QString& name) const { return findChild<QWidget*>(name); }

signals:
    void finished(bool logout);

public slots:
    void onClose();
    void onTimer();

private:
    void setupUi();
    void finish();

    QTimer m_timer;
    int m_remaining = 0;
    QString m_warningText;
    bool m_finished = false;

    QLabel* m_section = nullptr;
    QLabel* m_warning = nullptr;
    QLabel* m_time = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_close = nullptr;
};
