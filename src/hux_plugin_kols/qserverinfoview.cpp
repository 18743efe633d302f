#include "qserverinfoview.h"

#include <QtCore/QEvent>
#include <QtGui/QIcon>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

namespace {

QLineEdit* readOnlyField(QWidget* parent, const char* object)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(object));
    edit->setEnabled(false);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

QServerInfoView::QServerInfoView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QServerInfoView"));
    resize(890, 50);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The form lives in a widget of its own that fills the row, so that its layout's changes reach
    // the row and not the list (see event()).
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("form"));
    auto* layout = new QHBoxLayout(m_form);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 2, 0, 2);
    m_number = new QLabel(m_form);
    m_number->setObjectName(QStringLiteral("label"));
    m_number->setFixedWidth(30);
    m_address = readOnlyField(m_form, "address");
    m_port = readOnlyField(m_form, "port");
    m_port->setMaximumWidth(70);
    m_login = readOnlyField(m_form, "login");
    m_login->setMaximumWidth(200);
    m_password = readOnlyField(m_form, "password");
    m_password->setMaximumWidth(200);
    m_password->setEchoMode(QLineEdit::Password);
    m_state = new QServerStateLabel(m_form);
    m_state->setObjectName(QStringLiteral("stateLabel"));
    m_state->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_state->setMinimumWidth(60);
    m_state->setWordWrap(true);
    m_state->setFrameShape(QFrame::NoFrame);
    m_state->setMargin(5);
    m_state->setIndent(20);
    // A recorder's state text is never taken as markup.
    m_state->setTextFormat(Qt::PlainText);
    m_editButton = new QToolButton(m_form);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_editButton->setIcon(QIcon(QStringLiteral(":/icons/edit.png")));
    m_editButton->setText(tr("Edit server"));
    m_editButton->setToolTip(tr("Edit server"));
    m_removeButton = new QToolButton(m_form);
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    m_removeButton->setIcon(QIcon(QStringLiteral(":/icons/delete.png")));
    m_removeButton->setText(tr("Remove server"));
    m_removeButton->setToolTip(tr("Remove server"));
    for (QWidget* w :
        { static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_address), static_cast<QWidget*>(m_port),
            static_cast<QWidget*>(m_login), static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_state),
            static_cast<QWidget*>(m_editButton), static_cast<QWidget*>(m_removeButton) })
        layout->addWidget(w);
    connect(m_editButton, &QToolButton::clicked, this, &QServerInfoView::editServer);
    connect(m_removeButton, &QToolButton::clicked, this, &QServerInfoView::removeServer);
}

void QServerInfoView::setSizes(QServerRowSizes* sizes)
{
    if (sizes == m_sizes)
        return;
    if (m_sizes)
        m_sizes->replaceWidth(m_columnWidth, -1);
    m_columnWidth = -1;
    m_sizes = sizes;
    m_state->setColumn(sizes);
    if (m_sizes && !m_state->text().isEmpty()) {
        m_columnWidth = m_state->ownWidth();
        m_sizes->replaceWidth(-1, m_columnWidth);
    }
    m_state->updateGeometry();
}

QSize QServerInfoView::sizeHint() const { return m_form->sizeHint(); }
QSize QServerInfoView::minimumSizeHint() const { return m_form->minimumSizeHint(); }
bool QServerInfoView::hasHeightForWidth() const { return m_form->hasHeightForWidth(); }

int QServerInfoView::heightForWidth(int width) const
{
    const int height = m_form->heightForWidth(width);
    m_asked.insert(width, height);
    return height;
}

void QServerInfoView::resizeEvent(QResizeEvent* event)
{
    m_form->setGeometry(rect());
    QWidget::resizeEvent(event);
}

