#include "app/connection/qconnectionprogressview.h"

#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/dealerdatainterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "app/connection/qconnectionmanager.h"
#include "qgenericviewfactory.h"

#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>

namespace {

QLabel* centredLabel(QWidget* parent, const char* objectName, int pointSize, QSizePolicy::Policy vertical)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    label->setSizePolicy(QSizePolicy::Preferred, vertical);
    return label;
}

} // namespace

QConnectionProgressView::QConnectionProgressView(bool begin, HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    m_nameEffect = new QGraphicsOpacityEffect(this);
    m_messageEffect = new QGraphicsOpacityEffect(this);
    m_nameAnimation = new QPropertyAnimation(m_nameEffect, "opacity", this);
    m_messageAnimation = new QPropertyAnimation(m_messageEffect, "opacity", this);

    resize(begin ? QSize(1099, 742) : QSize(1139, 779));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    if (begin) {
        auto* top = new QWidget(this);
        top->setObjectName(QStringLiteral("connectTop"));
        top->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        top->setMinimumHeight(50);
        top->setMaximumHeight(53);
        auto* topLayout = new QHBoxLayout(top);
        topLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
        topLayout->setSpacing(6);
        topLayout->setContentsMargins(2, 1, 2, 1);
        m_logo = new QLabel(top);
        topLayout->addWidget(m_logo);
        layout->addWidget(top);
    } else {
        m_logo = new QLabel(this);
        layout->addWidget(m_logo);
    }
    m_logo->setObjectName(QStringLiteral("logoConnectView"));
    m_logo->setPixmap(QPixmap(QStringLiteral(":/icons/dealer/logo_header.png")));
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_name = centredLabel(this, "connectionName", 48, QSizePolicy::Minimum);
    layout->addWidget(m_name);

    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setMaximumWidth(300);
    m_progress->setTextVisible(false);
    row->addWidget(m_progress);
    if (begin) {
        m_closeButton = new QToolButton(this);
        m_closeButton->setObjectName(QStringLiteral("closeButton"));
        m_closeButton->setText(QStringLiteral("..."));
        m_closeButton->setIcon(QIcon(QStringLiteral(":/icons/close.png")));
        row->addWidget(m_closeButton);
    }
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(row);

    m_message = centredLabel(this, "connectionMessage", 12, QSizePolicy::Preferred);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_message->setText(begin ? tr("Connecting ...") : tr("Disconnecting ..."));
    layout->addWidget(m_message);
    layout->addItem(new QSpacerItem(20, begin ? 40 : 200, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("connectBottom"));
    bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bottom->setFixedHeight(150);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    bottomLayout->setSpacing(6);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addItem(new QSpacerItem(386, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(bottom);

    QConnectionManager* manager = nullptr;
    if (Q_ASSERTL(m_app)) {
        manager = dynamic_cast<QConnectionManager*>(m_app->connection());
        if (manager) {
            Q_ASSERTL(connect(manager, SIGNAL(connectionStateMessage(QString)), SLOT(onAction(QString))));
            Q_ASSERTL(connect(manager, SIGNAL(connectionSyncProgress(int)), SLOT(onProgress(int))));
        }
        if (DealerDataInterface* dealers = m_app->dealers()) {
            const QPixmap logo = dealers->pixmap(QStringLiteral("logo_header"));
            if (!logo.isNull())
                m_logo->setPixmap(logo.scaledToHeight(52, Qt::SmoothTransformation));
        }
    }
    if (manager)
        m_name->setText(manager->address().description());

    m_name->setGraphicsEffect(m_nameEffect);
    m_message->setGraphicsEffect(m_messageEffect);
    m_nameAnimation->setDuration(600);
    m_nameAnimation->setStartValue(0.0);
    m_nameAnimation->setEndValue(1.0);
    m_messageAnimation->setDuration(800);
    m_messageAnimation->setStartValue(0.0);
    m_messageAnimation->setEndValue(1.0);
    m_nameAnimation->start();
    m_messageAnimation->start();

    // A busy bar until the first progress report.
    m_progress->setMaximum(0);
    m_progress->setValue(1);
}

void QConnectionProgressView::onAction(const QString& message) { m_message->setText(message); }

void QConnectionProgressView::onProgress(int percent)
{
    m_progress->setRange(0, 100);
    m_progress->setValue(percent);
}

QConnectionBeginView::QConnectionBeginView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QConnectionProgressView(true, app, name, localSettings, globalSettings, context, parent)
{
    Q_ASSERTL(connect(m_closeButton, SIGNAL(clicked()), SLOT(closeConnection())));
}

ViewFactoryInterface* QConnectionBeginView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QConnectionBeginView>(root, flags);
}

void QConnectionBeginView::closeConnection()
{
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    if (!connection)
        return;
    // Refused while the connection is still being made: that is when the button is needed most.
    if (!connection->closeAllDialogsAndDisconnect())
        connection->disconnect();
}

QConnectionEndView::QConnectionEndView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QConnectionProgressView(false, app, name, localSettings, globalSettings, context, parent)
{
}

ViewFactoryInterface* QConnectionEndView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QConnectionEndView>(root, flags);
}
