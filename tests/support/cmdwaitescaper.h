#pragma once

#include "dialogs/qcmddialog.h"

#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

// Presses Escape in each command wait as it comes up, as a user who gives up on a slow command,
// keeping the wait's "Executing: <name>" line.
class CmdWaitEscaper
{
public:
    CmdWaitEscaper()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* wait = qobject_cast<QCmdDialog*>(QApplication::activeModalWidget())) {
                escaped << wait->commandLabel()->text();
                QTest::keyClick(wait, Qt::Key_Escape);
            }
        });
        m_timer.start(1);
    }
    QStringList escaped;

private:
    QTimer m_timer;
};
