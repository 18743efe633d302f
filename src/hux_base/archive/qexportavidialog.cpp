#include "archive/qexportavidialog.h"
#include "qhuxutils.h"

#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "kols/qkolsmessages.h"
#include "interfaces/pluginmanagerinterface.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qexportprogresspoll.h"
#include "dialogs/qmodalloops.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "texts/qfilenames.h"
#include "app/qhuxfiledialog.h"
#include "interfaces/userpresenceinterface.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimerEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <atomic>

namespace {

std::atomic<int> g_pollInterval { QExportAviDialog::DefaultPollInterval };
std::atomic<int> g_exportCounter { 1 };
std::atomic<int> g_progressTimeout { QExportAviDialog::ProgressTimeout };

int even(int value) { return value & ~1; }

} // namespace

QExportAviDialog::QExportAviDialog(HuxInterface* app, ArchivePlayerInterface* player, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_player(player)
{
    m_callbacks.reset(new QCoreCallback(app ? app->guiThread() : nullptr));
    m_progress.reset(new QExportProgressPoll(app ? app->guiThread() : nullptr, [this](int percent) {
        if (m_exporting)
            progressBar->setValue(percent);
    }));
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    updateColorSwatch();
    connect(widthSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &QExportAviDialog::widthChanged);
    connect(heightSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &QExportAviDialog::heightChanged);
    connect(colorButton, &QToolButton::clicked, this, &QExportAviDialog::editColor);
    connect(aspectRatioButtonGroup, &QButtonGroup::idClicked, this,
        &QExportAviDialog::refreshResolution);
    connect(saveFileButton, &QToolButton::clicked, this, &QExportAviDialog::getSaveFileName);
}

QExportAviDialog::~QExportAviDialog()
{
    if (m_timerId)
        killTimer(m_timerId);
    releaseUserPresence();
    m_progress.reset();
    m_callbacks->disconnectAll();
    m_callbacks.reset();
    if (m_proxy)
        m_proxy->release();
}

int QExportAviDialog::exportCounter() { return g_exportCounter.load(); }
void QExportAviDialog::setPollInterval(int msec) { g_pollInterval = msec > 0 ? msec : DefaultPollInterval; }
void QExportAviDialog::setProgressTimeout(int msec) { g_progressTimeout = msec > 0 ? msec : ProgressTimeout; }
int QExportAviDialog::progressRequestsSent() const { return m_progress->sent(); }
bool QExportAviDialog::isProgressPending() const { return m_progress->isPending(); }
void QExportAviDialog::resetExportCounter() { g_exportCounter = 1; }

void QExportAviDialog::buildForm()
{
    setObjectName(QStringLiteral("QExportAviDialog"));
    resize(304, 321);
    setWindowTitle(tr("Export video file"));
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    paramsWidget = new QWidget(this);
    paramsWidget->setObjectName(QStringLiteral("paramsWidget"));
    vertical->addWidget(paramsWidget);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setValue(0);
    vertical->addWidget(progressBar);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    vertical->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QExportAviDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QExportAviDialog::reject);

    auto* form = new QFormLayout(paramsWidget);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto label = [this](const QString& text, const char* name) {
        auto* l = new QLabel(text, paramsWidget);
        l->setObjectName(QLatin1String(name));
        return l;
    };

    cameraLineEdit = new QLineEdit(paramsWidget);
    cameraLineEdit->setObjectName(QStringLiteral("cameraLineEdit"));
    cameraLineEdit->setReadOnly(true);
    form->addRow(label(tr("Camera:"), "cameraLabel"), cameraLineEdit);

    auto* fileRow = new QHBoxLayout;
    fileRow->setObjectName(QStringLiteral("horizontalLayout"));
    fileNameLineEdit = new QLineEdit(paramsWidget);
    fileNameLineEdit->setObjectName(QStringLiteral("fileNameLineEdit"));
    saveFileButton = new QToolButton(paramsWidget);
    saveFileButton->setObjectName(QStringLiteral("saveFileButton"));
    saveFileButton->setIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    saveFileButton->setToolTip(tr("Browse..."));
    saveFileButton->setText(tr("Browse ..."));
    fileRow->addWidget(fileNameLineEdit);
    fileRow->addWidget(saveFileButton);
    form->addRow(label(tr("File name:"), "fileNameLabel"), fileRow);

    const QString format = tr("yyyy-MM-dd HH:mm:ss");
    beginAtDateTimeEdit = new QDateTimeEdit(paramsWidget);
    beginAtDateTimeEdit->setObjectName(QStringLiteral("beginAtDateTimeEdit"));
    beginAtDateTimeEdit->setDisplayFormat(format);
    form->addRow(label(tr("Begin at:"), "beginAtLabel"), beginAtDateTimeEdit);
    finishAtDateTimeEdit = new QDateTimeEdit(paramsWidget);
    finishAtDateTimeEdit->setObjectName(QStringLiteral("finishAtDateTimeEdit"));
    finishAtDateTimeEdit->setDisplayFormat(format);
    form->addRow(label(tr("Finish at:"), "finishAtLabel"), finishAtDateTimeEdit);

    drawCheckBox = new QCheckBox(tr("Draw texts"), paramsWidget);
    drawCheckBox->setObjectName(QStringLiteral("drawCheckBox"));
    form->addRow(QString(), drawCheckBox);
    colorDescLabel = label(tr("Color:"), "colorDescLabel");
    colorDescLabel->setEnabled(false);
    textColorWidget = new QWidget(paramsWidget);
    textColorWidget->setObjectName(QStringLiteral("textColorWidget"));
    textColorWidget->setEnabled(false);
    auto* colorRow = new QHBoxLayout(textColorWidget);
    colorRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    colorRow->setContentsMargins(0, 0, 0, 0);
    colorLabel = new QLabel(textColorWidget);
    colorLabel->setObjectName(QStringLiteral("colorLabel"));
    colorLabel->setScaledContents(true);
    colorButton = new QToolButton(textColorWidget);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    colorButton->setIcon(QIcon(QStringLiteral(":/icons/palette.png")));
    colorButton->setToolTip(tr("Choose color"));
    colorButton->setText(tr("Choose color"));
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colorButton);
    form->addRow(colorDescLabel, textColorWidget);

    changeSizeCheckBox = new QCheckBox(tr("Change resolution"), paramsWidget);
    changeSizeCheckBox->setObjectName(QStringLiteral("changeSizeCheckBox"));
    form->addRow(QString(), changeSizeCheckBox);
    const auto spin = [this](const char* name, int maximum, int value) {
        auto* s = new QSpinBox(paramsWidget);
        s->setObjectName(QLatin1String(name));
        s->setRange(200, maximum);
        s->setSingleStep(2);
        s->setValue(value);
        s->setEnabled(false);
        return s;
    };
    widthLabel = label(tr("Width:"), "widthLabel");
    widthSpinBox = spin("widthSpinBox", 8192, 640);
    form->addRow(widthLabel, widthSpinBox);
    heightLabel = label(tr("Height:"), "heightLabel");
    heightSpinBox = spin("heightSpinBox", 4320, 480);
    form->addRow(heightLabel, heightSpinBox);
    aspectRatiolabel = label(tr("Aspect ratio:"), "aspectRatiolabel");
    auto* aspectRow = new QHBoxLayout;
    aspectRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    aspectRatioButtonGroup = new QButtonGroup(this);
    aspectRatioButtonGroup->setObjectName(QStringLiteral("aspectRatioButtonGroup"));
    const auto radio = [&](const QString& text, const char* name) {
        auto* r = new QRadioButton(text, paramsWidget);
        r->setObjectName(QLatin1String(name));
        aspectRow->addWidget(r);
        aspectRatioButtonGroup->addButton(r);
        return r;
    };
    aspectButton4x3 = radio(QStringLiteral("4:3"), "aspectButton4x3");
    aspectButton16x9 = radio(QStringLiteral("16:9"), "aspectButton16x9");
    aspectButtonNone = radio(tr("None"), "aspectButtonNone");
    aspectButton4x3->setChecked(true);
    form->addRow(aspectRatiolabel, aspectRow);
    for (QWidget* w : { static_cast<QWidget*>(widthLabel), static_cast<QWidget*>(heightLabel),
             static_cast<QWidget*>(aspectRatiolabel), static_cast<QWidget*>(aspectButton4x3),
             static_cast<QWidget*>(aspectButton16x9), static_cast<QWidget*>(aspectButtonNone) })
        w->setEnabled(false);
    for (QWidget* w : { static_cast<QWidget*>(widthSpinBox), static_cast<QWidget*>(heightSpinBox),
             static_cast<QWidget*>(widthLabel), static_cast<QWidget*>(heightLabel),
             static_cast<QWidget*>(aspectRatiolabel), static_cast<QWidget*>(aspectButton4x3),
             static_cast<QWidget*>(aspectButton16x9), static_cast<QWidget*>(aspectButtonNone) })
        connect(changeSizeCheckBox, &QCheckBox::toggled, w, &QWidget::setEnabled);
    connect(drawCheckBox, &QCheckBox::toggled, colorDescLabel, &QWidget::setEnabled);
    connect(drawCheckBox, &QCheckBox::toggled, textColorWidget, &QWidget::setEnabled);

    // Told in place of the parameters when the camera's server has no export object: Ok stays off.
    missingLabel = new QLabel(paramsWidget);
    missingLabel->setObjectName(QStringLiteral("missingLabel"));
    missingLabel->setWordWrap(true);
    missingLabel->hide();
    form->addRow(missingLabel);

    setTabOrder(cameraLineEdit, saveFileButton);
    setTabOrder(saveFileButton, fileNameLineEdit);
    setTabOrder(fileNameLineEdit, beginAtDateTimeEdit);
    setTabOrder(beginAtDateTimeEdit, finishAtDateTimeEdit);
    setTabOrder(finishAtDateTimeEdit, changeSizeCheckBox);
    setTabOrder(changeSizeCheckBox, widthSpinBox);
    setTabOrder(widthSpinBox, heightSpinBox);
    setTabOrder(heightSpinBox, aspectButton4x3);
    setTabOrder(aspectButton4x3, aspectButton16x9);
    setTabOrder(aspectButton16x9, aspectButtonNone);
}

