#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

// Until the GUI exists, hux starts what the engine has and reports it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "hux: engine foundation only; no GUI yet\n";
    return 0;
}
