#include "qkolsconfigurationview.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "qgenericviewfactory.h"

#include <QtCore/QHash>
#include <QtGui/QIcon>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

QLabel* headerLabel(QWidget* parent, const char* object, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(object));
    label->setAutoFillBackground(true);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(10);
    return label;
}

QLineEdit* readOnlyField(QWidget* parent, const char* object)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(object));
    edit->setEnabled(false);
    edit->setReadOnly(true);
    return edit;
}

IfIoManager* ioOf(HuxInterface* app)
{
    IfApp* core = app ? app->core() : nullptr;
    return core ? core->ioManager() : nullptr;
}

AppLogInterface* logOf(HuxInterface* app) { return app ? app->log() : nullptr; }

} // namespace

// ---------------------------------------------------------------------------------------------------

QServerStateLabel::QServerStateLabel(QWidget* parent)
    : QLabel(parent)
{
}

QServerStateLabel::Hints& QServerStateLabel::hints() const
{
    auto it = m_hints.find(text());
    if (it != m_hints.end())
        return it.value();
    if (m_hints.size() >= MaxTexts)
        m_hints.clear();
    Hints& made = m_hints[text()];
    made.size = QLabel::sizeHint();
    made.minimum = QLabel::minimumSizeHint();
    return made;
}

// An empty label answers as one that never had a text or as one that lost its text, which is not
// the same: no text is kept.
int QServerStateLabel::ownWidth() const
{
    return text().isEmpty() ? QLabel::sizeHint().width() : hints().size.width();
}

QSize QServerStateLabel::sizeHint() const
{
    QSize size = text().isEmpty() ? QLabel::sizeHint() : hints().size;
    if (m_column && m_column->stateWidth() > 0)
        size.setWidth(m_column->stateWidth());
    return size;
}
QSize QServerStateLabel::minimumSizeHint() const
{
    return text().isEmpty() ? QLabel::minimumSizeHint() : hints().minimum;
}

int QServerStateLabel::heightForWidth(int width) const
{
    if (text().isEmpty())
        return QLabel::heightForWidth(width);
    Hints& h = hints();
    const auto it = h.heights.constFind(width);
    if (it != h.heights.constEnd())
        return it.value();
    if (h.heights.size() >= MaxWidths)
        h.heights.clear();
    const int height = QLabel::heightForWidth(width);
    h.heights.insert(width, height);
    return height;
}

