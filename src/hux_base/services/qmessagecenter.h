#pragma once

#include "interfaces/messagecenterinterface.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtWidgets/QWidget>

class HuxInterface;
class LocalSettingsInterface;
class QHBoxLayout;
class QLabel;
class QMessageCenter;
class QPushButton;

// The small frameless stay-on-top window that shows the centre's first message with the number
// still waiting, the message's action and a close button. Its position is kept in the local
// settings ("alertMessages", "position").
class QMessageDialog : public QWidget
{
    Q_OBJECT

public:
    QMessageDialog(HuxInterface* app, QMessageCenter* messages, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~QMessageDialog() override;

    QLabel* label() const { return m_label; }
    QWidget* actionWidget() const { return m_actionWidget; }

public slots:
    void changeDisplayedMessage(const QString& message, QAction* action);
    void adjustDialog();
    void adjustMessagesLeft(int count);
    void closeCurrentMessage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void storePosition();
    void updateLabel();

    HuxInterface* m_app = nullptr;
    QMessageCenter* m_messages = nullptr;
    QLabel* m_label = nullptr;
    QWidget* m_actionWidget = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QPushButton* m_closeButton = nullptr;
    LocalSettingsInterface* m_settings = nullptr;
    QPoint m_dragStart;
    QPoint m_position;
    QString m_message;
    QString m_messagesLeft;
    QAction* m_currentAction = nullptr;
    int m_count = 0;
};

class QMessageCenter : public QObject, public MessageCenterInterface
{
    Q_OBJECT
    Q_INTERFACES(MessageCenterInterface)

public:
    static constexpr int Limit = 100;

    explicit QMessageCenter(HuxInterface* app, QObject* parent = nullptr);
    ~QMessageCenter() override;

    // Makes the dialog; every state change of the connection manager empties the queue.
    void init(QObject* connectionManager);
    void destroyDialog();
    QMessageDialog* dialog() const { return m_messageDialog; }

    void show(const QString& message, QAction* action, bool alert) override;

public slots:
    void show(const QString& message, const QString& actionName, bool alert) override;
    void show(const QString& message, const QString& actionName) { show(message, actionName, false); }
    void show(const QString& message) override { show(message, QString(), false); }
    int messageCount() override { return m_messageList.size(); }
    QAction* currentAction() const;
    QString currentMessage() const;
    void nextMessage();
    void clear();

signals:
    void currentMessageChanged(const QString& message, QAction* action);
    void messageCountChanged(int count);

private:
    struct Record
    {
        QString text;
        QAction* action = nullptr;
        bool alert = false;
    };
    void removeAt(int index);

    QList<Record> m_messageList;
    HuxInterface* m_app = nullptr;
    QMessageDialog* m_messageDialog = nullptr;
};
