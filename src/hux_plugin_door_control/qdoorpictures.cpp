#include "qdoorpictures.h"

#include <algorithm>

VideoRendererTextureRGBInterface* QDoorPictures::picture(VideoRendererGlInterface* renderer, const QString& key,
    const QSize& size, const std::function<QImage()>& make)
{
    auto it = std::find_if(m_pictures.begin(), m_pictures.end(), [&](const Picture& p) { return p.key == key; });
    if (it != m_pictures.end()) {
        std::rotate(m_pictures.begin(), it, it + 1);
        return m_pictures.front().texture.get();
    }
    if (!renderer || size.isEmpty())
        return nullptr;
    std::unique_ptr<VideoRendererTextureRGBInterface> texture(renderer->createTextureRGB(size.width(), size.height()));
    if (!texture || !texture->update(make()))
        return nullptr;
    if (int(m_pictures.size()) >= Max)
        m_pictures.pop_back();
    m_pictures.insert(m_pictures.begin(), Picture { key, std::move(texture) });
    return m_pictures.front().texture.get();
}
