#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

// Every test program has a Qt application on its main thread, so the Qt-loop schedulers and
// timers work; tests drive the loop themselves (QCoreApplication::processEvents) or run it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