void QExportAviDialog::updateColorSwatch()
{
    QPixmap swatch(16, 16);
    swatch.fill(m_color);
    colorLabel->setPixmap(swatch);
}

bool QExportAviDialog::prepare()
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    return prepare(current ? current->videoChannel() : QString());
}

bool QExportAviDialog::prepare(const QString& videoChannel)
{
    if (m_exporting) {
        show();
        return true;
    }
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
    paramsWidget->show();
    progressBar->hide();
    missingLabel->hide();
    if (m_player) {
        beginAtDateTimeEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(m_player->mapBegin()));
        finishAtDateTimeEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(m_player->mapEnd()));
    }
    m_callbacks->disconnectAll();
    if (m_proxy) {
        m_proxy->release();
        m_proxy = nullptr;
    }
    QString base = QStringLiteral("video%1").arg(g_exportCounter.load());
    const QChannelInfo channel(videoChannel);
    m_cameraNumber = channel.number;
    m_cameraName.clear();
    cameraLineEdit->clear();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    QIfPtr<IfDeviceInfo> info;
    if (channel.isValid() && devices && devices->device(channel.device, info.out()) && info) {
        const QString name = info->configItemObject(
            QStringLiteral("object.kolsAviExport.%1").arg(m_player ? m_player->playerNo() : 0));
        IfObjectManager* objects = core->objects();
        if (!Q_VERIFY(objects && objects->object(name, &m_proxy)) || !m_proxy)
            m_proxy = nullptr;
        // The registry makes a proxy for any name: only a bound provider exports (the local archive has
        // none).
        if (m_proxy && !m_proxy->isConnected()) {
            m_proxy->release();
            m_proxy = nullptr;
        }
        // Only a camera is exported: another item of the server would have written its first camera
        // unnamed. A camera without a name of its own is named by its number.
        const bool camera = channel.type == QLatin1String("video");
        if (!camera && m_proxy) {
            m_proxy->release();
            m_proxy = nullptr;
        }
        m_cameraName = camera ? devices->channelName(channel.device, QStringLiteral("video"), m_cameraNumber) : QString();
        if (camera && m_cameraName.isEmpty())
            m_cameraName = tr("Camera %1").arg(m_cameraNumber + 1);
        const QString deviceName = devices->deviceText(channel.device);
        cameraLineEdit->setText(deviceName + QStringLiteral(": ") + m_cameraName);
        // From its first letter; a name longer than the field is cut at its end.
        cameraLineEdit->setCursorPosition(0);
        if (m_proxy)
            m_callbacks->connect(m_proxy->messageNotify(), this, &QExportAviDialog::onExportMessage);
        // Names from the server never bring separators or reserved characters into the path.
        if (!deviceName.isEmpty())
            base += QStringLiteral("-") + qSafeFileName(deviceName);
        base += QStringLiteral("-") + qSafeFileName(m_cameraName);
        base.replace(QRegularExpression(QStringLiteral("[\\.\\s]")), QStringLiteral("_"));
    }
    if (!m_proxy && channel.isValid() && info && channel.type != QLatin1String("video")) {
        missingLabel->setText(tr("Video export is not available: no camera is chosen."));
        missingLabel->show();
        buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    } else if (!m_proxy) {
        missingLabel->setText(tr("Video export is not available: the camera's server has no export object."));
        missingLabel->show();
        buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    }
    // Tall enough for the note's every line.
    QHuxUtils::growToContents(this);
    const QString folder
        = QHuxFileDialog::videoExportPath(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    // The menu's entry exports an AVI file: the default name says so.
    fileNameLineEdit->setText(QStringLiteral("%1/%2.%3").arg(folder, base, QLatin1String(DefaultSuffix)));
    if (folder.isEmpty()) {
        QHuxFileDialog::showAccessBlocked(this);
        return false;
    }
    show();
    return true;
}

