#include "qserialportpage.h"
#include "qobjectviewpoll.h"
#include "widgets/qconfigheaderlabel.h"

#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

QSerialPortPage::QSerialPortPage(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent, const QString& title,
    const QString& header, const char* lookUpText)
    : QWidget(parent)
    , m_app(app)
{
    setWindowTitle(title);
    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(makeTallConfigHeaderLabel(header, QStringLiteral("headerLabel"), this));
    m_form = new QFormLayout;
    m_layout->addLayout(m_form);

    delete localSettings;
    delete globalSettings;
    m_add = SerialViewSupport::addFlag(context);
    m_proxyObject = viewObjectName(name);
    m_proxy = SerialViewSupport::lookUp(m_app, m_proxyObject, lookUpText);
    bindViewHost(this, parent, SLOT(applyChanges()));
}

QSerialPortPage::~QSerialPortPage()
{
    if (m_proxy)
        m_proxy->release();
}

void QSerialPortPage::finish()
{
    m_terminal = SerialViewSupport::terminalButton(this);
    m_layout->addWidget(m_terminal, 0, Qt::AlignLeft);
    m_layout->addStretch(1);
    if (m_add) {
        m_terminal->hide();
        return;
    }
    connect(m_terminal, &QPushButton::clicked, this, &QSerialPortPage::showTerminal);
    loadConfig();
}

void QSerialPortPage::showTerminal() { SerialViewSupport::showTerminal(m_app, m_proxyObject, this); }
