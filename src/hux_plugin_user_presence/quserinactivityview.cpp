#include "quserinactivityview.h"

#include "interfaces/dealerdatainterface.h"
#include "interfaces/huxinterface.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace {

QFont arial(int points, bool bold = false)
{
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    return font;
}

} // namespace

QUserInactivityView::QUserInactivityView(HuxInterface* app, QWidget* parent, int seconds)
    : QUserPresenceWindow(app, QStringLiteral("userInactivityView"), parent)
{
    setupUi();
    m_warningText = m_warning->text();
    DealerDataInterface* dealers = app ? app->dealers() : nullptr;
    m_section->setText(
        (dealers ? dealers->longName() : QString()) + QStringLiteral(" - ") + m_section->text());
    m_remaining = seconds * 10;
    m_progress->setRange(0, qMax(m_remaining, 0));
    m_progress->setValue(qMax(m_remaining, 0));
    connect(&m_timer, &QTimer::timeout, this, &QUserInactivityView::onTimer);
    connect(m_close, &QPushButton::clicked, this, &QUserInactivityView::onClose);
    restorePosition();
    setFocusPolicy(Qt::StrongFocus);
    m_timer.start(100);
}

void QUserInactivityView::setupUi()
{
    setObjectName(QStringLiteral("QUserInactivityView"));
    resize(325, 305);
    setWindowTitle(tr("Form"));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Plain);
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    const auto label = [frame, column](const QString& text, const char* name, const QFont& font, int margin) {
        auto* l = new QLabel(text, frame);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(font);
        l->setAlignment(Qt::AlignCenter);
        l->setMargin(margin);
        column->addWidget(l);
        return l;
    };
    QFont bold = font();
    bold.setBold(true);
    m_section = label(tr("Warning !"), "sectionLabel", bold, 10);
    m_section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QLabel* icon = label(QString(), "iconLabel", font(), 10);
    icon->setPixmap(QPixmap(QStringLiteral(":/icons/warning.png")));
    m_warning = label(tr("User is absent!"), "warningLabel", arial(16), 5);
    label(tr("Current user will be will logged out in :"), "textLabel", arial(8), 3);
    m_time = label(QStringLiteral("00:00"), "timeLabel", arial(24, true), 5);
    m_time->setFrameShape(QFrame::NoFrame);
    m_progress = new QProgressBar(frame);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setMaximumHeight(5);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);
    auto* bottom = new QWidget(frame);
    bottom->setObjectName(QStringLiteral("connectBottom"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottomLayout->setContentsMargins(20, 20, 20, 20);
    bottomLayout->addItem(new QSpacerItem(109, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_close = new QPushButton(QIcon(QStringLiteral(":/icons/close.png")), tr(" Cancel"), bottom);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setShortcut(QKeySequence(Qt::Key_Return));
    m_close->setMinimumSize(130, 35);
    m_close->setFont(arial(12));
    m_close->setIconSize(QSize(20, 20));
    bottomLayout->addWidget(m_close);
    bottomLayout->addItem(new QSpacerItem(109, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addWidget(bottom);
}

void QUserInactivityView::onTimer()
{
    if (m_remaining <= 0) {
        finish();
        return;
    }
    --m_remaining;
    m_time->setText(formatTenths(m_remaining));
    m_progress->setValue(m_remaining);
    m_warning->setText((m_remaining / 5) % 2 ? QString() : m_warningText);
}

void QUserInactivityView::onClose() { finish(); }

void QUserInactivityView::finish()
{
    m_timer.stop();
    hide();
    if (m_finished)
        return;
    m_finished = true;
    emit finished(m_remaining == 0);
}
