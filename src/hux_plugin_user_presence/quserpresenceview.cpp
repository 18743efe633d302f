#include "quserpresenceview.h"

#include "interfaces/dealerdatainterface.h"
#include "interfaces/huxinterface.h"

#include <QtCore/QRandomGenerator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

QFont arial(int points, bool bold = false)
{
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    return font;
}

} // namespace

QUserPresenceView::QUserPresenceView(HuxInterface* app, QWidget* parent, int seconds, const QString& deviceId)
    : QUserPresenceWindow(app, QStringLiteral("userPresenceView"), parent)
    , m_deviceId(deviceId)
{
    setupUi();
    m_button = QRandomGenerator::global()->bounded(1, 4);
    m_title = tr("Do not sleep!");
    m_prompt = tr("Press button %1 ...").arg(m_button);
    m_info->setText(m_prompt);
    m_warning->setText(m_title);
    DealerDataInterface* dealers = app ? app->dealers() : nullptr;
    m_section->setText(
        (dealers ? dealers->longName() : QString()) + QStringLiteral(" - ") + m_section->text());
    m_pages->setCurrentIndex(0);
    m_progress->setRange(0, seconds * 10);
    m_progress->setValue(seconds * 10);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &QUserPresenceView::onTimer);
    connect(m_buttons[0], &QPushButton::clicked, this, &QUserPresenceView::onButton1);
    connect(m_buttons[1], &QPushButton::clicked, this, &QUserPresenceView::onButton2);
    connect(m_buttons[2], &QPushButton::clicked, this, &QUserPresenceView::onButton3);
    connect(m_close, &QPushButton::clicked, this, &QUserPresenceView::onClose);
    restorePosition();
    m_timer.start();
    QApplication::alert(this, 0);
    setFocusPolicy(Qt::StrongFocus);
}

void QUserPresenceView::setupUi()
{
    setObjectName(QStringLiteral("QUserPresenceView"));
    resize(408, 299);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(tr("Checking user presence ..."));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_3"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Plain);
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    m_section = new QLabel(tr("Checking user presence ..."), frame);
    m_section->setObjectName(QStringLiteral("sectionLabel"));
    QFont bold = m_section->font();
    bold.setBold(true);
    m_section->setFont(bold);
    m_section->setAlignment(Qt::AlignCenter);
    m_section->setMargin(10);
    m_section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(m_section);
    m_pages = new QStackedWidget(frame);
    m_pages->setObjectName(QStringLiteral("stackedWidget"));
    column->addWidget(m_pages);

    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("page"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setObjectName(QStringLiteral("verticalLayout"));
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_info = new QLabel(page);
    m_info->setObjectName(QStringLiteral("infoLabel"));
    m_info->setFont(arial(24));
    m_info->setAlignment(Qt::AlignCenter);
    pageLayout->addWidget(m_info);
    m_progress = new QProgressBar(page);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setTextVisible(false);
    pageLayout->addWidget(m_progress);
    auto* row = new QWidget(page);
    row->setObjectName(QStringLiteral("widget"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setObjectName(QStringLiteral("horizontalLayout_4"));
    rowLayout->setSpacing(10);
    rowLayout->setContentsMargins(15, 15, 15, 15);
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QPushButton(QString::number(i + 1), row);
        m_buttons[i]->setObjectName(QStringLiteral("pushButton%1").arg(i + 1));
        m_buttons[i]->setFont(arial(24));
        m_buttons[i]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        m_buttons[i]->setShortcut(QKeySequence(QString::number(i + 1)));
        rowLayout->addWidget(m_buttons[i]);
    }
    pageLayout->addWidget(row);
    m_pages->addWidget(page);

    auto* page2 = new QWidget();
    page2->setObjectName(QStringLiteral("page_2"));
    auto* grid = new QGridLayout(page2);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(page2);
    icon->setObjectName(QStringLiteral("label_3"));
    icon->setPixmap(QPixmap(QStringLiteral(":/icons/warning.png")));
    icon->setAlignment(Qt::AlignCenter);
    icon->setMargin(10);
    grid->addWidget(icon, 0, 0, 1, 2);
    m_warning = new QLabel(page2);
    m_warning->setObjectName(QStringLiteral("warningLabel"));
    m_warning->setFont(arial(24));
    m_warning->setAlignment(Qt::AlignCenter);
    m_warning->setMargin(10);
    grid->addWidget(m_warning, 1, 0, 1, 2);
    m_time = new QLabel(QStringLiteral("00:00:00"), page2);
    m_time->setObjectName(QStringLiteral("timeLabel"));
    m_time->setFont(arial(24, true));
    m_time->setFrameShape(QFrame::NoFrame);
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setMargin(10);
    grid->addWidget(m_time, 2, 0, 1, 2);
    auto* bottom = new QWidget(page2);
    bottom->setObjectName(QStringLiteral("connectBottom"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottomLayout->setContentsMargins(20, 20, 20, 20);
    bottomLayout->addItem(new QSpacerItem(109, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_close = new QPushButton(QIcon(QStringLiteral(":/icons/close.png")), tr("Close"), bottom);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setShortcut(QKeySequence(Qt::Key_Return));
    m_close->setMinimumSize(130, 35);
    m_close->setFont(arial(12));
    m_close->setIconSize(QSize(20, 20));
    bottomLayout->addWidget(m_close);
    bottomLayout->addItem(new QSpacerItem(109, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addWidget(bottom, 3, 0, 1, 2);
    m_pages->addWidget(page2);
    setTabOrder(m_buttons[0], m_buttons[1]);
    setTabOrder(m_buttons[1], m_buttons[2]);
    setTabOrder(m_buttons[2], m_close);
}

void QUserPresenceView::onTimer()
{
    if (m_progress->value() > 0) {
        const int v = m_progress->value() - 1;
        m_progress->setValue(v);
        m_info->setText((v / 5) % 2 ? QString() : m_prompt);
        if (v == 0 && m_state != 2)
            setOverdue();
        return;
    }
    ++m_overdue;
    m_time->setText(formatTenths(m_overdue));
    m_warning->setText((m_overdue / 5) % 2 ? QString() : m_title);
}

void QUserPresenceView::setOverdue()
{
    m_state = 2;
    m_pages->setCurrentIndex(1);
    m_progress->setValue(0);
    emit userState(2);
}

void QUserPresenceView::onButton(int n)
{
    if (n == m_button && m_state != 0) {
        m_state = 0;
        hide();
        emit userState(0);
    } else if (n != m_button && m_state != 2) {
        setOverdue();
    }
}

void QUserPresenceView::onButton1() { onButton(1); }
void QUserPresenceView::onButton2() { onButton(2); }
void QUserPresenceView::onButton3() { onButton(3); }

void QUserPresenceView::onClose()
{
    if (m_state == 0)
        return;
    m_state = 0;
    hide();
    emit userState(0);
}