void QExportAviDialog::widthChanged(int width)
{
    const int w = even(width);
    {
        const QSignalBlocker block(widthSpinBox);
        widthSpinBox->setValue(w);
    }
    if (aspectButtonNone->isChecked())
        return;
    const int h = aspectButton16x9->isChecked() ? 9 * w / 16 : 3 * w / 4;
    const QSignalBlocker block(heightSpinBox);
    heightSpinBox->setValue(even(h));
}

void QExportAviDialog::heightChanged(int height)
{
    const int h = even(height);
    {
        const QSignalBlocker block(heightSpinBox);
        heightSpinBox->setValue(h);
    }
    if (aspectButtonNone->isChecked())
        return;
    const int w = aspectButton16x9->isChecked() ? 16 * h / 9 : 4 * h / 3;
    const QSignalBlocker block(widthSpinBox);
    widthSpinBox->setValue(even(w));
}

void QExportAviDialog::refreshResolution()
{
    if (!aspectButtonNone->isChecked())
        widthChanged(widthSpinBox->value());
}

void QExportAviDialog::editColor()
{
    QColorDialog dialog(m_color, this);
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
        return;
    m_color = dialog.selectedColor();
    updateColorSwatch();
}

void QExportAviDialog::getSaveFileName()
{
    const QString chosen = QHuxFileDialog::getSaveFileName(this, tr("Save as"), fileNameLineEdit->text(),
        tr("Video files (*.mp4 *.avi)"), nullptr, QFileDialog::Options(), 1);
    if (!chosen.isEmpty())
        fileNameLineEdit->setText(chosen);
}