void QServerStateLabel::changeEvent(QEvent* event)
{
    // What the sizes were measured with no longer holds.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_hints.clear();
    QLabel::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------

QServerInfoView::QServerInfoView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QServerInfoView"));
    resize(890, 50);
    setMaximumHeight(50);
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

bool QServerRowSizes::find(int width, const QString& state, Sizes* out) const
{
    // Looked up a thousand times an answer: by width, then by the text itself (no key is made).
    const auto byWidth = m_sizes.constFind(width);
    if (byWidth == m_sizes.constEnd())
        return false;
    const auto it = byWidth.value().constFind(state);
    if (it == byWidth.value().constEnd())
        return false;
    *out = it.value();
    return true;
}

void QServerRowSizes::keep(int width, const QString& state, const Sizes& sizes)
{
    // A recorder sending ever new texts only refills it.
    if (m_entries >= MaxEntries) {
        m_sizes.clear();
        m_entries = 0;
    }
    QHash<QString, Sizes>& texts = m_sizes[width];
    const int before = texts.size();
    texts.insert(state, sizes);
    m_entries += texts.size() - before;
}

void QServerRowSizes::replaceWidth(int previous, int width)
{
    if (previous == width)
        return;
    if (previous >= 0) {
        const auto it = m_widths.find(previous);
        if (it != m_widths.end() && --it.value() <= 0)
            m_widths.erase(it);
    }
    if (width >= 0)
        ++m_widths[width];
    if (width > m_column)
        setColumn(width);
    // Without a view no answers come: the column follows the rows at once.
    else if (!onColumnChange)
        setColumn(m_widths.isEmpty() ? 0 : m_widths.lastKey());
}

void QServerRowSizes::endAnswer()
{
    const int widest = m_widths.isEmpty() ? 0 : m_widths.lastKey();
    if (widest >= m_column) {
        m_narrowAnswers = 0;
        return;
    }
    if (++m_narrowAnswers >= HoldAnswers)
        setColumn(widest);
}

void QServerRowSizes::setColumn(int width)
{
    m_narrowAnswers = 0;
    if (width == m_column)
        return;
    m_column = width;
    // What rows measured was measured at the old column: the texts known are measured again at the
    // new one (remeasure), so that a row keeps a known text out of view as before. A few only: a
    // recorder sending ever wider texts would otherwise have them all measured on every widening.
    for (auto byWidth = m_sizes.constBegin(); byWidth != m_sizes.constEnd(); ++byWidth)
        for (auto it = byWidth.value().constBegin(); it != byWidth.value().constEnd(); ++it)
            if (m_stale.size() < MaxRemeasured && !m_stale.contains(qMakePair(byWidth.key(), it.key())))
                m_stale << qMakePair(byWidth.key(), it.key());
    m_sizes.clear();
    m_entries = 0;
    if (onColumnChange)
        onColumnChange();
}

void QServerRowSizes::remeasure()
{
    const QList<QPair<int, QString>> stale = m_stale;
    m_stale.clear();
    if (measure)
        for (const auto& entry : stale)
            keep(entry.first, entry.second, measure(entry.first, entry.second));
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
    // The form has laid itself out again (a new state text, mostly). The list holds on to the row's
    // minimum size and to the heights it asked for, width by width: only when one of those changed
    // is the whole list laid out again. The row's preferred width, which the list never gives a
    // row (each takes the list's width), is no reason to.
    if (event->type() == QEvent::LayoutRequest) {
        m_formWidth = width();
        m_formSizes = { m_form->heightForWidth(m_formWidth), m_form->minimumSizeHint() };
        if (m_sizes && !m_shown.isEmpty() && m_formWidth > 0)
            m_sizes->keep(m_formWidth, m_shown, m_formSizes);
        bool changed = m_form->minimumSizeHint() != m_minimum;
        for (auto it = m_asked.constBegin(); !changed && it != m_asked.constEnd(); ++it)
            changed = m_form->heightForWidth(it.key()) != it.value();
        if (changed) {
            m_minimum = m_form->minimumSizeHint();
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

// ---------------------------------------------------------------------------------------------------

QSetServerDialog::QSetServerDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QSetServerDialog"));
    resize(215, 220);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto label = [this](const char* object, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(object));
        return l;
    };
    m_id = new QSpinBox(this);
    m_id->setObjectName(QStringLiteral("idSpinBox"));
    m_id->setRange(0, 999);
    m_id->setSpecialValueText(tr("Next available"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("addressLineEdit"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("portSpinBox"));
    m_port->setRange(0, 99999);
    m_port->setValue(9000);
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("loginLineEdit"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordLineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(label("idLabel", tr("ID")), m_id);
    QLabel* buddies[] = { label("addressLabel", tr("Address")), label("portLabel", tr("Port")),
        label("loginLabel", tr("Login")), label("passwordLabel", tr("Password")) };
    QWidget* fields[] = { m_address, m_port, m_login, m_password };
    for (int i = 0; i < 4; ++i) {
        buddies[i]->setBuddy(fields[i]);
        form->addRow(buddies[i], fields[i]);
    }
    top->addLayout(form);
    auto* buttons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    setTabOrder(m_address, m_port);
    setTabOrder(m_port, m_login);
    setTabOrder(m_login, m_password);
}

void QSetServerDialog::setEditMode(const QString& id, const QString& address, int port, const QString& login)
{
    m_id->setValue(id.section(QLatin1Char('.'), -1).toInt());
    m_id->setReadOnly(true);
    m_address->setText(address);
    m_port->setValue(port);
    m_login->setText(login);
    // The manager never hands out a stored password: an empty field keeps it.
    m_password->clear();
    m_password->setPlaceholderText(tr("Don't change ..."));
}

QString QSetServerDialog::id() const
{
    return m_id->value() == 0 ? QString() : QKolsConfigurationView::serverId(m_id->value());
}
QString QSetServerDialog::address() const { return m_address->text(); }
int QSetServerDialog::port() const { return m_port->value(); }
QString QSetServerDialog::login() const { return m_login->text(); }
QString QSetServerDialog::password() const { return m_password->text(); }

// ---------------------------------------------------------------------------------------------------

QKolsConfigurationView::QKolsConfigurationView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    delete localSettings;
    delete globalSettings;
    // Coalesced: an answer may change the column many times, the rows ask their labels once.
    m_rowSizes.measure = [this](int width, const QString& state) { return measureRow(width, state); };
    m_rowSizes.onColumnChange = [this] {
        if (m_columnChanged)
            return;
        m_columnChanged = true;
        QMetaObject::invokeMethod(this, [this] { relayoutStates(); }, Qt::QueuedConnection);
    };
    buildForm();
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString object = dot < 0 ? QString() : name.mid(dot + 1);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects() && !object.isEmpty()) {
        if (!Q_VERIFY(m_app->core()->objects()->object(object, &m_proxy)))
            m_proxy = nullptr;
    }
    initView();
}

QKolsConfigurationView::~QKolsConfigurationView()
{
    m_timer.reset();
    // The rows outlive the member they share.
    m_rowSizes.onColumnChange = nullptr;
    m_rowSizes.measure = nullptr;
    for (QServerInfoView* row : qAsConst(m_views))
        row->setSizes(nullptr);
    if (m_stateCmd) {
        m_stateCmd->cancel();
        m_stateCmd->release();
        m_stateCmd = nullptr;
    }
    if (m_proxy)
        m_proxy->release();
}

ViewFactoryInterface* QKolsConfigurationView::factory(HuxInterface* app, int flags)
{
    return new QGenericViewFactory<QKolsConfigurationView>(app, flags);
}

QString QKolsConfigurationView::serverId(int number)
{
    return QStringLiteral("kols.%1").arg(number, 3, 10, QLatin1Char('0'));
}

void QKolsConfigurationView::buildForm()
{
    setObjectName(QStringLiteral("QKolsConfigurationView"));
    resize(914, 550);
    setMinimumWidth(620);
    auto* top = new QVBoxLayout(this);
    top->setSpacing(6);
    top->setContentsMargins(11, 11, 11, 11);
    auto* buttonRow = new QHBoxLayout;
    m_addButton = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add server"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    buttonRow->addWidget(m_addButton);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    top->addLayout(buttonRow);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto* contentsLayout = new QVBoxLayout(contents);
    contentsLayout->setSpacing(6);
    contentsLayout->setContentsMargins(11, 11, 11, 11);
    m_serverInfoLayout = new QVBoxLayout;
    m_serverInfoLayout->setObjectName(QStringLiteral("serverInfoLayout"));
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    QLabel* number = headerLabel(contents, "label", QString());
    number->setFixedWidth(30);
    QLabel* address = headerLabel(contents, "label_2", tr("Server address"));
    address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QLabel* port = headerLabel(contents, "label_3", tr("Port"));
    port->setMaximumWidth(70);
    QLabel* login = headerLabel(contents, "label_4", tr("Login"));
    login->setMaximumWidth(200);
    QLabel* password = headerLabel(contents, "label_5", tr("Password"));
    password->setMaximumWidth(200);
    QLabel* state = headerLabel(contents, "label_6", tr("State"));
    state->setMinimumWidth(60);
    for (QLabel* l : { number, address, port, login, password, state })
        header->addWidget(l);
    QToolButton* placeholders[2];
    for (int i = 0; i < 2; ++i) {
        placeholders[i] = new QToolButton(contents);
        placeholders[i]->setObjectName(
            i == 0 ? QStringLiteral("toolButton_2") : QStringLiteral("toolButton"));
        placeholders[i]->setEnabled(false);
        placeholders[i]->setAutoRaise(true);
        placeholders[i]->setIcon(QIcon(QStringLiteral(":/icons/empty.png")));
        header->addWidget(placeholders[i]);
    }
    m_serverInfoLayout->addLayout(header);
    contentsLayout->addLayout(m_serverInfoLayout);
    contentsLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scroll->setWidget(contents);
    top->addWidget(scroll);
    m_contents = contents;
    m_viewport = scroll->viewport();
    m_contents->installEventFilter(this);
    m_viewport->installEventFilter(this);
    setTabOrder(m_addButton, scroll);
    setTabOrder(scroll, placeholders[0]);
    setTabOrder(placeholders[0], placeholders[1]);
    connect(m_addButton, &QPushButton::clicked, this, &QKolsConfigurationView::addServer);
}

bool QKolsConfigurationView::canChange() const { return m_proxy && m_proxy->isConnected(); }

QServerInfoView* QKolsConfigurationView::addRow(
    const QString& id, const QString& address, int port, const QString& login, const QString& password)
{
    auto* row = new QServerInfoView(m_serverInfoLayout->parentWidget());
    row->setNumber(m_views.size() + 1);
    row->setId(id);
    row->setAddress(address);
    row->setPort(port);
    row->setLogin(login);
    row->setPassword(password);
    connect(row, &QServerInfoView::removeRequested, this, &QKolsConfigurationView::removeServer);
    connect(row, &QServerInfoView::editRequested, this, &QKolsConfigurationView::editServer);
    row->setSizes(&m_rowSizes);
    m_serverInfoLayout->addWidget(row);
    if (!m_rowOfId.contains(id))
        m_rowOfId.insert(id, m_views.size());
    m_views << row;
    m_ids << id;
    return row;
}

void QKolsConfigurationView::initView()
{
    IfIoManager* io = ioOf(m_app);
    if (!m_proxy || !io)
        return;
    IfKolsGetServerList* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, logOf(m_app))) {
        Q_VERIFY(m_views.isEmpty());
        const QKolsGetServerListResponse& res = cmd->res();
        // The two lists come from the recorder's side of a socket: only what both hold is a row.
        const int count = qMin(res.serverIds.size(), res.serverList.servers.size());
        for (int i = 0; i < count; ++i) {
            const QKolsServerAddress& s = res.serverList.servers.at(i);
            addRow(res.serverIds.at(i), s.address, s.port, s.login, s.password);
        }
    }
    cmd->release();
    if (!m_views.isEmpty())
        startPolling();
}

bool QKolsConfigurationView::addressGiven(const QSetServerDialog& dialog)
{
    if (!dialog.address().trimmed().isEmpty())
        return true;
    QViewHooks::message(QMessageBox::Warning, this, tr("Warning!"),
        tr("The server address is empty: enter the recording server's host name or IP address."), QMessageBox::Ok);
    return false;
}

void QKolsConfigurationView::addServer()
{
    if (!canChange())
        return;
    QSetServerDialog dialog(this);
    dialog.setWindowTitle(tr("Add server"));
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    const QString id = dialog.id();
    if (!addressGiven(dialog))
        return;
    if (!id.isEmpty() && m_ids.contains(id)) {
        QViewHooks::message(QMessageBox::Warning, this, tr("Warning!"),
            tr("Server list already contains server with this ID!"), QMessageBox::Ok);
        return;
    }
    IfKolsSetServer* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().id = id;
    cmd->req().server.address = dialog.address();
    cmd->req().server.port = dialog.port();
    cmd->req().server.login = dialog.login();
    cmd->req().server.password = dialog.password();
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, logOf(m_app))) {
        stopPolling();
        addRow(cmd->res().serverId, dialog.address(), dialog.port(), dialog.login(), dialog.password());
        startPolling();
    }
    cmd->release();
}

