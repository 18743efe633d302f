// A 10000-item device tree with icons: QXmlTreeWidget::setContent next to filling a QTreeWidget
// from the same DOM with plain Qt calls (the same items, texts, flags and icons), same run.
#include "interfaces/iconmanagerinterface.h"
#include "widgets/qxmltreewidget.h"

#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>
#include <QtXml/QDomDocument>

namespace {

constexpr int Devices = 100;
constexpr int ChannelsPerDevice = 99; // 100 group items + 9900 channels = 10000 items

class CachedIcons : public IconManagerInterface
{
public:
    CachedIcons()
    {
        QPixmap p(16, 16);
        p.fill(Qt::darkGreen);
        m_icon = QIcon(p);
    }
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString&, int) override { return m_icon; }
    QIcon icon(const QString&, int, int) override { return m_icon; }
    QPixmap pixmap(const QString&, int, int) override { return m_icon.pixmap(16, 16); }

private:
    QIcon m_icon;
};

QDomDocument makeTree()
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    doc.appendChild(root);
    for (int d = 0; d < Devices; ++d) {
        QDomElement group = doc.createElement(QStringLiteral("item"));
        group.setAttribute(QStringLiteral("text"), QStringLiteral("Server %1").arg(d));
        group.setAttribute(QStringLiteral("icon"), QStringLiteral("server"));
        root.appendChild(group);
        for (int c = 0; c < ChannelsPerDevice; ++c) {
            QDomElement item = doc.createElement(QStringLiteral("item"));
            item.setAttribute(QStringLiteral("text"), QStringLiteral("Camera %1").arg(c));
            item.setAttribute(QStringLiteral("icon"), QStringLiteral("camera"));
            item.setAttribute(QStringLiteral("object"), QStringLiteral("video..live..0..srv%1..%2").arg(d).arg(c));
            group.appendChild(item);
        }
    }
    return doc;
}

const QDomDocument& tree()
{
    static const QDomDocument doc = makeTree();
    return doc;
}

void BM_XmlTreeWidget(benchmark::State& state)
{
    CachedIcons icons;
    QXmlTreeWidget widget(nullptr, &icons);
    const QDomElement root = tree().documentElement();
    for (auto _ : state) {
        widget.setContent(root, false);
        benchmark::DoNotOptimize(widget.topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * Devices * (ChannelsPerDevice + 1));
}

// The anchor: the same walk with QTreeWidgetItem, the same flags, fonts and icons.
void addPlain(QTreeWidget* widget, QTreeWidgetItem* parent, const QDomElement& element, IconManagerInterface* icons)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(widget);
        item->setText(0, e.attribute(QStringLiteral("text")));
        const QString object = e.attribute(QStringLiteral("object"));
        if (!object.isEmpty()) {
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setData(0, Qt::UserRole, object);
        } else {
            item->setFlags(Qt::ItemIsEnabled);
            QFont font = item->font(0);
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() + 2);
            item->setFont(0, font);
        }
        item->setIcon(0, icons->icon(e.attribute(QStringLiteral("icon")), 0));
        addPlain(widget, item, e, icons);
    }
}

void BM_PlainTreeWidget(benchmark::State& state)
{
    CachedIcons icons;
    QTreeWidget widget;
    const QDomElement root = tree().documentElement();
    for (auto _ : state) {
        widget.clear();
        addPlain(&widget, nullptr, root, &icons);
        benchmark::DoNotOptimize(widget.topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * Devices * (ChannelsPerDevice + 1));
}

BENCHMARK(BM_XmlTreeWidget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTreeWidget)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
