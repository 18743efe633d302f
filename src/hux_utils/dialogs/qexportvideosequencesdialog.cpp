#include "dialogs/qexportvideosequencesdialog.h"
#include "qhuxutils.h"

#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qexportprogresspoll.h"
#include "dialogs/qmodalloops.h"
#include "dialogs/qmodalprompts.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "texts/qfilenames.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QTimerEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

#include <atomic>

// Outside any namespace, as the macro needs; keeps the folder and palette pictures linked in.
static void initResources() { Q_INIT_RESOURCE(hux_utils); }

namespace {

std::atomic<int> g_pollInterval { QExportVideoSequencesDialog::DefaultPollInterval };
std::atomic<int> g_progressTimeout { QExportProgressPoll::DefaultTimeout };
QExportVideoSequencesDialog::DirectoryChooser g_chooseDirectory;
QExportVideoSequencesDialog::ColorChooser g_chooseColor;

const char* const kCameraTexts[4] = { "Camera A", "Camera B", "Camera C", "Camera D" };

} // namespace

QExportVideoSequencesDialog::QExportVideoSequencesDialog(
    HuxInterface* app, SettingsInterface* settings, const QString& exportObject, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_settings(settings)
    , m_exportObject(exportObject)
{
    static const bool resourcesReady = (initResources(), true);
    (void)resourcesReady;
    m_callbacks.reset(new QCoreCallback(app ? app->guiThread() : nullptr));
    m_progress.reset(new QExportProgressPoll(app ? app->guiThread() : nullptr, [this](int percent) {
        if (m_exporting)
            exportProgressBar->setValue(percent);
    }));
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (m_settings) {
        fileNameEdit->setText(m_settings->value(QStringLiteral("fileName"), fileNameEdit->text()).toString());
        dir1LineEdit->setText(m_settings->value(QStringLiteral("directory1")).toString());
        dir2LineEdit->setText(m_settings->value(QStringLiteral("directory2")).toString());
        m_textColor = m_settings->value(QStringLiteral("color"), m_textColor).value<QColor>();
    }
    paintSwatch();
    exportProgressBar->hide();
    connect(dir1OpenButton, &QToolButton::clicked, this, &QExportVideoSequencesDialog::getExistingDir1);
    connect(dir2OpenButton, &QToolButton::clicked, this, &QExportVideoSequencesDialog::getExistingDir2);
    connect(fileNameEdit, &QLineEdit::editingFinished, this, &QExportVideoSequencesDialog::saveSettings);
    connect(dir1LineEdit, &QLineEdit::editingFinished, this, &QExportVideoSequencesDialog::saveSettings);
    connect(dir2LineEdit, &QLineEdit::editingFinished, this, &QExportVideoSequencesDialog::saveSettings);
    connect(colorButton, &QToolButton::clicked, this, &QExportVideoSequencesDialog::editColor);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QExportVideoSequencesDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QExportVideoSequencesDialog::reject);
}

QExportVideoSequencesDialog::~QExportVideoSequencesDialog()
{
    if (m_timerId)
        killTimer(m_timerId);
    m_progress.reset();
    m_callbacks->disconnectAll();
    m_callbacks.reset();
    if (m_proxy)
        m_proxy->release();
}

void QExportVideoSequencesDialog::setPollInterval(int msec) { g_pollInterval = msec > 0 ? msec : DefaultPollInterval; }
void QExportVideoSequencesDialog::setProgressTimeout(int msec)
{
    g_progressTimeout = msec > 0 ? msec : QExportProgressPoll::DefaultTimeout;
}
bool QExportVideoSequencesDialog::isProgressPending() const { return m_progress->isPending(); }
int QExportVideoSequencesDialog::progressRequestsSent() const { return m_progress->sent(); }
void QExportVideoSequencesDialog::setDirectoryChooser(DirectoryChooser choose) { g_chooseDirectory = std::move(choose); }
void QExportVideoSequencesDialog::setColorChooser(ColorChooser choose) { g_chooseColor = std::move(choose); }

