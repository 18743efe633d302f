#pragma once

#include <QtCore/QString>
#include <QtCore/QVector>

class SettingsManagerInterface;

// The record of one start-up window. Stored below a group of the local settings as the subgroup
// "window<i>" with the keys "enabled", "locked", "monitor" and "title".
struct QWindowSettings
{
    bool enabled = false;
    // Full screen on its monitor; the user cannot move, resize or close it.
    bool locked = false;
    QString title;
    int monitor = 0;

    // True when the settings file reports no error.
    bool read(const QString& group, int index);
    bool write(const QString& group, int index) const;

    bool operator==(const QWindowSettings& other) const
    {
        return enabled == other.enabled && locked == other.locked && title == other.title && monitor == other.monitor;
    }
};

// The start-up windows: entry i is the window "window.n<i>". Stored as "count" and one record per
// entry; records beyond "count" that a longer list left behind are ignored.
class QWindowSettingsList
{
public:
    virtual ~QWindowSettingsList() = default;

    void load(const QString& group);
    void save(const QString& group) const;
    int enabledCount() const;

    // The list grown (each new entry enabled: "Monitor n" on screen i while there are screens,
    // else "Window n" on the primary one) or cut to n entries.
    void setWindowCount(int n, int screenCount, int primaryScreen);

    int count() const { return m_windows.count(); }
    bool isEmpty() const { return m_windows.isEmpty(); }
    void resize(int n) { m_windows.resize(n); }
    void append(const QWindowSettings& window) { m_windows.append(window); }
    QWindowSettings& operator[](int i) { return m_windows[i]; }
    const QWindowSettings& operator[](int i) const { return m_windows[i]; }
    const QWindowSettings& at(int i) const { return m_windows.at(i); }
    bool operator==(const QWindowSettingsList& other) const { return m_windows == other.m_windows; }

private:
    QVector<QWindowSettings> m_windows;
};
