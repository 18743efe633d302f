#pragma once

#include "dialogs/qexportcancel.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class HuxInterface;
class IfObjectProxy;
class IfUnknownObject;
class QCheckBox;
class QCoreCallback;
class QDialogButtonBox;
class QExportProgressPoll;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QToolButton;
class SettingsInterface;

// Saves the recorded video around one event, one file per chosen camera (at most four), through
// the export objects of the cameras' servers: starts one export after the other, shows the running
// one's progress, lets the operator cancel it and reports the end. Modeless; kept by its creator
// and shown again for each event.
class QExportVideoSequencesDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DefaultPollInterval = 1000;

    // exportObject: the base name of the export objects ("object.kolsAviExport.<n>"); the device
    // of each channel is appended.
    QExportVideoSequencesDialog(
        HuxInterface* app, SettingsInterface* settings, const QString& exportObject, QWidget* parent = nullptr);
    ~QExportVideoSequencesDialog() override;

    void showForEvent(qint64 eventTime, const QStringList& channels, const QString& captionLeft,
        const QString& captionRight, const QString& captionTop, const QString& captionBottom);
    void setPlaceholders(const QHash<QString, QString>& placeholders) { m_placeholders = placeholders; }

    // The text with the event's time, the camera name and the table's placeholders replaced; every
    // "%" left becomes "_". Camera names and table values are made safe for a file name first; the
    // text's own separators stay.
    static QString expandPlaceholders(const QString& text, qint64 eventTime, const QString& cameraName,
        const QHash<QString, QString>& placeholders);

    bool isExporting() const { return m_exporting; }
    // A cancel was sent and the running export's end is awaited (within QExportCancel's bound).
    bool isCancelling() const { return m_cancel.isPending(); }
    bool isPolling() const { return m_timerId != 0; }
    // Whether a progress request is unanswered, and how many were sent since construction.
    bool isProgressPending() const;
    int progressRequestsSent() const;
    QStringList channels() const { return m_channels; }
    QColor textColor() const { return m_textColor; }

    // For tests: the progress poll's interval and the bound on an unanswered progress request (0
    // restores the defaults), and how a directory and a
    // colour are asked for (defaults: the standard dialogs).
    static void setPollInterval(int msec);
    static void setProgressTimeout(int msec);
    using DirectoryChooser = std::function<QString(QWidget*, const QString& caption, const QString& start)>;
    static void setDirectoryChooser(DirectoryChooser choose);
    using ColorChooser = std::function<QColor(QWidget*, const QColor& initial)>;
    static void setColorChooser(ColorChooser choose);

public slots:
    void accept() override;
    void reject() override;
    void getExistingDir1();
    void getExistingDir2();
    void editColor();
    void saveSettings();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void buildForm();
    void paintSwatch();
    QString channelTitle(const QString& channel) const;
    bool startNext();
    void bind(const QString& channel);
    void onMessage(IfUnknownObject* message);
    // The exports end: no next camera, no poll.
    void stopExporting();
    QString chooseDirectory(QLineEdit* edit);

    HuxInterface* m_app = nullptr;
    SettingsInterface* m_settings = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_exportObject;
    std::unique_ptr<QCoreCallback> m_callbacks;
    std::unique_ptr<QExportProgressPoll> m_progress;
    qint64 m_eventTime = 0;
    QStringList m_channels;
    QStringList m_captions;
    QColor m_textColor = Qt::green;
    bool m_exporting = false;
    int m_timerId = 0;
    QHash<QString, QString> m_placeholders;
    QExportCancel m_cancel { this };

public:
    // The form, for the tests.
    QWidget* paramsWidget = nullptr;
    QProgressBar* exportProgressBar = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QLineEdit* fileNameEdit = nullptr;
    QRadioButton* dir1RadioButton = nullptr;
    QLineEdit* dir1LineEdit = nullptr;
    QToolButton* dir1OpenButton = nullptr;
    QRadioButton* dir2RadioButton = nullptr;
    QLineEdit* dir2LineEdit = nullptr;
    QToolButton* dir2OpenButton = nullptr;
    QSpinBox* preExportSpinBox = nullptr;
    QSpinBox* postExportSpinBox = nullptr;
    QLabel* colorLabel = nullptr;
    QToolButton* colorButton = nullptr;
    QCheckBox* camCheckBoxes[4] = {};
};
