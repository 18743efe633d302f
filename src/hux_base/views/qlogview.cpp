#include "views/qlogview.h"

#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qgenericviewfactory.h"
#include "app/qhux.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "dialogs/qmodalprompts.h"

#include <QtGui/QCursor>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

QLogView::QLogView(HuxInterface* app, const QString&, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_localSettings(localSettings)
    , m_app(app)
{
    Q_ASSERTL(app);
    setObjectName(QStringLiteral("LogView"));
    if (m_app && m_app->cmdLine())
        m_maxLines = m_app->cmdLine()->value(QStringLiteral("logMaxLines"), DefaultMaxLines).toInt();
    setMaximumBlockCount(m_maxLines);

    m_menuButton = new QToolButton(this);
    connect(m_menuButton, &QToolButton::pressed, this, &QLogView::showMenu);
    if (m_app && m_app->icons())
        m_menuButton->setIcon(m_app->icons()->icon(QStringLiteral("menu"), 0, 0));
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_menuButton->setAutoFillBackground(true);
    m_menuButton->setIconSize(QSize(20, 20));
    m_menuButton->setDown(true);
    m_menuButton->setText(tr("Menu"));
    m_menuButton->resize(m_menuButton->sizeHint());
    m_menuButton->show();

    setReadOnly(true);
    m_callback.reset(new QCoreCallback(m_app ? m_app->guiThread() : nullptr));

    if (m_localSettings) {
        m_localSettings->setParent(this);
        if (!restoreGeometry(m_localSettings->value(QStringLiteral("geometry")).toByteArray()))
            resize(680, 300);
    }
    delete globalSettings;

    setFont(QFont(QStringLiteral("Lucida Console"), 9));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(0, 0, 0));
    colours.setColor(QPalette::Text, QColor(255, 255, 255));
    setPalette(colours);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &QLogView::showMenu);

    // The engine log offers its kept lines only when it has a notifier to say when there are more.
    IfAppLog* log = m_app && m_app->core() ? m_app->core()->log() : nullptr;
    if (log && log->notifier())
        m_log = log;
}

QLogView::~QLogView()
{
    m_callback.reset();
    if (m_localSettings)
        m_localSettings->setValue(QStringLiteral("geometry"), saveGeometry());
}

ViewFactoryInterface* QLogView::factory(HuxInterface* root, int flags) { return new QGenericViewFactory<QLogView>(root, flags); }

void QLogView::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    if (!m_log)
        return;
    if (Q_ASSERTL(m_callback))
        m_callback->connectEmpty(m_log->notifier(), this, &QLogView::updateLines);
    updateLines();
}

void QLogView::hideEvent(QHideEvent* event)
{
    QPlainTextEdit::hideEvent(event);
    if (m_log && Q_ASSERTL(m_callback))
        m_callback->disconnect(m_log->notifier());
}

void QLogView::updateLines()
{
    if (!m_log)
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    QStringList lines;
    m_readPosition = m_log->lastEntries(&lines, m_readPosition);
    // One paragraph per line; the block limit then counts lines.
    QString text;
    int added = 0;
    for (const QString& line : qAsConst(lines)) {
        if (!m_filter.isEmpty() && !line.contains(m_filter, Qt::CaseInsensitive))
            continue;
        // The lines are shared with the log's writers: read, never changed or shared on (a change
        // would copy each one, and its release inside Qt is out of the race checker's sight).
        int length = line.size();
        while (length > 0 && (line.at(length - 1) == QLatin1Char('\n') || line.at(length - 1) == QLatin1Char('\r')))
            --length;
        if (added++)
            text += QLatin1Char('\n');
        text += line.midRef(0, length);
    }
    if (added) {
        const int kept = bar->value();
        appendPlainText(text);
        if (atBottom)
            bar->setValue(bar->maximum());
        else
            bar->setValue(qMin(kept, bar->maximum()));
    }
}

void QLogView::applyFilter(const QString& text)
{
    m_filter = text;
    m_menuButton->setText(m_filter.isEmpty() ? tr("Menu") : tr("Filter: %1").arg(m_filter));
    m_menuButton->resize(m_menuButton->sizeHint());
}

void QLogView::setFilter()
{
    bool ok = false;
    const QString text
        = QModalPrompts::getText(this, tr("Filter with text"), tr("Filter:"), QLineEdit::Normal, m_filter, &ok);
    if (ok)
        applyFilter(text);
}

void QLogView::refresh()
{
    m_readPosition = qMax(0, m_readPosition - m_maxLines);
    applyFilter(QString());
    clear();
    updateLines();
}

void QLogView::showMenu()
{
    QMenu* menu = createStandardContextMenu();
    menu->setParent(this, Qt::Popup);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(tr("Filter text"), this, &QLogView::setFilter);
    menu->addAction(tr("Refresh log"), this, &QLogView::refresh);
    m_menu = menu;
    menu->popup(QCursor::pos());
}

QMenu* QLogView::openMenu() const { return m_menu; }

QLogViewAction::QLogViewAction(QHux* root, QObject* parent)
    : QAction(parent)
    , m_root(root)
    , m_logWindow(root ? root->logWindow() : nullptr)
{
    setText(tr("Application logs"));
    if (m_root && m_root->icons())
        setIcon(m_root->icons()->icon(QStringLiteral("log"), 0, 0));
    setEnabled(true);
    if (m_logWindow && m_logWindow->isWindow())
        connect(this, &QAction::triggered, this, &QLogViewAction::showLogView);
}

void QLogViewAction::showLogView()
{
    if (!m_logWindow)
        return;
    bool onTop = false;
    if (WindowManagerInterface* windows = m_root ? m_root->windows() : nullptr) {
        if (MainApplicationWindowInterface* window = windows->window(windows->current()))
            onTop = window->isStaysOnTop();
    }
    m_logWindow->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    m_logWindow->showNormal();
    m_logWindow->activateWindow();
    m_logWindow->raise();
}
