#include "qdoorconfigview.h"
#include "qobjectviewpoll.h"

#include "ifapp.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdoor.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>

QDoorConfigView::QDoorConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDoorConfigView"));
    resize(626, 504);
    setWindowTitle(QString());
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_configLabel = new QLabel(this);
    m_configLabel->setObjectName(QStringLiteral("configLabel_1"));
    m_configLabel->setText(tr("Door configuration"));
    m_configLabel->setToolTip(QString());
    m_configLabel->setMinimumHeight(40);
    QFont font = m_configLabel->font();
    font.setPointSize(12);
    m_configLabel->setFont(font);
    m_configLabel->setAutoFillBackground(true);
    m_configLabel->setFrameShape(QFrame::NoFrame);
    m_configLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_configLabel->setMargin(10);
    QPalette palette = m_configLabel->palette();
    const QColor white(255, 255, 255);
    const QColor grey(105, 105, 105);
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setBrush(group, QPalette::WindowText, QBrush(white, Qt::SolidPattern));
        palette.setBrush(group, QPalette::Base, QBrush(white, Qt::SolidPattern));
        palette.setBrush(group, QPalette::Window, QBrush(grey, Qt::SolidPattern));
    }
    palette.setBrush(QPalette::Disabled, QPalette::WindowText, QBrush(QColor(120, 120, 120), Qt::SolidPattern));
    palette.setBrush(QPalette::Disabled, QPalette::Base, QBrush(grey, Qt::SolidPattern));
    palette.setBrush(QPalette::Disabled, QPalette::Window, QBrush(grey, Qt::SolidPattern));
    m_configLabel->setPalette(palette);
    grid->addWidget(m_configLabel, 0, 0, 1, 2);
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    int left = 0;
    int right = 0;
    int bottom = 0;
    form->getContentsMargins(&left, nullptr, &right, &bottom);
    form->setContentsMargins(left, 40, right, bottom);
    auto* nameLabel = new QLabel(tr("Name:"), this);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLineEdit = new QLineEdit(this);
    m_nameLineEdit->setObjectName(QStringLiteral("nameLineEdit"));
    m_nameLineEdit->setReadOnly(true);
    form->setWidget(0, QFormLayout::LabelRole, nameLabel);
    form->setWidget(0, QFormLayout::FieldRole, m_nameLineEdit);
    form->setItem(1, QFormLayout::FieldRole, new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_toolButton = new QToolButton(this);
    m_toolButton->setObjectName(QStringLiteral("toolButton"));
    m_toolButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_toolButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolButton->setText(QStringLiteral("..."));
    form->setWidget(2, QFormLayout::FieldRole, m_toolButton);
    grid->addLayout(form, 1, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    grid->setRowStretch(1, 1);
    delete localSettings;
    delete globalSettings;

    const QString object = viewObjectName(name);
    if (app && app->core() && app->core()->objects()) {
        if (!Q_VERIFY(m_app->core()->objects()->object(object, &m_door)))
            m_door = nullptr;
    }
    if (ActionManagerInterface* actions = app ? app->actions() : nullptr) {
        if (QAction* action = actions->createAction(m_toolButton, object, QContextData()))
            m_toolButton->setDefaultAction(action);
    }
    // The name as it is now; a later rename shows on reopening.
    m_nameLineEdit->setText(m_door ? m_door->channelName() : QString());
}

QDoorConfigView::~QDoorConfigView()
{
    if (m_door)
        m_door->release();
}
