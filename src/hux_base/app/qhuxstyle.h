#pragma once

#include <QtCore/QFileSystemWatcher>
#include <QtCore/QHash>
#include <QtCore/QObject>

class QApplication;

// The application's style sheets: "oem" and "default" built in, "win" and "hux" from the program
// folder's "styles" folder. The choice is kept in the local settings; "hux_style.qss" is reloaded
// about 100 ms after it changes on disk.
class QHuxStyle : public QObject
{
    Q_OBJECT

public:
    // programFolder: where "styles/" lies (the application's folder by default).
    explicit QHuxStyle(QApplication* app, const QString& programFolder = QString());

    bool setAppStyle(const QString& name);
    QString currentStyle() const { return m_current; }
    bool isBuiltInStyle() const;
    void restoreStyle();
    QStringList styleNames() const { return m_styles.keys(); }

    // True while "hux" or "oem" is in use.
    static bool isDarkStyle();

    // For a window shown before the GUI root exists (nothing is written): the style the GUI
    // folder's local settings chose ("hux" by default) and that style's sheet, empty when unknown.
    static QString storedStyle(const QString& guiFolder);
    static QString styleSheet(const QString& name, const QString& programFolder);

    // The delay between a change on disk and the reload.
    void setReloadDelay(int msec) { m_reloadDelay = msec; }

signals:
    void styleChanged(const QString& name);

public slots:
    void onFileChanged(const QString& path);
    void updateStyle();

private:
    bool loadStyle(const QString& name, const QString& source);
    QString huxFile() const;

    QApplication* m_app = nullptr;
    QString m_current;
    QString m_programFolder;
    QFileSystemWatcher* m_watcher = nullptr;
    QHash<QString, QString> m_styles;
    int m_reloadDelay = 100;
};
