#pragma once

#include "dialogs/qexportcancel.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QDialog>

#include <memory>

class ArchivePlayerInterface;
class HuxInterface;
class IfObjectProxy;
class IfUnknownObject;
class QButtonGroup;
class QCheckBox;
class QCoreCallback;
class QExportProgressPoll;
class QDateTimeEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QToolButton;

// Exports one camera's recording between two times into a video file through the export object of
// the camera's server for this player ("object.kolsAviExport.<player>"). Modeless: kept by the
// player view and shown again while an export runs. The progress is asked for once a poll
// interval, one request at a time and without blocking the GUI thread.
class QExportAviDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DefaultPollInterval = 1000;
    // A progress request unanswered this long is cancelled and the next tick asks again.
    static constexpr int ProgressTimeout = 60000;
    // The format of the default file name, and of a typed name without a suffix (the engine
    // writes the format its suffix names).
    static constexpr const char* DefaultSuffix = "avi";

    QExportAviDialog(HuxInterface* app, ArchivePlayerInterface* player, QWidget* parent = nullptr);
    ~QExportAviDialog() override;

    // Fills the dialog for the GUI's current camera and shows it; false (hidden) when no export
    // folder is allowed. While exporting it only shows the dialog again.
    bool prepare();
    // The same for a named video channel (the player view passes its current item's).
    bool prepare(const QString& videoChannel);

    bool isExporting() const { return m_exporting; }
    // A cancel was sent and the export's end is awaited (within QExportCancel's bound).
    bool isCancelling() const { return m_cancel.isPending(); }
    bool isPolling() const { return m_timerId != 0; }
    bool hasExportObject() const { return m_proxy != nullptr; }
    QColor textColor() const { return m_color; }
    static int exportCounter();

    // Progress requests sent since construction, and whether one is unanswered.
    int progressRequestsSent() const;
    bool isProgressPending() const;

    // For tests: the poll interval and the progress timeout (0 restores the default); the counter
    // back to 1.
    static void setPollInterval(int msec);
    static void setProgressTimeout(int msec);
    static void resetExportCounter();

public slots:
    void accept() override;
    void reject() override;
    void getSaveFileName();
    void refreshResolution();
    void widthChanged(int width);
    void heightChanged(int height);
    void editColor();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void buildForm();
    void updateColorSwatch();
    static qint64 shownTime(const QDateTimeEdit* edit);
    void startProgress();
    void stopProgress();
    // The cancel had no answer within its bound.
    void giveUp();
    void showProgressPage();
    void onExportMessage(IfUnknownObject* message);
    void blockUserPresence();
    void releaseUserPresence();

    HuxInterface* m_app = nullptr;
    ArchivePlayerInterface* m_player = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    int m_cameraNumber = 0;
    QString m_cameraName;
    QColor m_color = Qt::green;
    std::unique_ptr<QCoreCallback> m_callbacks;
    std::unique_ptr<QExportProgressPoll> m_progress;
    bool m_exporting = false;
    int m_timerId = 0;
    QExportCancel m_cancel { this };
    // The presence service this dialog blocked, released at the end of the export or with the
    // dialog (even when the plugin manager is gone by then).
    QPointer<QObject> m_presence;

public:
    // The form, for the tests.
    QWidget* paramsWidget = nullptr;
    QLineEdit* cameraLineEdit = nullptr;
    QLineEdit* fileNameLineEdit = nullptr;
    QToolButton* saveFileButton = nullptr;
    QDateTimeEdit* beginAtDateTimeEdit = nullptr;
    QDateTimeEdit* finishAtDateTimeEdit = nullptr;
    QCheckBox* drawCheckBox = nullptr;
    QLabel* colorDescLabel = nullptr;
    QWidget* textColorWidget = nullptr;
    QLabel* colorLabel = nullptr;
    QToolButton* colorButton = nullptr;
    QCheckBox* changeSizeCheckBox = nullptr;
    QLabel* widthLabel = nullptr;
    QSpinBox* widthSpinBox = nullptr;
    QLabel* heightLabel = nullptr;
    QSpinBox* heightSpinBox = nullptr;
    QLabel* aspectRatiolabel = nullptr;
    QRadioButton* aspectButton4x3 = nullptr;
    QRadioButton* aspectButton16x9 = nullptr;
    QRadioButton* aspectButtonNone = nullptr;
    QButtonGroup* aspectRatioButtonGroup = nullptr;
    QLabel* missingLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