void QExportVideoSequencesDialog::buildForm()
{
    setObjectName(QStringLiteral("QExportVideoSequencesDialog"));
    resize(404, 311);
    setWindowTitle(tr("Export video sequences"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    paramsWidget = new QWidget(this);
    paramsWidget->setObjectName(QStringLiteral("paramsWidget"));
    grid->addWidget(paramsWidget, 0, 0);
    exportProgressBar = new QProgressBar(this);
    exportProgressBar->setObjectName(QStringLiteral("exportProgressBar"));
    exportProgressBar->setValue(0);
    grid->addWidget(exportProgressBar, 1, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttonBox, 6, 0);

    auto* form = new QFormLayout(paramsWidget);
    form->setObjectName(QStringLiteral("formLayout"));
    fileNameEdit = new QLineEdit(QStringLiteral("%YYYY%_%MM%_%DD%_%hh%_%mm%_%cam%.mp4"), paramsWidget);
    fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    auto* fileNameLabel = new QLabel(tr("File name:"), paramsWidget);
    fileNameLabel->setObjectName(QStringLiteral("fileNameLabel"));
    form->addRow(fileNameLabel, fileNameEdit);

    const QIcon folder(QStringLiteral(":/icons/folder.png"));
    auto directoryRow = [&](QRadioButton*& radio, QLineEdit*& edit, QToolButton*& button, const QString& text,
                            const char* name, const char* layoutName) {
        radio = new QRadioButton(text, paramsWidget);
        radio->setObjectName(QLatin1String(name) + QStringLiteral("RadioButton"));
        auto* row = new QHBoxLayout;
        row->setObjectName(QLatin1String(layoutName));
        edit = new QLineEdit(paramsWidget);
        edit->setObjectName(QLatin1String(name) + QStringLiteral("LineEdit"));
        button = new QToolButton(paramsWidget);
        button->setObjectName(QLatin1String(name) + QStringLiteral("OpenButton"));
        button->setText(QStringLiteral("..."));
        button->setToolTip(tr("Browse..."));
        button->setIcon(folder);
        row->addWidget(edit);
        row->addWidget(button);
        form->addRow(radio, row);
    };
    directoryRow(dir1RadioButton, dir1LineEdit, dir1OpenButton, tr("Directory 1:"), "dir1", "horizontalLayout");
    directoryRow(dir2RadioButton, dir2LineEdit, dir2OpenButton, tr("Directory 2:"), "dir2", "horizontalLayout_2");
    dir1RadioButton->setChecked(true);
    dir2LineEdit->setEnabled(false);

    auto spinRow = [&](QSpinBox*& spin, const QString& text, const char* name, const char* labelName) {
        spin = new QSpinBox(paramsWidget);
        spin->setObjectName(QLatin1String(name));
        spin->setMinimum(1);
        spin->setValue(10);
        spin->setSuffix(tr(" s"));
        auto* label = new QLabel(text, paramsWidget);
        label->setObjectName(QLatin1String(labelName));
        form->addRow(label, spin);
    };
    spinRow(preExportSpinBox, tr("Pre-export:"), "preExportSpinBox", "preExportLabel");
    spinRow(postExportSpinBox, tr("Post-export:"), "postExportSpinBox", "postExportLabel");

    auto* colorRow = new QHBoxLayout;
    colorRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    colorLabel = new QLabel(paramsWidget);
    colorLabel->setObjectName(QStringLiteral("colorLabel"));
    colorLabel->setScaledContents(true);
    colorButton = new QToolButton(paramsWidget);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    colorButton->setText(tr("Choose color"));
    colorButton->setToolTip(tr("Choose color"));
    colorButton->setIcon(QIcon(QStringLiteral(":/icons/palette.png")));
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colorButton);
    auto* colorDescLabel = new QLabel(tr("Text color:"), paramsWidget);
    colorDescLabel->setObjectName(QStringLiteral("colorDescLabel"));
    form->addRow(colorDescLabel, colorRow);

    const char* const boxNames[4] = { "camACheckBox", "camBCheckBox", "camCCheckBox", "camDCheckBox" };
    for (int i = 0; i < 4; ++i) {
        camCheckBoxes[i] = new QCheckBox(tr(kCameraTexts[i]), paramsWidget);
        camCheckBoxes[i]->setObjectName(QLatin1String(boxNames[i]));
        form->addRow(QString(), camCheckBoxes[i]);
    }

    auto* group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("radioButtonGroup"));
    group->addButton(dir1RadioButton);
    group->addButton(dir2RadioButton);
    connect(dir1RadioButton, &QRadioButton::toggled, dir1LineEdit, &QWidget::setEnabled);
    connect(dir1RadioButton, &QRadioButton::toggled, dir2LineEdit, &QWidget::setDisabled);

    setTabOrder(fileNameEdit, dir1RadioButton);
    setTabOrder(dir1RadioButton, dir2RadioButton);
    setTabOrder(dir2RadioButton, dir1LineEdit);
    setTabOrder(dir1LineEdit, dir1OpenButton);
    setTabOrder(dir1OpenButton, dir2LineEdit);
    setTabOrder(dir2LineEdit, dir2OpenButton);
    setTabOrder(dir2OpenButton, preExportSpinBox);
    setTabOrder(preExportSpinBox, postExportSpinBox);
    setTabOrder(postExportSpinBox, camCheckBoxes[0]);
    for (int i = 0; i < 3; ++i)
        setTabOrder(camCheckBoxes[i], camCheckBoxes[i + 1]);
}

