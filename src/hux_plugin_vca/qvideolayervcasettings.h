#pragma once

#include "qcontextdata.h"

#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The analytics overlay's configuration, kept in the global group "VideoLayerVcaConfig" that every
// workstation of the installation shares. Video threads read it while the GUI writes it: every
// member is guarded by one mutex and the getters hand out copies. configurationChanged() is
// emitted on the GUI thread after the mutex is released, so receivers may read the values back.
class QVideoLayerVcaSettings : public QObject
{
    Q_OBJECT

public:
    // Option bits.
    enum Option {
        ShowBox = 1,
        ShowRule = 2,
        ShowClass = 4,
        ShowTrails = 8,
        ShowSpeed = 16,
        ShowNonAlarm = 32,
        ShowCounterNames = 64,
        AllOptions = 127,
    };

    explicit QVideoLayerVcaSettings(HuxInterface* app, QObject* parent = nullptr);

    // Reads the group (opened at the first call); emits nothing.
    void load();
    // Writes the five values when the group grants its write lock; false when it refuses.
    bool save();

    bool enabled() const;
    QColor fontColor() const;
    QColor counterColor() const;
    int options() const;
    QString speedSuffix() const;

    // Emit configurationChanged() when the value differs from the held one.
    void setEnabled(bool enabled);
    void setFontColor(const QColor& color);
    void setCounterColor(const QColor& color);
    // Store without a signal.
    void setOptions(int options);
    void setSpeedSuffix(const QString& suffix);

signals:
    void configurationChanged();

private:
    HuxInterface* m_app = nullptr;
    GlobalSettingsInterface* m_group = nullptr;
    mutable QMutex m_mutex;
    QColor m_fontColor { Qt::red };
    QColor m_counterColor { Qt::yellow };
    int m_options = AllOptions;
    bool m_enabled = true;
    QString m_speedSuffix { QStringLiteral("km/h") };
};

// "VideoLayerVcaConfigView", the "VCA overlay" page of the device "hux": the overlay's switch,
// the two text colours among 16 named colours, the seven options and the speed suffix.
class QVideoLayerVcaConfigView : public QWidget
{
    Q_OBJECT

public:
    QVideoLayerVcaConfigView(QVideoLayerVcaSettings* settings, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
        QWidget* parent = nullptr);

    // The 16 colours of both boxes, in their order.
    static QList<QColor> colours();

    QCheckBox* enabledBox() const { return m_enabled; }
    QComboBox* colorBox() const { return m_fontColor; }
    QComboBox* counterColorBox() const { return m_counterColor; }
    // The option check boxes in bit order (bit 0 first).
    QList<QCheckBox*> optionBoxes() const { return m_options; }
    QLineEdit* speedSuffixEdit() const { return m_suffix; }

public slots:
    void applyChanges();

private:
    void buildForm();
    void fillColours(QComboBox* box);
    static void select(QComboBox* box, const QColor& colour);
    // The current entry's colour, or the held one when no entry is current.
    static QColor chosen(const QComboBox* box, const QColor& held);

    QVideoLayerVcaSettings* m_settings = nullptr;
    HuxInterface* m_app = nullptr;
    QCheckBox* m_enabled = nullptr;
    QComboBox* m_fontColor = nullptr;
    QComboBox* m_counterColor = nullptr;
    QList<QCheckBox*> m_options;
    QLineEdit* m_suffix = nullptr;
};
