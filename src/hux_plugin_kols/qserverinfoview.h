#pragma once

#include "qserverrowsizes.h"
#include "qserverstatelabel.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// One recorder of the manager's list: its number, the read-only connection data, the password
// masked, the live state and the edit and remove buttons.
class QServerInfoView : public QWidget
{
    Q_OBJECT

public:
    explicit QServerInfoView(QWidget* parent = nullptr);

    void setNumber(int number);
    int number() const;
    void setId(const QString& id) { m_id = id; }
    QString id() const { return m_id; }
    void setAddress(const QString& address);
    void setPort(int port);
    void setLogin(const QString& login);
    void setPassword(const QString& password);
    void setState(const QString& state);
    // A state from a poll: a row out of its list's view shows it when it comes into view, if that
    // leaves its height and minimum size as they are (known from rows that showed both texts).
    void offerState(const QString& state);
    bool hasPendingState() const { return m_hasPending; }
    // Shows a kept state now, its fields placed.
    void showPendingState();
    // Lies in its scroll area's viewport (true outside one).
    bool inView() const;
    // The form's height at a width and its minimum size, with the text shown now.
    QServerRowSizes::Sizes formSizes(int width) const;
    // The list's shared sizes and state column; nullptr takes the row out of them.
    void setSizes(QServerRowSizes* sizes);
    QString address() const;
    int port() const;
    QString login() const;
    QString password() const;
    QString state() const;

    QLineEdit* passwordEdit() const { return m_password; }
    QServerStateLabel* stateLabel() const { return m_state; }
    QToolButton* editButton() const { return m_editButton; }
    QToolButton* removeButton() const { return m_removeButton; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void editRequested(const QString& id);
    void removeRequested(const QString& id);

public slots:
    void editServer();
    void removeServer();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QString m_id;
    QServerRowSizes* m_sizes = nullptr;
    QString m_pending;
    bool m_hasPending = false;
    // The preferred width this row's text holds in the state column, -1 for none.
    int m_columnWidth = -1;
    // The text the label shows, and the form's height at a width when it last laid itself out
    // (width -1 once the text changed).
    QString m_shown;
    int m_formWidth = -1;
    QServerRowSizes::Sizes m_formSizes;
    QWidget* m_form = nullptr;
    // What the list was last told: the minimum size, whether the height follows the width, the
    // preferred height, and the heights it asked for by width.
    QSize m_minimum;
    bool m_byWidth = false;
    int m_preferredHeight = -1;
    mutable QHash<int, int> m_asked;
    QLabel* m_number = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QServerStateLabel* m_state = nullptr;
    QToolButton* m_editButton = nullptr;
    QToolButton* m_removeButton = nullptr;
};