void QExportVideoSequencesDialog::paintSwatch()
{
    QPixmap swatch(16, 16);
    swatch.fill(m_textColor);
    colorLabel->setPixmap(swatch);
}

QString QExportVideoSequencesDialog::channelTitle(const QString& channel) const
{
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    const QChannelInfo info(channel);
    return devices && info.isValid() ? devices->channelName(info.device, info.type, info.number) : QString();
}

void QExportVideoSequencesDialog::showForEvent(qint64 eventTime, const QStringList& channels,
    const QString& captionLeft, const QString& captionRight, const QString& captionTop, const QString& captionBottom)
{
    if (!m_exporting) {
        buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
        paramsWidget->show();
        exportProgressBar->hide();
        m_eventTime = eventTime;
        m_channels = channels;
        for (int i = 0; i < 4; ++i) {
            const QString channel = channels.value(i);
            QCheckBox* box = camCheckBoxes[i];
            if (channel.isEmpty()) {
                box->setText(tr(kCameraTexts[i]));
                box->setChecked(false);
                box->setEnabled(false);
            } else {
                box->setText(channelTitle(channel));
                box->setChecked(true);
                box->setEnabled(true);
            }
        }
        m_captions = QStringList { captionLeft, captionRight, captionTop, captionBottom };
    }
    show();
}

QString QExportVideoSequencesDialog::expandPlaceholders(
    const QString& text, qint64 eventTime, const QString& cameraName, const QHash<QString, QString>& placeholders)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(eventTime).toLocalTime();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QString out = text;
    out.replace(QStringLiteral("%YYYY%"), QString::number(local.date().year()));
    out.replace(QStringLiteral("%MM%"), two(local.date().month()));
    out.replace(QStringLiteral("%DD%"), two(local.date().day()));
    out.replace(QStringLiteral("%hh%"), two(local.time().hour()));
    out.replace(QStringLiteral("%mm%"), two(local.time().minute()));
    // Names from the servers and the database never bring their own separators into the path; an
    // empty one stays empty.
    const auto safe = [](const QString& value) { return value.isEmpty() ? value : qSafeFileName(value); };
    out.replace(QStringLiteral("%cam%"), safe(cameraName));
    for (auto it = placeholders.cbegin(); it != placeholders.cend(); ++it)
        out.replace(it.key(), safe(it.value()));
    out.replace(QLatin1Char('%'), QLatin1Char('_'));
    return out;
}

