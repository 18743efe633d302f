#pragma once

#include "dialogs/qviewhooks.h"

#include "qcontextdata.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfKolsGetServerStates2;
class IfObjectProxy;
class LocalSettingsInterface;

class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class ViewFactoryInterface;

class QServerRowSizes;

// The word-wrapped state label of a row. Every state answer changes the texts of all rows, and
// each change makes the list's layouts ask every label for its sizes again, which a word-wrapped
// label answers by laying its text out anew; a recorder has few state texts, so the answers are
// kept per text (and width) until the label's font or style changes (its other settings are made
// once, before it is laid out).
class QServerStateLabel : public QLabel
{
public:
    explicit QServerStateLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // Texts kept at most; a recorder that keeps sending new texts only refills the cache.
    static constexpr int MaxTexts = 16;
    static constexpr int MaxWidths = 16;

    // In a list, the preferred width is the list's state column (see QServerRowSizes).
    void setColumn(const QServerRowSizes* column) { m_column = column; }
    // The preferred width of a plain label with this text.
    int ownWidth() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Hints
    {
        QSize size;
        QSize minimum;
        QHash<int, int> heights;
    };
    Hints& hints() const;

    mutable QHash<QString, Hints> m_hints;
    const QServerRowSizes* m_column = nullptr;
};

// What a row's form needs of the list with a state text at a width (its height and minimum size),
// as rows measured it: the same for every row of a list, whose forms differ only in their texts.
class QServerRowSizes
{
public:
    struct Sizes
    {
        int height = -1;
        QSize minimum;
        bool operator==(const Sizes& o) const { return height == o.height && minimum == o.minimum; }
    };
    bool find(int width, const QString& state, Sizes* out) const;
    void keep(int width, const QString& state, const Sizes& sizes);

    static constexpr int MaxEntries = 256;

    // The state column: every row of the list lays its state out at the widest preferred width of
    // the texts the rows show, so that a new text leaves the fields of its row (and of the others)
    // where they are and only the label is painted again; a row's own width would move its fields
    // by a pixel or more on every change. The column widens at once and narrows only after
    // HoldAnswers state answers without the wider text, so that rows going back and forth between
    // two texts do not lay the whole list out on every answer. 0 while no row showed a text.
    int stateWidth() const { return m_column; }
    static constexpr int HoldAnswers = 8;
    // A row now shows a text of that preferred width instead of one of `previous` (-1: none). When
    // the column's width changes, the rows must ask their labels again: onColumnChange is called.
    void replaceWidth(int previous, int width);
    // A state answer has been applied.
    void endAnswer();
    // Told once per change; the rows must then ask their labels again (without it, as for rows
    // outside a view, nobody does).
    std::function<void()> onColumnChange;
    // What a row of the list measures with a text at a width (at the current column); remeasure
    // fills in, with it, up to MaxRemeasured of the texts known before the column's last changes.
    std::function<Sizes(int width, const QString& state)> measure;
    void remeasure();
    static constexpr int MaxRemeasured = 32;

private:
    QHash<int, QHash<QString, Sizes>> m_sizes;
    int m_entries = 0;
    void setColumn(int width);
    // Preferred widths of the texts shown, with the number of rows showing each.
    QMap<int, int> m_widths;
    int m_column = 0;
    int m_narrowAnswers = 0;
    QList<QPair<int, QString>> m_stale;
};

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
    // What the list was last told: the minimum size, and the heights it asked for by width.
    QSize m_minimum;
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

// The dialog in which a recorder is entered ("Add server") or changed ("Edit server").
class QSetServerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QSetServerDialog(QWidget* parent = nullptr);

    // Edit mode: the number behind the id's last "." shows read-only; the password field starts
    // empty, and left so keeps the stored password.
    void setEditMode(const QString& id, const QString& address, int port, const QString& login);

    // Empty for "Next available", else "kols." and the number with at least three digits.
    QString id() const;
    QString address() const;
    int port() const;
    QString login() const;
    QString password() const;

    QSpinBox* idSpinBox() const { return m_id; }
    QLineEdit* addressEdit() const { return m_address; }
    QSpinBox* portSpinBox() const { return m_port; }
    QLineEdit* loginEdit() const { return m_login; }
    QLineEdit* passwordEdit() const { return m_password; }

private:
    QSpinBox* m_id = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
};

// The Kols connection manager's list of recorders ("KolsManagerConfig.<manager object>"): every
// change goes at once as a command to the manager; the states are polled on a timer.
class QKolsConfigurationView : public QWidget
{
    Q_OBJECT

public:
    QKolsConfigurationView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QKolsConfigurationView() override;

    static ViewFactoryInterface* factory(HuxInterface* app, int flags);
    // The poll period for that many rows: 1000 / rows ms.
    static int pollPeriod(int rows) { return rows > 0 ? 1000 / rows : 0; }
    // "kols." and the number, zero-padded to three digits.
    static QString serverId(int number);

    const QList<QServerInfoView*>& rows() const { return m_views; }
    const QStringList& ids() const { return m_ids; }
    // The running poll's period, -1 without one.
    int pollInterval() const { return m_timer ? m_period : -1; }
    bool hasPendingStates() const { return m_stateCmd != nullptr; }
    QPushButton* addButton() const { return m_addButton; }

public slots:
    void initView();
    void addServer();
    void editServer(const QString& id);
    void removeServer(const QString& id);
    void removeServerView(const QString& id);
    // One tick of the state poll.
    void pollStates();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    bool canChange() const;
    // A server needs an address: without one the operator is told, and nothing is sent.
    bool addressGiven(const QSetServerDialog& dialog);
    // Rows that came into view show their kept states; all = every row (the width changed).
    void showPendingStates(bool all);
    QServerInfoView* addRow(
        const QString& id, const QString& address, int port, const QString& login, const QString& password);
    void startPolling();
    void stopPolling();
    // The state column's width changed: every row's label answers anew, at most once per answer.
    void relayoutStates();
    QServerRowSizes::Sizes measureRow(int width, const QString& state);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QList<QServerInfoView*> m_views;
    QStringList m_ids;
    IfKolsGetServerStates2* m_stateCmd = nullptr;
    std::unique_ptr<QViewHooks::Timer> m_timer;
    int m_period = 0;
    QPushButton* m_addButton = nullptr;
    QVBoxLayout* m_serverInfoLayout = nullptr;
    QWidget* m_contents = nullptr;
    QWidget* m_viewport = nullptr;
    int m_contentsWidth = -1;
    QServerRowSizes m_rowSizes;
    bool m_columnChanged = false;
    QServerInfoView* m_probe = nullptr;
    // Position of each id in the rows, for matching a state answer.
    QHash<QString, int> m_rowOfId;
};
