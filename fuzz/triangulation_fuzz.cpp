// Zones drawn by operators and stored on servers: any corner list must end, and give whole triangles.
#include "qtriangulation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QVector<QPointF> polygon;
    // Small integer grids find collinear and touching corners; raw doubles find the rest.
    const bool raw = size > 0 && (data[0] & 1);
    size_t i = 1;
    if (raw) {
        for (; i + 16 <= size && polygon.size() < 64; i += 16) {
            double x, y;
            std::memcpy(&x, data + i, 8);
            std::memcpy(&y, data + i + 8, 8);
            polygon.append(QPointF(x, y));
        }
    } else {
        for (; i + 2 <= size && polygon.size() < 64; i += 2)
            polygon.append(QPointF(static_cast<int8_t>(data[i]) % 16, static_cast<int8_t>(data[i + 1]) % 16));
    }
    QVector<QPointF> triangles;
    const bool ok = triangulatePolygon(polygon, triangles);
    if (triangles.size() % 3 != 0)
        std::abort();
    if (ok && polygon.size() >= 3 && triangles.size() != 3 * (polygon.size() - 2))
        std::abort();
    if (!ok && !triangles.isEmpty())
        std::abort();
    return 0;
}
