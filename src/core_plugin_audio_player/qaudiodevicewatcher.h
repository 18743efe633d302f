#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

// Polls the system's output devices every 2 s and signals when their list or the default output device
// changes. Qt Multimedia has no change notification of its own.
class QAudioDeviceWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMsec = 2000;

    explicit QAudioDeviceWatcher(QObject* parent = nullptr);

    // Takes the current state as the baseline, without signals, and starts polling.
    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }

signals:
    void defaultOutputDeviceChanged(const QString& name);
    void outputDeviceListChanged(const QStringList& names);

public slots:
    void onTimer();

private:
    void check(bool signal);

    QTimer m_timer;
    QString m_defaultName;
    QStringList m_names;
};
