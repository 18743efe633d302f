#pragma once

#include <QtCore/QList>
#include <QtWidgets/QLabel>

#include <memory>

class HuxInterface;
class IfDvrEventErrorNotify;
class IfDvrEventGetErrors;
class IfObjectProxy;
class QCoreCallback;
struct QDvrEvent;

// Whether a device currently has problems: "%1 problem(s) detected!" with the list in the tool
// tip, refreshed on every error notification of the device's events object. A click opens the
// device's event-status view.
class QDvrEventsStatusLabel : public QLabel
{
    Q_OBJECT

public:
    static constexpr int MaxRows = 20;

    explicit QDvrEventsStatusLabel(QWidget* parent = nullptr, HuxInterface* app = nullptr,
                                   const QString& device = QString());
    ~QDvrEventsStatusLabel() override;

    void setApp(HuxInterface* app);
    void setDevice(const QString& device);
    QString device() const { return m_device; }
    void refresh();
    void setAutoVisible(bool on) { m_autoVisible = on; }
    // 2: icon above the text; other values: icon left of a bold text.
    void setMode(int mode) { m_mode = mode; }

    // The tool tip of a list of events; texts from the server are escaped.
    static QString problemList(QList<QDvrEvent> events);

    // What a click does; tests replace it to see the dialog without running it.
    using DialogRunner = void (*)(QDialog* dialog);
    static void setDialogRunner(DialogRunner runner);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void onErrorNotify(IfDvrEventErrorNotify* notify);
    // A provider bound or gone: asked again, or nothing shown.
    void onConnection();
    void showResult();
    void applyVisible(bool visible);
    void dropPending();

    QString m_device;
    bool m_autoVisible = true;
    int m_mode = 2;
    HuxInterface* m_app = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    IfObjectProxy* m_events = nullptr;
    IfDvrEventGetErrors* m_pending = nullptr;
};

// Colours of the label in the configuration view.
void setWidgetBackgroundColor(QWidget* widget, const QColor& color);
void setWidgetForegroundColor(QWidget* widget, const QColor& color);
