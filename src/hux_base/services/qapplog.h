#pragma once

#include "interfaces/apploginterface.h"

#include <QtCore/QObject>

class IfAppLog;
class IfUnknownInterface;

// The GUI application log: forwards every line to the engine log with the source "Gui", so that
// GUI and engine lines share the log files and the remote console. Lines are dropped until it is
// attached; any thread may write.
class QAppLog : public QObject, public AppLogInterface
{
    Q_OBJECT
    Q_INTERFACES(AppLogInterface)

public:
    explicit QAppLog(QObject* parent = nullptr);

    // Asks the engine log object for its log interface and keeps it (not owned); null detaches.
    void init(IfUnknownInterface* engineLog);
    void bind(IfAppLog* log) { m_log = log; }
    bool isAttached() const { return m_log != nullptr; }

public slots:
    void write(const QString& text, const QString& category) override;
    void write(const QString& text) override;
    void error(const QString& text, const QString& category) override;
    virtual void error(const QString& text);
    void write(const QString& text, const QString& category, const QString& source);

private:
    IfAppLog* m_log = nullptr;
};
