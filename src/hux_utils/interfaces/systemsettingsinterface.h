#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QWidget;

// The central settings store as the connection manager drives it, offered by the GUI plugin
// "SystemSettings". The plugin object also signals processingFile(name, operation: 0 load, 1 save,
// 2 delete) and progress(percentage, direction: 0 download, 1 upload).
class SystemSettingsInterface
{
public:
    virtual ~SystemSettingsInterface() = default;
    // Fills the connection's settings folders and global data files from the central copy; runs
    // only while neither settings manager is connected, and leaves both disconnected.
    virtual bool load(const QString& connectionId, QWidget* parent) = 0;
    // Stores the connection's settings and data files centrally; both managers must be connected.
    virtual bool save(QWidget* parent) = 0;
};

#define SystemSettingsInterface_iid "com.vesko.Hux.SystemSettingsInterface/1.0"
Q_DECLARE_INTERFACE(SystemSettingsInterface, SystemSettingsInterface_iid)
