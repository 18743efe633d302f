#include "huxprofilelock.h"

#include "app/qhuxstyle.h"
#include "huxsignals.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <cstdio>

int huxprofilelock::refuse(const QProfileLock::Holder& holder, const QString& guiFolder, const QString& programFolder)
{
    const QString text = QProfileLock::inUseText(holder);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    // The box looks like the program the operator knows, not like bare Qt.
    QString sheet = QHuxStyle::styleSheet(QHuxStyle::storedStyle(guiFolder), programFolder);
    if (sheet.isEmpty())
        sheet = QHuxStyle::styleSheet(QStringLiteral("default"), programFolder);
    qApp->setStyleSheet(sheet);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Hux"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("profileInUseBox"));
    huxsignals::watch(&box, [&box](const QByteArray& bytes) {
        if (!bytes.contains(huxsignals::QuitByte))
            return;
        huxsignals::guiTookEnd();
        box.reject();
    });
    box.exec();
    return ProfileInUseExitCode;
}