void QKolsConfigurationView::editServer(const QString& id)
{
    if (!canChange())
        return;
    QSetServerDialog dialog(this);
    dialog.setWindowTitle(tr("Edit server"));
    QServerInfoView* row = nullptr;
    for (QServerInfoView* v : qAsConst(m_views))
        if (v->id() == id) {
            row = v;
            break;
        }
    if (row)
        dialog.setEditMode(row->id(), row->address(), row->port(), row->login());
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted || !addressGiven(dialog))
        return;
    IfKolsSetServer* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().id = id;
    cmd->req().server.address = dialog.address();
    cmd->req().server.port = dialog.port();
    cmd->req().server.login = dialog.login();
    cmd->req().server.password = dialog.password();
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, logOf(m_app)) && row) {
        row->setAddress(dialog.address());
        row->setPort(dialog.port());
        row->setLogin(dialog.login());
        // The row never shows what the manager keeps; a password typed now stays masked there.
        if (!dialog.password().isEmpty())
            row->setPassword(dialog.password());
    }
    cmd->release();
}

void QKolsConfigurationView::removeServer(const QString& id)
{
    if (!canChange())
        return;
    if (QViewHooks::message(QMessageBox::Question, this, tr("Remove server"),
            tr("Are you sure you want to remove this server?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    IfKolsDelServer* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().serverId = id;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, logOf(m_app))) {
        stopPolling();
        removeServerView(id);
        if (!m_views.isEmpty())
            startPolling();
    }
    cmd->release();
}

void QKolsConfigurationView::removeServerView(const QString& id)
{
    int index = -1;
    for (int i = 0; i < m_views.size(); ++i)
        if (m_views.at(i)->id() == id) {
            index = i;
            break;
        }
    if (!Q_VERIFY(index != -1))
        return;
    for (int j = index + 1; j < m_views.size(); ++j)
        m_views.at(j)->setNumber(j);
    QServerInfoView* row = m_views.takeAt(index);
    m_serverInfoLayout->removeWidget(row);
    row->setSizes(nullptr);
    row->hide();
    row->deleteLater();
    m_ids.removeOne(id);
    m_rowOfId.clear();
    for (int i = 0; i < m_ids.size(); ++i)
        if (!m_rowOfId.contains(m_ids.at(i)))
            m_rowOfId.insert(m_ids.at(i), i);
}

bool QKolsConfigurationView::eventFilter(QObject* watched, QEvent* event)
{
    // Scrolling moves the contents; a resize changes what is in view, and a new width what each row
    // measures, so every row shows its state then.
    if (watched == m_contents && event->type() == QEvent::Move)
        showPendingStates(false);
    else if (watched == m_contents && event->type() == QEvent::Resize) {
        const bool widthChanged = m_contents->width() != m_contentsWidth;
        m_contentsWidth = m_contents->width();
        showPendingStates(widthChanged);
    } else if (watched == m_viewport && event->type() == QEvent::Resize)
        showPendingStates(false);
    return QWidget::eventFilter(watched, event);
}

void QKolsConfigurationView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showPendingStates(false);
}

void QKolsConfigurationView::showPendingStates(bool all)
{
    for (QServerInfoView* row : qAsConst(m_views))
        if (row->hasPendingState() && (all || row->inView()))
            row->showPendingState();
    relayoutStates();
}

QServerRowSizes::Sizes QKolsConfigurationView::measureRow(int width, const QString& state)
{
    // A row of the list's own, never shown or laid out in it: what a row measures with that text.
    if (!m_probe) {
        m_probe = new QServerInfoView(m_contents);
        m_probe->setObjectName(QStringLiteral("probe"));
        m_probe->hide();
        m_probe->stateLabel()->setColumn(&m_rowSizes);
    }
    m_probe->setState(state);
    return m_probe->formSizes(width);
}

void QKolsConfigurationView::relayoutStates()
{
    if (!m_columnChanged)
        return;
    m_columnChanged = false;
    m_rowSizes.remeasure();
    for (QServerInfoView* row : qAsConst(m_views))
        row->stateLabel()->updateGeometry();
}

void QKolsConfigurationView::startPolling()
{
    m_period = pollPeriod(m_views.size());
    m_timer = QViewHooks::startTimer(this, m_period, true, [this] { pollStates(); });
}

void QKolsConfigurationView::stopPolling() { m_timer.reset(); }

void QKolsConfigurationView::pollStates()
{
    if (m_stateCmd && m_stateCmd->isFinished()) {
        if (m_stateCmd->isSuccess()) {
            // Matched by id, so that a row added with a lower id than the others keeps its own
            // state; ids without a state of their own, and texts without an id, change nothing.
            const QKolsGetServerStates2Response& res = m_stateCmd->res();
            const int count = qMin(res.ids.size(), res.serverStates.size());
            // Mostly the answer lists the rows' own ids in their order (ids unique, no more
            // entries than rows): each text goes to its row by position.
            bool inOrder = count <= m_views.size() && m_rowOfId.size() == m_views.size();
            for (int i = 0; inOrder && i < count; ++i)
                inOrder = res.ids.at(i) == m_ids.at(i);
            if (inOrder) {
                for (int i = 0; i < count; ++i)
                    m_views.at(i)->offerState(res.serverStates.at(i));
            } else {
                QHash<QString, QString> states;
                for (int i = 0; i < count; ++i)
                    states.insert(res.ids.at(i), res.serverStates.at(i));
                for (QServerInfoView* row : qAsConst(m_views)) {
                    const auto it = states.constFind(row->id());
                    if (it != states.constEnd())
                        row->offerState(it.value());
                }
            }
            m_rowSizes.endAnswer();
            relayoutStates();
        }
        m_stateCmd->release();
        m_stateCmd = nullptr;
    }
    if (m_stateCmd || !m_proxy || m_views.isEmpty())
        return;
    IfIoManager* io = ioOf(m_app);
    if (!io || !Q_VERIFY(m_app->core()->ioManager()->create(&m_stateCmd)) || !m_stateCmd) {
        m_stateCmd = nullptr;
        return;
    }
    // Not waited for: the next tick tests it.
    m_stateCmd->setRepeated();
    m_proxy->send(m_stateCmd);
}