void QExportAviDialog::accept()
{
    if (m_exporting || !m_proxy) {
        QDialog::reject();
        return;
    }
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    IfKolsExportAviStart* cmd = nullptr;
    if (!messages || !messages->create(&cmd) || !cmd) {
        QDialog::reject();
        return;
    }
    const QIfPtr<IfKolsExportAviStart> held = QIfPtr<IfKolsExportAviStart>::adopt(cmd);
    QKolsExportAviStartRequest& req = cmd->req();
    // A typed name without a suffix would leave the engine no format to write: the default one.
    QString name = fileNameLineEdit->text().trimmed();
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
        name += QLatin1Char('.') + QLatin1String(DefaultSuffix);
        fileNameLineEdit->setText(name);
    }
    const QFileInfo file(name);
    req.camera = m_cameraNumber;
    req.cameraName = m_cameraName;
    req.path = file.path();
    req.fileName = file.fileName();
    req.startTime = shownTime(beginAtDateTimeEdit);
    req.endTime = shownTime(finishAtDateTimeEdit);
    req.drawText = drawCheckBox->isChecked();
    req.cx = changeSizeCheckBox->isChecked() ? even(widthSpinBox->value()) : -1;
    req.cy = changeSizeCheckBox->isChecked() ? even(heightSpinBox->value()) : -1;
    req.textOptions.color = qint32(m_color.rgb());
    m_proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"))) {
        QDialog::reject();
        return;
    }
    startProgress();
}

