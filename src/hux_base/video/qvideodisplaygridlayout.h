#pragma once

#include "interfaces/videodisplayinterface.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAction>

class QGridLayoutSettings;

// A display's view of a layout's per-layout settings (the settings emit the display's signals
// themselves). The settings stay owned by their layout.
class QVideoDisplayGridLayout : public VideoDisplayLayoutInterface
{
public:
    explicit QVideoDisplayGridLayout(QGridLayoutSettings* settings);
    // The adapted settings; null once they are gone.
    QGridLayoutSettings* settings() const { return m_settings; }

    void gridData(QSize& gridSize, QList<QRect>& rects) const override;
    QString view(int area) const override;
    int stream(int area) const override;
    QHash<QString, QVariant> context(int area) const override;
    QRect zoom(int area) const override;
    void setZoom(int area, const QRect& zoom) override;
    bool isZoom(int area) const override;
    double fisheyePan(int area) const override;
    double fisheyeTilt(int area) const override;
    double fisheyeZoom(int area) const override;
    void setFisheyePan(int area, double pan) override;
    void setFisheyeTilt(int area, double tilt) override;
    void setFisheyeZoom(int area, double zoom) override;
    bool isFisheyePanoramaView(int area) const override;
    QVariant param(const QString& name) const override;
    void setParam(const QString& name, const QVariant& value) override;
    QVariant value(int area, const QString& name) const override;
    void setValue(int area, const QString& name, const QVariant& value) override;
    QObject* signalSource() override;

private:
    QPointer<QGridLayoutSettings> m_settings;
};

// The tile menu's choice of one stream of an area: checked while the layout shows that stream;
// toggling it sets the stream in the layout, which rebuilds the displays that show it.
class QSetStreamAction : public QAction
{
    Q_OBJECT

public:
    QSetStreamAction(QGridLayoutSettings* layout, int area, int stream);

    static QString textFor(int stream);
    int stream() const { return m_stream; }
    int area() const { return m_area; }

public slots:
    void activateStream();

private:
    int m_stream;
    int m_area;
    QPointer<QGridLayoutSettings> m_layout;
};
