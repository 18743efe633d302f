#include "qgrovantconfigview.h"

#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "qhuxutils.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>

namespace {

QMessageBox::StandardButton askInBox(QWidget* parent, const QString& title, const QString& text)
{
    return QHuxUtils::showMessage(
        QMessageBox::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No);
}

QGrovantConfigView::Ask& asker()
{
    static QGrovantConfigView::Ask ask = &askInBox;
    return ask;
}

} // namespace

QGrovantConfigView::QGrovantConfigView(HuxInterface* app, const QString&,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("QGrovantConfigView"));
    resize(400, 300);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* header = new QLabel(tr("HTTP server configuration"), this);
    header->setObjectName(QStringLiteral("configLabel_1"));
    QFont font = header->font();
    font.setPointSize(10);
    header->setFont(font);
    header->setAutoFillBackground(true);
    header->setMargin(10);
    header->setIndent(1);
    grid->addWidget(header, 0, 0, 1, 2);
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    m_enabled = new QCheckBox(tr("Enable the HTTP server"), this);
    m_enabled->setObjectName(QStringLiteral("enabledCheckBox"));
    form->addRow(m_enabled);
    auto* portLabel = new QLabel(tr("Listening port:"), this);
    portLabel->setObjectName(QStringLiteral("tcpPortLabel"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("tcpPortSpinBox"));
    m_port->setRange(1, 65535);
    m_port->setValue(8080);
    form->addRow(portLabel, m_port);
    m_apply = new QPushButton(QIcon(QStringLiteral(":/icons/apply.png")), tr("Apply changes"), this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    form->addRow(m_apply);
    grid->addLayout(form, 1, 0);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    // The view keeps no state of its own.
    delete localSettings;
    delete globalSettings;
    connect(m_apply, &QPushButton::clicked, this, &QGrovantConfigView::applyChanges);
    if (SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr)
        m_settings.reset(settings->localSettings(QStringLiteral("grovant")));
    if (m_settings) {
        m_loadedPort = m_settings->value(QStringLiteral("httpPort"), 8080).toInt();
        m_loadedEnabled = m_settings->value(QStringLiteral("enabled"), false).toBool();
    }
    m_port->setValue(m_loadedPort);
    m_enabled->setChecked(m_loadedEnabled);
}

QGrovantConfigView::~QGrovantConfigView() = default;

void QGrovantConfigView::setAsker(Ask ask) { asker() = ask ? std::move(ask) : Ask(&askInBox); }

void QGrovantConfigView::applyChanges()
{
    if (!m_settings || (m_port->value() == m_loadedPort && m_enabled->isChecked() == m_loadedEnabled))
        return;
    m_settings->setValue(QStringLiteral("httpPort"), m_port->value());
    m_settings->setValue(QStringLiteral("enabled"), m_enabled->isChecked());
    // The loaded values stay: applying the same change again writes and asks again.
    if (asker()(this, tr("Information"),
            tr("You have to reconnect after modyfing configuration. Do you want to disconnect now?"))
        != QMessageBox::Yes)
        return;
    if (ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr)
        connection->disconnect();
}