void QExportVideoSequencesDialog::accept()
{
    if (!m_exporting) {
        QStringList chosen;
        for (int i = 0; i < 4; ++i)
            if (m_channels.size() > i && camCheckBoxes[i]->isChecked())
                chosen << m_channels[i];
        m_channels = chosen;
        if (startNext())
            return;
    }
    QDialog::reject();
}

void QExportVideoSequencesDialog::bind(const QString& channel)
{
    // A progress request out belongs to the camera before.
    m_progress->drop();
    m_callbacks->disconnectAll();
    if (m_proxy) {
        m_proxy->release();
        m_proxy = nullptr;
    }
    if (!m_app || !m_app->core() || !m_app->core()->objects())
        return;
    const QConfigItemInfo proxyInfo(m_exportObject, QChannelInfo(channel).device);
    if (!Q_VERIFY(m_app->core()->objects()->object(proxyInfo.name(), &m_proxy)) || !m_proxy) {
        m_proxy = nullptr;
        return;
    }
    m_callbacks->connect(m_proxy->messageNotify(), this, &QExportVideoSequencesDialog::onMessage);
}

bool QExportVideoSequencesDialog::startNext()
{
    if (m_channels.isEmpty())
        return false;
    const QString channel = m_channels.takeFirst();
    bind(channel);
    IfKolsExportAviStart* cmd = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!messages || !messages->create(&cmd) || !cmd) {
        m_channels.clear();
        return false;
    }
    const QIfPtr<IfKolsExportAviStart> held = QIfPtr<IfKolsExportAviStart>::adopt(cmd);
    QKolsExportAviStartRequest& req = cmd->req();
    const QChannelInfo info(channel);
    req.camera = info.number;
    req.cameraName = channelTitle(channel);
    const QString directory = dir1RadioButton->isChecked() ? dir1LineEdit->text() : dir2LineEdit->text();
    req.path = expandPlaceholders(directory, m_eventTime, req.cameraName, m_placeholders);
    req.fileName = expandPlaceholders(fileNameEdit->text(), m_eventTime, req.cameraName, m_placeholders);
    if (!req.fileName.contains(QLatin1Char('.')))
        req.fileName += QStringLiteral(".mp4");
    req.startTime = m_eventTime - qint64(preExportSpinBox->value()) * 1000;
    req.endTime = m_eventTime + qint64(postExportSpinBox->value()) * 1000;
    req.drawText = true;
    req.textOptions.color = qint32(QColor(m_textColor.red(), m_textColor.green(), m_textColor.blue()).rgba());
    req.textOptions.drawPOS = false;
    req.textOptions.textLeft = m_captions.value(0);
    req.textOptions.textRight = m_captions.value(1);
    req.textOptions.textTop = m_captions.value(2);
    req.textOptions.textBottom = m_captions.value(3);
    exportProgressBar->setFormat(tr("Exporting '%1' - %p%").arg(req.fileName));

    if (m_proxy) {
        m_proxy->send(cmd);
    } else {
        // No export object for the camera's server: a failed start of that camera, told as one.
        cmd->setError(10);
    }
    if (!executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"))) {
        m_channels.clear();
        return false;
    }
    m_exporting = true;
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    paramsWidget->hide();
    exportProgressBar->show();
    resize(width(), exportProgressBar->height() * 4);
    exportProgressBar->setValue(0);
    if (!m_timerId)
        m_timerId = startTimer(g_pollInterval.load(), Qt::CoarseTimer);
    return true;
}

