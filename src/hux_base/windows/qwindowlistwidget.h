#pragma once

#include "windows/qwindowsettings.h"

#include <QtCore/QPoint>
#include <QtWidgets/QListWidget>

// The start-up windows as the wizard edits them: one checkable, editable row per window (title and
// enabled); the context menu changes the number of windows and opens a window's properties.
class QWindowListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit QWindowListWidget(QWidget* parent = nullptr);

    // Grows the list to the number of screens when it has fewer entries.
    void setWindows(const QWindowSettingsList& windows);
    // The rows' edits taken over first.
    QWindowSettingsList windows();

    // At least one window per screen, at most 32.
    int minimumWindowCount() const;
    static constexpr int MaximumWindowCount = 32;
    void setWindowCount(int n);

    // The context menu's two entries.
    void changeWindowCount();
    void editWindowProperties();

    // Where the monitor tip of a screen is shown: the centre of its geometry.
    static QPoint monitorTipPosition(int monitor);

public slots:
    void showMonitor();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The number of windows the user asks for (the current number when cancelled).
    virtual int askWindowCount(int value, int minimum, int maximum);
    // Edits a copy of an entry; true when accepted.
    virtual bool askWindowSettings(QWindowSettings& settings);

private:
    void refresh();
    void takeOverEdits();

    QWindowSettingsList m_windows;
};
