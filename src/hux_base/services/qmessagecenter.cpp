#include "services/qmessagecenter.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "widgets/qitemcontextmenu.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QTime>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidgetAction>

QMessageCenter::QMessageCenter(HuxInterface* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
}

QMessageCenter::~QMessageCenter()
{
    Q_ASSERTL(m_messageDialog == 0);
    for (const Record& record : m_messageList)
        delete record.action;
}

void QMessageCenter::init(QObject* connectionManager)
{
    m_messageDialog = new QMessageDialog(m_app, this, nullptr, {});
    if (connectionManager)
        connect(connectionManager, SIGNAL(connectionStateChanged(ConnectionState)), this, SLOT(clear()));
}

void QMessageCenter::destroyDialog()
{
    delete m_messageDialog;
    m_messageDialog = nullptr;
}

void QMessageCenter::show(const QString& message, const QString& actionName, bool alert)
{
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    QAction* action = nullptr;
    if (actions && !actionName.isEmpty() && actions->hasFactory(actionName))
        action = actions->createAction(this, actionName, QContextData());
    show(message, action, alert);
}

void QMessageCenter::removeAt(int index)
{
    delete m_messageList.at(index).action;
    m_messageList.removeAt(index);
}

void QMessageCenter::show(const QString& message, QAction* action, bool alert)
{
    if (action)
        action->setParent(this);
    if (m_messageList.size() >= Limit) {
        int i = 1;
        while (i < m_messageList.size() && m_messageList.at(i).alert)
            ++i;
        while (m_messageList.size() >= Limit && i < m_messageList.size())
            removeAt(i);
        while (m_messageList.size() >= Limit)
            removeAt(1);
    }
    Record record;
    record.text = QStringLiteral("<b>%1</b> : %2")
                      .arg(QTime::currentTime().toString(Qt::TextDate),
                          message.isEmpty() ? tr("(empty message)") : message);
    record.action = action;
    record.alert = alert;
    int position = m_messageList.size();
    if (alert) {
        position = 0;
        while (position < m_messageList.size() && m_messageList.at(position).alert)
            ++position;
    }
    m_messageList.insert(position, record);
    emit messageCountChanged(m_messageList.size());
    if (position == 0)
        emit currentMessageChanged(m_messageList.first().text, m_messageList.first().action);
}

QAction* QMessageCenter::currentAction() const { return m_messageList.isEmpty() ? nullptr : m_messageList.first().action; }

QString QMessageCenter::currentMessage() const { return m_messageList.isEmpty() ? QString() : m_messageList.first().text; }

void QMessageCenter::nextMessage()
{
    if (Q_ASSERTL(!m_messageList.isEmpty()))
        removeAt(0);
    emit messageCountChanged(m_messageList.size());
    emit currentMessageChanged(currentMessage(), currentAction());
}

void QMessageCenter::clear()
{
    if (m_messageList.isEmpty())
        return;
    while (!m_messageList.isEmpty())
        removeAt(0);
    emit messageCountChanged(0);
    emit currentMessageChanged(QString(), nullptr);
}

QMessageDialog::QMessageDialog(HuxInterface* app, QMessageCenter* messages, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_app(app)
    , m_messages(messages)
{
    Q_ASSERTL(messages);
    m_label = new QLabel(this);
    m_label->setMaximumWidth(500);
    m_label->setTextFormat(Qt::RichText);
    SettingsManagerInterface* settings = app ? app->settings() : nullptr;
    m_settings = settings ? settings->localSettings(QStringLiteral("alertMessages")) : nullptr;
    if (m_settings)
        m_settings->setParent(this);
    if (messages) {
        connect(messages, &QMessageCenter::currentMessageChanged, this, &QMessageDialog::changeDisplayedMessage);
        connect(messages, &QMessageCenter::messageCountChanged, this, &QMessageDialog::adjustMessagesLeft);
    }
    m_closeButton = new QPushButton(this);
    m_closeButton->setFlat(true);
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    if (icons)
        m_closeButton->setIcon(icons->icon(QStringLiteral("close")));
    connect(m_closeButton, &QPushButton::clicked, this, &QMessageDialog::closeCurrentMessage);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_layout = new QHBoxLayout(this);
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    m_layout->addWidget(m_label);
    m_layout->addWidget(m_closeButton);
    show();
    hide();
    const QVariant stored = m_settings ? m_settings->value(QStringLiteral("position"), QVariant()) : QVariant();
    if (stored.isValid()) {
        m_position = stored.toPoint();
        move(m_position);
    }
    setObjectName(QStringLiteral("messageDialog"));
}

QMessageDialog::~QMessageDialog() { storePosition(); }

void QMessageDialog::storePosition()
{
    if (m_settings)
        m_settings->setValue(QStringLiteral("position"), m_position);
}

void QMessageDialog::changeDisplayedMessage(const QString& message, QAction* action)
{
    m_message = message;
    m_currentAction = action;
    adjustDialog();
}

void QMessageDialog::updateLabel() { m_label->setText(m_message.isEmpty() ? QString() : m_message + m_messagesLeft); }

void QMessageDialog::adjustDialog()
{
    if (m_message.isEmpty() && !m_currentAction) {
        storePosition();
        hide();
        return;
    }
    updateLabel();
    if (m_actionWidget) {
        m_layout->removeWidget(m_actionWidget);
        delete m_actionWidget;
        m_actionWidget = nullptr;
    }
    if (m_currentAction) {
        if (auto* widgetAction = qobject_cast<QWidgetAction*>(m_currentAction)) {
            m_actionWidget = widgetAction->requestWidget(this);
        } else {
            auto* button = new QActionToolButton(this);
            button->setDefaultAction(m_currentAction);
            m_actionWidget = button;
        }
    }
    m_layout->removeWidget(m_closeButton);
    if (m_actionWidget)
        m_layout->addWidget(m_actionWidget);
    m_layout->addWidget(m_closeButton);
    QHuxUtils::fitToScreen(this);
    show();
    raise();
}

void QMessageDialog::adjustMessagesLeft(int count)
{
    m_count = count;
    m_messagesLeft = count == 1 || count <= 0 ? QString()
                                              : QStringLiteral("<i>") + tr(" (%1 messages left)").arg(count - 1)
            + QStringLiteral("</i>");
    updateLabel();
}

void QMessageDialog::closeCurrentMessage()
{
    if (m_actionWidget) {
        m_layout->removeWidget(m_actionWidget);
        delete m_actionWidget;
        m_actionWidget = nullptr;
    }
    m_label->clear();
    if (m_messages)
        m_messages->nextMessage();
}

void QMessageDialog::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 5), QColor::fromHsv(45, 211, 211));
    painter.fillRect(QRect(0, height() - 5, width(), 5), Qt::black);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void QMessageDialog::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        closeCurrentMessage();
    QWidget::mouseDoubleClickEvent(event);
}

void QMessageDialog::mousePressEvent(QMouseEvent* event)
{
    m_dragStart = event->pos();
    QWidget::mousePressEvent(event);
}

void QMessageDialog::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && !m_dragStart.isNull())
        move(event->globalPos() - m_dragStart);
    QWidget::mouseMoveEvent(event);
}

void QMessageDialog::moveEvent(QMoveEvent* event)
{
    m_position = pos();
    QWidget::moveEvent(event);
}

void QMessageDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    QHuxUtils::fitToScreen(this);
}
