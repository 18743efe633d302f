#pragma once

#include "apploginterface.h"

#include <QtCore/QObject>

class IfAppLog;

// The GUI application log: lines of the engine log with the category "Gui"; the argument of a line
// (a plugin's name, a file name) is its source, "Gui" without one.
class QAppLog : public QObject, public AppLogInterface
{
    Q_OBJECT
    Q_INTERFACES(AppLogInterface)

public:
    explicit QAppLog(QObject* parent = nullptr);

    // Not owned; null: lines are dropped.
    void bind(IfAppLog* log) { m_log = log; }

    void info(const QString& text, const QString& argument) override;
    void info(const QString& text) override;
    void warning(const QString& text, const QString& argument) override;

public slots:
    void write(const QString& text) { info(text); }

private:
    IfAppLog* m_log = nullptr;
};
