#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// The GUI application log: lines of the engine log with the source "Gui". The service adds no
// locking of its own; the engine log serialises its writers.
class AppLogInterface
{
public:
    virtual ~AppLogInterface() = default;
    virtual void write(const QString& text, const QString& category) = 0;
    virtual void write(const QString& text) = 0;
    virtual void error(const QString& text, const QString& category) = 0;

    // Older spellings used by the frame's code.
    void info(const QString& text, const QString& category) { write(text, category); }
    void info(const QString& text) { write(text); }
    void warning(const QString& text, const QString& category) { error(text, category); }
};

#define AppLogInterface_iid "com.vesko.Hux.AppLogInterface/1.0"
Q_DECLARE_INTERFACE(AppLogInterface, AppLogInterface_iid)
