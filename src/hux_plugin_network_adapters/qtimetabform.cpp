#include "qtimetabform.h"
#include "qobjectviewpoll.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "networkadapters/qnetworkadaptersmessages.h"
#include "qassert.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTimeEdit>

namespace {

QString text(const char* source) { return QCoreApplication::translate("QTimeTabForm", source); }

} // namespace

QTimeTabForm::QTimeTabForm(HuxInterface* app, const QString& viewName, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    const QString objectName = viewObjectName(viewName);
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->objects() && !objectName.isEmpty() && !core->objects()->object(objectName, &m_proxy))
        m_proxy = nullptr;
    if (connected()) {
        IfNetworkGetDate* cmd = nullptr;
        if (Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) && cmd) {
            m_proxy->send(cmd);
            if (executeCmd(cmd, this, m_app->log(), text("Can't get server date!"))) {
                const QNetworkDate& d = cmd->res().date;
                const QDate date(d.yy, d.mm, d.dd);
                if (date.isValid())
                    m_dateEdit->setDate(date);
            }
            // The time is read whatever the date read gave.
            refreshTime();
            cmd->release();
        }
    }
    connect(m_refresh, &QPushButton::clicked, this, &QTimeTabForm::onGetCurrentTimeClicked);
    connect(m_setTime, &QPushButton::clicked, this, &QTimeTabForm::onSetTimeButtonClicked);
    connect(m_setDate, &QPushButton::clicked, this, &QTimeTabForm::onSetDateButtonClicked);
}

QTimeTabForm::~QTimeTabForm()
{
    if (m_proxy)
        m_proxy->release();
}

bool QTimeTabForm::connected() const
{
    return m_proxy && m_proxy->isConnected() && m_app && m_app->core() && m_app->core()->ioManager();
}

void QTimeTabForm::buildForm()
{
    setObjectName(QStringLiteral("QTimeTabForm"));
    resize(775, 601);
    setWindowTitle(text("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(15);
    grid->setVerticalSpacing(10);
    grid->addWidget(makeConfigHeaderLabel(text("Adjust system clock manually"), QStringLiteral("configLabel_3"), this),
        0, 0, 1, 6);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 0);
    auto* timeLabel = new QLabel(text("Time "), this);
    timeLabel->setObjectName(QStringLiteral("label"));
    grid->addWidget(timeLabel, 1, 1);
    m_timeEdit = new QTimeEdit(this);
    m_timeEdit->setObjectName(QStringLiteral("timeEdit"));
    m_timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->addWidget(m_timeEdit, 1, 2);
    m_setTime = new QPushButton(text("Set system time"), this);
    m_setTime->setObjectName(QStringLiteral("setTimeButton"));
    grid->addWidget(m_setTime, 1, 3);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 4);
    auto* dateLabel = new QLabel(text("Date"), this);
    dateLabel->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(dateLabel, 3, 1);
    m_dateEdit = new QDateEdit(this);
    m_dateEdit->setObjectName(QStringLiteral("dateEdit"));
    m_dateEdit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    grid->addWidget(m_dateEdit, 3, 2);
    m_setDate = new QPushButton(text("Set system date"), this);
    m_setDate->setObjectName(QStringLiteral("setDateButton"));
    grid->addWidget(m_setDate, 3, 3);
    m_refresh = new QPushButton(text("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("getCurrentTime"));
    grid->addWidget(m_refresh, 4, 2, 1, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 2, 1, 2);
    setTabOrder(m_timeEdit, m_setTime);
    setTabOrder(m_setTime, m_dateEdit);
    setTabOrder(m_dateEdit, m_setDate);
    setTabOrder(m_setDate, m_refresh);
}

void QTimeTabForm::refreshTime()
{
    if (!connected())
        return;
    IfNetworkGetTime* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), text("Can't get server date!"))) {
        const QNetworkTime& t = cmd->res().time;
        const QTime time(t.hh, t.mm, t.ss, 0);
        if (time.isValid())
            m_timeEdit->setTime(time);
    }
    cmd->release();
}

void QTimeTabForm::onGetCurrentTimeClicked() { refreshTime(); }

void QTimeTabForm::onSetTimeButtonClicked()
{
    if (!connected())
        return;
    IfNetworkSetTime* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    const QTime time = m_timeEdit->time();
    cmd->req().time.hh = time.hour();
    cmd->req().time.mm = time.minute();
    cmd->req().time.ss = time.second();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), text("Can't set time!"));
    cmd->release();
}

void QTimeTabForm::onSetDateButtonClicked()
{
    if (!connected())
        return;
    IfNetworkSetDate* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    const QDate date = m_dateEdit->date();
    cmd->req().date.yy = date.year();
    cmd->req().date.mm = date.month();
    cmd->req().date.dd = date.day();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), text("Can't set time!"));
    cmd->release();
}
