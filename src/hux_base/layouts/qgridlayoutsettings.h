#pragma once

#include "qcontextdata.h"
#include "layouts/qgriddata.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QObject>
#include <QtCore/QRecursiveMutex>
#include <QtCore/QVector>

class HuxInterface;

// Everything stored per layout id: its own copy of the grid and, per area, what it shows, the
// stream, the digital zoom, the fisheye state, a context and named values; plus layout-wide
// parameters. Persists itself in the global settings group named after the id ("." becomes "_").
// Changes happen on the GUI thread; other threads (the video display's) may read under the mutex.
// Signals are emitted after the mutex is released, so slots may call back in.
class QGridLayoutSettings : public QObject, public PersistentObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(PersistentObjectInterface)

public:
    // gridType: the grid of the layout's grid type (null: the default 1x1 grid); a non-null one
    // marks the group modified, so that a new layout is stored soon after.
    QGridLayoutSettings(HuxInterface* app, const QString& id, GridDataInterface* gridType);
    ~QGridLayoutSettings() override;

    // Single views: ids beginning with "video." or "emap.", the empty id and "empty".
    static bool isSingleViewId(const QString& id);

    void setEnabled(bool enabled);
    Q_INVOKABLE bool enabled() const;
    int scope() const { return m_scope; }
    Q_INVOKABLE QString id() const { return m_id; }
    Q_INVOKABLE int areaCount() const;
    void gridData(QSize& size, QList<QRect>& rects) const;
    void gridData(GridDataInterface* grid) const;
    bool isSingleView() const { return m_singleView; }

    Q_INVOKABLE void setView(int area, const QString& name);
    Q_INVOKABLE QString view(int area) const;
    Q_INVOKABLE void setZoom(int area, const QRect& zoom);
    Q_INVOKABLE QRect zoom(int area) const;
    Q_INVOKABLE bool isZoom(int area) const;
    Q_INVOKABLE void setParam(const QString& name, const QVariant& value);
    Q_INVOKABLE QVariant param(const QString& name) const;
    Q_INVOKABLE void setValue(int area, const QString& name, const QVariant& value);
    Q_INVOKABLE QVariant value(int area, const QString& name) const;
    // Always false, also when the stream changed (callers rely on the signal).
    Q_INVOKABLE bool setStream(int area, int stream);
    Q_INVOKABLE int stream(int area) const;
    Q_INVOKABLE void setContext(int area, const QContextData& context);
    Q_INVOKABLE QContextData context(int area) const;
    // Outside the grid's area list: true (nothing is shown there).
    Q_INVOKABLE bool isAreaEmpty(int area) const;
    Q_INVOKABLE bool swap(int area1, int area2);
    Q_INVOKABLE void setFisheyePan(int area, double pan);
    Q_INVOKABLE void setFisheyeTilt(int area, double tilt);
    Q_INVOKABLE void setFisheyeZoom(int area, double zoom);
    Q_INVOKABLE double fisheyePan(int area) const;
    Q_INVOKABLE double fisheyeTilt(int area) const;
    Q_INVOKABLE double fisheyeZoom(int area) const;
    Q_INVOKABLE void changeFisheyeView(int area, bool panorama);
    Q_INVOKABLE bool isFisheyePanoramaView(int area) const;
    // Child groups "a<area>" of the layout's groups; the caller owns the result.
    GlobalSettingsInterface* areaGlobalSettings(int area);
    LocalSettingsInterface* areaLocalSettings(int area);
    void removeAreaGlobalSettings(int area);
    void removeAreaLocalSettings(int area);
    Q_INVOKABLE bool setRect(int item, const QRect& rect);
    Q_INVOKABLE bool checkRect(int item, const QRect& rect);

    bool save(GlobalSettingsInterface* settings) override;
    void load(GlobalSettingsInterface* settings) override;

    static QRect adjustZoom(const QRect& zoom);

signals:
    void gridChanged();
    void paramChanged(const QString& paramName);
    void viewChanged(int area, const QString& newView);
    void contextChanged(int area);
    void streamChanged(int item, int stream);
    void zoomChanged(int item, const QRect& zoom);
    void valueChanged(int area, const QString& valueName, const QVariant& value);
    void fisheyePanChanged(int area, double newPan, double previousPan);
    void fisheyeTiltChanged(int area, double tilt);
    void fisheyeZoomChanged(int area, double zoom);
    void fisheyeViewChanged(int area, bool panorama);

private:
    struct Area {
        QString view;
        int stream = 0;
        QRect zoom;
        double fisheyePan = 0;
        double fisheyeTilt = 1;
        double fisheyeZoom = 0;
        bool fisheyePanorama = false;
        QContextData context;
        QHash<QString, QVariant> values;
    };

    bool isGuiThread() const;
    bool isConnected() const;
    bool inRange(int area) const;
    void markModified();
    int defaultStream() const;

    HuxInterface* m_app;
    mutable QRecursiveMutex m_mutex;
    bool m_singleView;
    bool m_enabled = true;
    QString m_id;
    int m_scope = 2;
    QGridData m_grid;
    QString m_groupName;
    LocalSettingsInterface* m_localSettings = nullptr;
    GlobalSettingsInterface* m_globalSettings = nullptr;
    QVector<Area> m_area;
    QHash<QString, QVariant> m_params;
};
