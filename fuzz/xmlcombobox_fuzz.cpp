// Item XML of a combo box arrives from servers as text: any text must load or fail without harm.
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole run: tearing the GUI down at exit is not what is tested.
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    static QXmlComboBox* widget = new QXmlComboBox;
    widget->setContent(text, (data[0] & 1) != 0, (data[0] & 2) != 0);
    return 0;
}
