#pragma once

#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

// Hosts the web browser control and talks to it by name, the way a control container does: calls go
// through dynamicCall ("Navigate(const QString&)", "LocationURL()" ...) and the control's events
// arrive as this widget's signals. The control lives in the module "hux_webbrowser", loaded on the
// first setControl, so that only a program that shows a browser loads the web engine.
class QBrowserHost : public QWidget
{
    Q_OBJECT

public:
    // The class identifier of the web browser control.
    static const char* const WebBrowserClassId;

    explicit QBrowserHost(QWidget* parent = nullptr);
    ~QBrowserHost() override;

    // False (and no control) for an unknown class or when the module cannot be loaded.
    bool setControl(const QString& classId);
    QWidget* control() const { return m_control; }
    // The module looked for when no other is set: next to the program, else the build's own.
    static QString libraryPath();
    static void setLibraryPath(const QString& path);

    // Runs the control's method named by its signature with at most one string argument; the answer
    // of a method that returns a string, else an invalid value (also without a control or method).
    QVariant dynamicCall(const char* function, const QVariant& argument = QVariant());

    // Hands the control the answer to the next HTTP authentication request; false without a control
    // or when the control cannot take one.
    bool setCredentials(const QString& user, const QString& password);

signals:
    // 1: "forward" became possible or not; 2: "back".
    void CommandStateChange(int command, bool enabled);
    void NavigateComplete(const QString& url);

private:
    QWidget* m_control = nullptr;
};