// The time as the field shows it: the milliseconds it holds unseen (a player's range ends at .999)
// lengthened a minute's export by almost a second of pictures.
qint64 QExportAviDialog::shownTime(const QDateTimeEdit* edit)
{
    const QDateTime time = edit->dateTime();
    const bool shown = edit->displayedSections() & QDateTimeEdit::MSecSection;
    return time.toMSecsSinceEpoch() - (shown ? 0 : time.time().msec());
}

void QExportAviDialog::startProgress()
{
    ++g_exportCounter;
    m_exporting = true;
    showProgressPage();
    progressBar->setValue(0);
    if (!m_timerId)
        m_timerId = startTimer(g_pollInterval.load(), Qt::CoarseTimer);
    progressBar->setFormat(tr("Exporting '%1' - %p%").arg(QFileInfo(fileNameLineEdit->text()).fileName()));
    blockUserPresence();
}

void QExportAviDialog::blockUserPresence()
{
    PluginManagerInterface* plugins = m_app ? m_app->plugins() : nullptr;
    QObject* object = plugins ? plugins->object(QStringLiteral("UserPresence")) : nullptr;
    auto* presence = qobject_cast<UserPresenceInterface*>(object);
    if (!presence)
        return;
    // One block per dialog: a second export of the same dialog starts only after the first ended.
    releaseUserPresence();
    presence->blockInactivity(quintptr(this), QStringLiteral("AVI export"));
    m_presence = object;
}

void QExportAviDialog::releaseUserPresence()
{
    if (auto* presence = qobject_cast<UserPresenceInterface*>(m_presence.data()))
        presence->releaseInactivity(quintptr(this));
    m_presence.clear();
}

void QExportAviDialog::showProgressPage()
{
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    paramsWidget->hide();
    progressBar->show();
    resize(width(), progressBar->height() * 4);
}

void QExportAviDialog::stopProgress()
{
    m_cancel.clear();
    releaseUserPresence();
    m_exporting = false;
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
    m_progress->drop();
}

void QExportAviDialog::timerEvent(QTimerEvent* event)
{
    if (!event || event->timerId() != m_timerId) {
        QDialog::timerEvent(event);
        return;
    }
    // One request at a time, answered without blocking the GUI thread.
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    m_progress->tick(messages, m_proxy, g_pollInterval.load(), g_progressTimeout.load());
}

void QExportAviDialog::onExportMessage(IfUnknownObject* message)
{
    if (!m_exporting || !message)
        return;
    IfKolsExportAviFinished* finished = nullptr;
    if (!message->queryInterface(IfKolsExportAviFinished::IID, reinterpret_cast<void**>(&finished)) || !finished)
        return;
    const QIfPtr<IfKolsExportAviFinished> held = QIfPtr<IfKolsExportAviFinished>::adopt(finished);
    const QString text = finished->data().message;
    stopProgress();
    hide();
    // The dialog may go with its parent while the box's loop runs.
    const QPointer<QExportAviDialog> self(this);
    QHuxUtils::showMessage(QMessageBox::Information, this, tr("Export finished"), text, QMessageBox::Ok);
    if (self)
        QDialog::accept();
}

void QExportAviDialog::reject()
{
    if (m_exporting) {
        // One cancel, however often the dialog is asked to close; its end is awaited only so long.
        if (m_cancel.isPending())
            return;
        IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
        if (m_cancel.send(messages, m_proxy, [this] { giveUp(); }))
            return;
    }
    QDialog::reject();
}

void QExportAviDialog::giveUp()
{
    // No end came for the cancel: the dialog closes without a result, and an end that comes later
    // is not shown (the file it names was cut short).
    stopProgress();
    QDialog::reject();
}