bool QServerInfoView::event(QEvent* event)
{
    // The form has laid itself out again (a new state text, mostly). The list holds on to what the
    // row answered: its minimum size, whether its height follows its width and, if so, the heights
    // it asked for, width by width, else the preferred height. Only when one of those changed is the
    // whole list laid out again. The row's preferred width, which the list never gives a row (each
    // takes the list's width), is no reason to. A label gets its height-for-width with its first
    // text: a list that laid the rows out before it knows only their preferred heights.
    if (event->type() == QEvent::LayoutRequest) {
        m_formWidth = width();
        m_formSizes = { m_form->heightForWidth(m_formWidth), m_form->minimumSizeHint() };
        if (m_sizes && !m_shown.isEmpty() && m_formWidth > 0)
            m_sizes->keep(m_formWidth, m_shown, m_formSizes);
        const bool byWidth = m_form->hasHeightForWidth();
        bool changed = m_form->minimumSizeHint() != m_minimum || byWidth != m_byWidth
            || (!byWidth && m_form->sizeHint().height() != m_preferredHeight);
        for (auto it = m_asked.constBegin(); !changed && it != m_asked.constEnd(); ++it)
            changed = m_form->heightForWidth(it.key()) != it.value();
        if (changed) {
            m_minimum = m_form->minimumSizeHint();
            m_byWidth = byWidth;
            m_preferredHeight = m_form->sizeHint().height();
            m_asked.clear();
            updateGeometry();
        }
        return true;
    }
    return QWidget::event(event);
}

void QServerInfoView::setNumber(int number) { m_number->setText(QString::number(number)); }
int QServerInfoView::number() const { return m_number->text().toInt(); }
void QServerInfoView::setAddress(const QString& address) { m_address->setText(address); }
void QServerInfoView::setPort(int port) { m_port->setText(QString::number(port)); }
void QServerInfoView::setLogin(const QString& login) { m_login->setText(login); }
void QServerInfoView::setPassword(const QString& password) { m_password->setText(password); }
void QServerInfoView::setState(const QString& state)
{
    m_hasPending = false;
    m_pending.clear();
    if (m_shown == state)
        return;
    m_shown = state;
    m_state->setText(state);
    // Measured again when the form has laid itself out.
    m_formWidth = -1;
    if (m_sizes) {
        const int previous = m_columnWidth;
        m_columnWidth = state.isEmpty() ? -1 : m_state->ownWidth();
        m_sizes->replaceWidth(previous, m_columnWidth);
    }
}

void QServerInfoView::offerState(const QString& state)
{
    if (!m_hasPending && state == m_shown)
        return;
    // The form's sizes as it last laid itself out stand for what it measures now (unless its text
    // or width changed since), which keeps the thousand rows out of view from measuring themselves.
    const int w = width();
    QServerRowSizes::Sizes next;
    if (m_sizes && !m_shown.isEmpty() && !state.isEmpty() && m_formWidth == w && isVisible() && !inView()
        && m_sizes->find(w, state, &next) && next == m_formSizes) {
        m_pending = state;
        m_hasPending = state != m_shown;
        return;
    }
    setState(state);
}

void QServerInfoView::showPendingState()
{
    if (!m_hasPending)
        return;
    const QString state = m_pending; // setState clears what it is given by reference
    setState(state);
    if (m_form->layout())
        m_form->layout()->activate();
}

bool QServerInfoView::inView() const
{
    const QWidget* contents = parentWidget();
    const QWidget* viewport = contents ? contents->parentWidget() : nullptr;
    if (!viewport)
        return true;
    return QRect(mapTo(viewport, QPoint()), size()).intersects(viewport->rect());
}

void QServerInfoView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_hasPending && inView())
        showPendingState();
}
QServerRowSizes::Sizes QServerInfoView::formSizes(int width) const
{
    m_form->ensurePolished();
    return { m_form->heightForWidth(width), m_form->minimumSizeHint() };
}

QString QServerInfoView::address() const { return m_address->text(); }
int QServerInfoView::port() const { return m_port->text().toInt(); }
QString QServerInfoView::login() const { return m_login->text(); }
QString QServerInfoView::password() const { return m_password->text(); }
QString QServerInfoView::state() const { return m_hasPending ? m_pending : m_shown; }
void QServerInfoView::editServer() { emit editRequested(m_id); }
void QServerInfoView::removeServer() { emit removeRequested(m_id); }
