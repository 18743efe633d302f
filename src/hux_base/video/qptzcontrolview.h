#pragma once

#include "views/qtoolareaview.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAction>

// The floating PTZ pad: eight directions, zoom, auto pan and the PTZ menu around a per-camera area
// of preset buttons that an administrator can rearrange. The pad itself is never stored.
class QPtzControlView : public QToolAreaView
{
    Q_OBJECT

public:
    static constexpr int Columns = 3;
    static constexpr int Rows = 9;

    QPtzControlView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QPtzControlView() override;

    bool save(GlobalSettingsInterface* settings) override;
    void load(GlobalSettingsInterface* settings) override;

    QString channelName() const { return m_channelName; }
    // The current camera's preset area; null while there is none.
    QToolAreaView* presetArea() const { return m_presetArea; }
    // The pad's cells and their action ids, in placing order.
    static QVector<QPair<QPoint, QString>> padItems();

public slots:
    void currentVideoChannelChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildPresetArea();

    QString m_channelName;
    QPointer<QToolAreaView> m_presetArea;
};

// Brings the GUI root's PTZ pad to the front; nothing while there is none (not connected).
class QPtzControlViewAction : public QAction
{
    Q_OBJECT

public:
    QPtzControlViewAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);

public slots:
    void showPtzControlView();

private:
    HuxInterface* m_app;
};
