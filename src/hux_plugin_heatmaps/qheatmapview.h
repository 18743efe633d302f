#pragma once

#include "heatmap/qheatmapmessages.h"
#include "qframeresizer.h"
#include "qitemcontext.h"

#include <QtCore/QHash>
#include <QtCore/QTime>
#include <QtCore/QUrl>
#include <QtCore/QVector>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>
#include <QtXml/QDomDocument>

#include <functional>
#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QButtonGroup;
class QCheckBox;
class QCoreCallback;
class QDateTimeEdit;
class QHeatmapLabel;
class QLabel;
class QProgressDialog;
class QPushButton;
class QSlider;
class QTabBar;
class QTextBrowser;
class QTimeEdit;
class QToolButton;
class QXmlComboBox;

// One tile of a query: its picture, the group's matrix, caption, snapshot and count.
struct QHeatmapTile
{
    QPixmap pixmap;
    QHeatmapData heatmap;
    QString caption;
    QByteArray snapshot;
    qint32 count = 0;
};

// "HeatmapView" (or "HeatmapView.<heatmap item of a device>"): the heatmaps of a camera for an hour,
// a day, a range of days, a month or a year, grouped by hour, weekday, day or month, as a grid of
// tiles over the camera's picture; a tile opens an enlarged window; the grid exports to PDF.
class QHeatmapView : public QWidget
{
    Q_OBJECT

public:
    enum RangeType { Hour = 0, Day = 1, UserRange = 2, Month = 3, Year = 4 };

    QHeatmapView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QHeatmapView() override;

    // Tests: called with the progress dialog after each tile's step (may cancel it).
    using ProgressStep = std::function<void(QProgressDialog* dialog, int index)>;
    static void setProgressStep(ProgressStep step);
    // Tests: "now" of the range types' initial dates; null restores the clock.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    int rangeType() const { return m_rangeType; }
    QString groupBy() const { return m_groupBy; }
    qint64 rangeEnd(qint64 from) const;
    QList<qint32> selectedHours() const;
    QList<qint32> selectedWeekdays() const;
    int groupCount() const;
    QString groupCaption(int index) const;
    QString heatmapTitle() const;
    QPixmap renderHeatmap(const QByteArray& snapshot, const QHeatmapData& heatmap);
    void showHeatmaps(int width, int height, int scale);
    const QHash<QString, QHeatmapTile>& tiles() const { return m_tiles; }
    const QVector<QRgb>& palette() const { return m_palette; }
    QString html() const { return m_html; }
    bool hasProxy() const { return m_proxy != nullptr; }

    QPushButton* configButton() const { return m_configButton; }
    QXmlComboBox* cameraBox() const { return m_cameras; }
    QTabBar* typeBar() const { return m_type; }
    QToolButton* userTimeButton() const { return m_userTime; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    QDateTimeEdit* beginEdit() const { return m_begin; }
    QDateTimeEdit* endEdit() const { return m_end; }
    QPushButton* queryButton() const { return m_query; }
    QSlider* intensitySlider() const { return m_slider; }
    QToolButton* layoutOneButton() const { return m_layoutOne; }
    QToolButton* layoutGridButton() const { return m_layoutGrid; }
    QToolButton* filterButton() const { return m_filter; }
    QWidget* filterWidget() const { return m_filterWidget; }
    QCheckBox* autoIntensityBox() const { return m_autoIntensity; }
    QCheckBox* dayBox(int day) const { return m_days[day]; }
    QTimeEdit* hoursStartEdit() const { return m_hoursStart; }
    QTimeEdit* hoursEndEdit() const { return m_hoursEnd; }
    QTextBrowser* browser() const { return m_browser; }
    QPushButton* snapshotPathButton() const { return m_snapshotButton; }
    QLabel* descLabel() const { return m_desc; }
    QHeatmapLabel* enlarged() const { return m_label; }

public slots:
    void heatmapQuery();
    void setCameraList();
    void prevoiusTimeRange();
    void nextTimeRange();
    void intensityChanged();
    void hoursStartChanged(const QTime& time);
    void hoursEndChanged(const QTime& time);
    void heatmapClicked(const QUrl& url);
    void showConfigMenu();
    void changeSnapshotPath();
    void exportToPdf();
    void heatmapTypeChanged();
    void showFilters();
    void setAutoIntensity();

private:
    void buildForm();
    void setRangeType(int type, const QString& grouping);
    void moveTimeRange(int steps);
    QString snapshotPath();
    void setSnapshotPath(const QString& path);
    QPixmap cameraSnapshot();
    QByteArray grabCameraFrame(const QString& channel) const;
    QString groupHeaderRow(int row, int tiles, int perRow, int offset) const;
    void logWarning(const QString& text) const;

    HuxInterface* m_app = nullptr;
    int m_rangeType = 0;
    bool m_rangeSet = false;
    QString m_groupBy;
    QVector<QRgb> m_palette;
    QPixmap m_cameraPicture;
    QDomDocument m_cameraDocument;
    QHeatmapLabel* m_label = nullptr;
    QHash<QString, QHeatmapTile> m_tiles;
    qint32 m_maxValue = 0;
    IfObjectProxy* m_proxy = nullptr;
    QString m_deviceId;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QVector<quint16> m_scratch;
    QFrameResizer m_resizer;
    QString m_html;

    QPushButton* m_configButton = nullptr;
    QXmlComboBox* m_cameras = nullptr;
    QTabBar* m_type = nullptr;
    QToolButton* m_userTime = nullptr;
    QToolButton* m_back = nullptr;
    QDateTimeEdit* m_begin = nullptr;
    QToolButton* m_forward = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QPushButton* m_query = nullptr;
    QSlider* m_slider = nullptr;
    QToolButton* m_layoutOne = nullptr;
    QToolButton* m_layoutGrid = nullptr;
    QButtonGroup* m_layoutGroup = nullptr;
    QToolButton* m_filter = nullptr;
    QWidget* m_filterWidget = nullptr;
    QCheckBox* m_autoIntensity = nullptr;
    QCheckBox* m_days[7] = {};
    QTimeEdit* m_hoursStart = nullptr;
    QTimeEdit* m_hoursEnd = nullptr;
    QTextBrowser* m_browser = nullptr;
    QPushButton* m_snapshotButton = nullptr;
    QLabel* m_desc = nullptr;
};