void QExportVideoSequencesDialog::timerEvent(QTimerEvent* event)
{
    if (!event || event->timerId() != m_timerId) {
        QDialog::timerEvent(event);
        return;
    }
    // Answered when the answer comes: the GUI goes on meanwhile, and one request is out at a time.
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    m_progress->tick(messages, m_proxy, g_pollInterval.load(), g_progressTimeout.load());
}

void QExportVideoSequencesDialog::onMessage(IfUnknownObject* message)
{
    if (!m_exporting || !message)
        return;
    IfKolsExportAviFinished* finished = nullptr;
    if (!message->queryInterface(IfKolsExportAviFinished::IID, reinterpret_cast<void**>(&finished)) || !finished)
        return;
    const QIfPtr<IfKolsExportAviFinished> held = QIfPtr<IfKolsExportAviFinished>::adopt(finished);
    const QString text = finished->data().message;
    // Cancel ends the running file, not the ones still waiting: the next camera's cancel is its own.
    m_cancel.clear();
    if (startNext())
        return;
    stopExporting();
    hide();
    // The dialog may go with its parent while the box's loop runs.
    const QPointer<QExportVideoSequencesDialog> self(this);
    QHuxUtils::showMessage(QMessageBox::Information, this, tr("Export finished"), text, QMessageBox::Ok);
    if (self)
        QDialog::accept();
}

void QExportVideoSequencesDialog::stopExporting()
{
    m_cancel.clear();
    m_progress->drop();
    m_channels.clear();
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
    m_exporting = false;
}

void QExportVideoSequencesDialog::reject()
{
    if (m_exporting) {
        // One cancel, however often the dialog is asked to close; its end is awaited only so long.
        if (m_cancel.isPending())
            return;
        IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
        // No end came for the cancel: the dialog closes without a result, and an end that comes
        // later is not shown (the file it names was cut short).
        if (m_cancel.send(messages, m_proxy, [this] {
                stopExporting();
                QDialog::reject();
            }))
            return;
    }
    QDialog::reject();
}

QString QExportVideoSequencesDialog::chooseDirectory(QLineEdit* edit)
{
    const QString caption = tr("File export directory");
    if (g_chooseDirectory)
        return g_chooseDirectory(this, caption, edit->text());
    return QModalPrompts::existingDirectory(this, caption, edit->text(), QFileDialog::ShowDirsOnly);
}

void QExportVideoSequencesDialog::getExistingDir1()
{
    const QString directory = chooseDirectory(dir1LineEdit);
    if (directory.isEmpty())
        return;
    dir1LineEdit->setText(directory);
    if (m_settings)
        m_settings->setValue(QStringLiteral("directory1"), directory);
}

void QExportVideoSequencesDialog::getExistingDir2()
{
    const QString directory = chooseDirectory(dir2LineEdit);
    if (directory.isEmpty())
        return;
    dir2LineEdit->setText(directory);
    if (m_settings)
        m_settings->setValue(QStringLiteral("directory2"), directory);
}

void QExportVideoSequencesDialog::editColor()
{
    QColor chosen;
    if (g_chooseColor) {
        chosen = g_chooseColor(this, m_textColor);
    } else {
        QColorDialog dialog(m_textColor, this);
        if (QModalLoops::execDialog(&dialog) == QDialog::Accepted)
            chosen = dialog.selectedColor();
    }
    if (!chosen.isValid())
        return;
    m_textColor = chosen;
    paintSwatch();
    if (m_settings)
        m_settings->setValue(QStringLiteral("color"), m_textColor);
}

void QExportVideoSequencesDialog::saveSettings()
{
    if (!m_settings)
        return;
    m_settings->setValue(QStringLiteral("fileName"), fileNameEdit->text());
    m_settings->setValue(QStringLiteral("directory1"), dir1LineEdit->text());
    m_settings->setValue(QStringLiteral("directory2"), dir2LineEdit->text());
    m_settings->setValue(QStringLiteral("color"), m_textColor);
}
