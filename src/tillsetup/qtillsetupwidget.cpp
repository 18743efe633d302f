#include "qtillsetupwidget.h"

#include "qscannersettings.h"
#include "qsecretstore.h"
#include "qwinhelpers.h"
#include "ui_qtillsetupwidget.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QtDebug>
#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>

namespace {

QString defaultCapturePath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("tillgrab"));
}

} // namespace

QTillsetupWidget::QTillsetupWidget(QWidget* parent)
    : QTillsetupWidget(nullptr, defaultCapturePath(), parent)
{
}

QTillsetupWidget::QTillsetupWidget(QRawInputSource* source, const QString& capturePath, QWidget* parent)
    : QWidget(parent)
    , m_form(new Ui::QTillsetupWidget)
    , m_settings(QSettings::IniFormat, QSettings::UserScope,
          QString::fromLatin1(QScannerSettings::Organisation),
          QString::fromLatin1(QScannerSettings::Application))
    , m_source(source)
    , m_capturePath(capturePath)
{
    // Tillgrab's messages go where this program's go; unread, they would pile up in the pipe.
    m_capture.setProcessChannelMode(QProcess::ForwardedChannels);
    m_form->setupUi(this);
    loadSettings();
    connect(m_form->buttonBox, &QDialogButtonBox::accepted, this, &QTillsetupWidget::saveSettings);
    connect(m_form->buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(m_form->deviceFilterCheckBox, &QCheckBox::clicked, this, &QTillsetupWidget::deviceFilterEnabled);
    createTrayMenu();
    createTrayIcon();
    if (!m_source)
        m_source = new QXiRawInput(this);
    connect(m_source, &QRawInputSource::keyEvent, this, &QTillsetupWidget::rawKeyEvent);
    // Without the sink: the keys teach the device only while this window has the focus.
    m_registered = m_source->registerKeyboard(false);
    if (!m_registered)
        qWarning() << "RegisterRawInputDevices error!";
    QWinHelpers::endProcessesByName(QFileInfo(m_capturePath).fileName());
    startCapture();
}

QTillsetupWidget::~QTillsetupWidget()
{
    if (m_registered && m_source)
        m_source->unregisterKeyboard();
    m_capture.close();
}

void QTillsetupWidget::loadSettings()
{
    QSecretStore store;
    QStringList warnings;
    const QScannerSettings settings = QScannerSettings::read(m_settings, store, &warnings);
    for (const QString& warning : warnings)
        qWarning().noquote() << warning;
    m_form->hostLineEdit->setText(settings.host);
    m_form->httpPortSpinBox->setValue(settings.port);
    m_form->loginLineEdit->setText(settings.login);
    m_form->passwordLineEdit->setText(settings.password);
    m_form->posSpinBox->setValue(settings.pos + 1);
    m_deviceName = settings.deviceName;
    m_form->deviceFilterCheckBox->setChecked(!m_deviceName.isEmpty());
    deviceFilterEnabled(m_form->deviceFilterCheckBox->isChecked());
}

void QTillsetupWidget::deviceFilterEnabled(bool on)
{
    m_form->scanLabel->setEnabled(on);
    m_form->scanTextEdit->setEnabled(on);
    showWarning(on && m_deviceName.isEmpty());
}

void QTillsetupWidget::showWarning(bool visible) { m_form->warningLabel->setVisible(visible); }

void QTillsetupWidget::saveSettings()
{
    QScannerSettings settings;
    settings.host = m_form->hostLineEdit->text();
    settings.port = m_form->httpPortSpinBox->value();
    settings.login = m_form->loginLineEdit->text();
    settings.password = m_form->passwordLineEdit->text();
    settings.pos = m_form->posSpinBox->value() - 1;
    if (!m_form->deviceFilterCheckBox->isChecked())
        m_deviceName.clear();
    settings.deviceName = m_deviceName;
    QSecretStore store;
    QString error;
    if (!settings.write(m_settings, store, &error)) {
        // Nothing was written; the window stays open with what the user entered.
        qWarning().noquote() << "Scanner settings not saved:" << error;
        QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    close();
}

void QTillsetupWidget::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        m_trayMenu->popup(QCursor::pos());
        break;
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::Trigger:
        showConfiguration();
        break;
    default:
        break;
    }
}

void QTillsetupWidget::showConfiguration()
{
    m_capture.close();
    show();
    loadSettings();
    showWarning(m_form->deviceFilterCheckBox->isChecked() && m_deviceName.isEmpty());
    activateWindow();
    raise();
}

void QTillsetupWidget::quitApplet()
{
    m_capture.close();
    QCoreApplication::quit();
}

void QTillsetupWidget::rawKeyEvent(const QRawKeyEvent& event)
{
    if (!m_form->scanTextEdit->hasFocus() || event.type != QRawInputType::Keyboard)
        return;
    const QString name = rawInputDeviceName(event.device);
    if (name != m_deviceName) {
        m_deviceName = name;
        showWarning(m_deviceName.isEmpty());
    }
}

QString QTillsetupWidget::rawInputDeviceName(QRawDeviceHandle device) const
{
    return QRawInput::nameInBuffer(m_source->deviceName(device));
}

bool QTillsetupWidget::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    // Raw input reaches rawKeyEvent from the raw-input layer; the window system's own events go on
    // to the normal handling, so the typed characters appear in the sample field.
    return QWidget::nativeEvent(eventType, message, result);
}

void QTillsetupWidget::closeEvent(QCloseEvent* event)
{
    if (m_trayIcon->isVisible()) {
        m_form->scanTextEdit->clear();
        hide();
        startCapture();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void QTillsetupWidget::startCapture()
{
    if (m_capture.state() != QProcess::NotRunning)
        return;
    // The absolute path, no arguments, no shell.
    m_capture.start(QDir::toNativeSeparators(QFileInfo(m_capturePath).absoluteFilePath()), QStringList());
}

void QTillsetupWidget::createTrayMenu()
{
    m_trayMenu = new QMenu(this);
    QAction* open
        = m_trayMenu->addAction(QIcon(QStringLiteral(":/icons/barcode.png")), tr("Open configuration"));
    connect(open, &QAction::triggered, this, &QTillsetupWidget::showConfiguration);
    QAction* quit = m_trayMenu->addAction(tr("Quit"));
    connect(quit, &QAction::triggered, this, &QTillsetupWidget::quitApplet);
}

void QTillsetupWidget::createTrayIcon()
{
    m_trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/barcode.png")), this);
    m_trayIcon->setContextMenu(m_trayMenu);
    m_trayIcon->setToolTip(tr("Barcode scanner"));
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &QTillsetupWidget::iconActivated);
    m_trayIcon->setVisible(true);
}
