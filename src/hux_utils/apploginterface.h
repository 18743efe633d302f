#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// The GUI application log: lines of the engine log with the category "Gui".
class AppLogInterface
{
public:
    virtual ~AppLogInterface() = default;
    virtual void info(const QString& text, const QString& argument) = 0;
    virtual void info(const QString& text) = 0;
    virtual void warning(const QString& text, const QString& argument) = 0;
};

#define AppLogInterface_iid "com.vesko.Hux.AppLogInterface/1.0"
Q_DECLARE_INTERFACE(AppLogInterface, AppLogInterface_iid)
