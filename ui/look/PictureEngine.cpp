#include "ui/look/PictureEngine.h"

#include "ui/look/PictureRender.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace ui {

PictureEngine::PictureEngine(QString name)
    : m_name(std::move(name))
{}

QString PictureEngine::preparedFile(int pixels) const
{
    const QString file = QStringLiteral(":/pictures/%1-%2.png").arg(m_name).arg(pixels);
    return QFile::exists(file) ? file : QString();
}

QPixmap PictureEngine::normalPixmap(const QSize &size) const
{
    if (size.width() == size.height()) {
        if (const QString prepared = preparedFile(size.width()); !prepared.isEmpty())
            return QPixmap(prepared);
    }
    QSvgRenderer renderer(QStringLiteral(":/resources/%1.svg").arg(m_name));
    return renderer.isValid() ? QPixmap::fromImage(renderPicture(renderer, size)) : QPixmap();
}

// The disabled, active and selected looks are made from the normal picture by the style, as for any icon.
QPixmap PictureEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State)
{
    const QString cacheKey =
        QStringLiteral("quillmere-picture/%1/%2x%3/%4").arg(m_name).arg(size.width()).arg(size.height()).arg(int(mode));
    QPixmap pixmap;
    if (QPixmapCache::find(cacheKey, &pixmap))
        return pixmap;
    pixmap = normalPixmap(size);
    if (!pixmap.isNull() && mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QStyleOption option(0);
        option.palette = QGuiApplication::palette();
        if (const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, pixmap, &option); !styled.isNull())
            pixmap = styled;
    }
    if (!pixmap.isNull())
        QPixmapCache::insert(cacheKey, pixmap);
    return pixmap;
}

void PictureEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    QSize pixels = rect.size();
    if (painter->device())
        pixels *= painter->device()->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(pixels, mode, state));
}

QSize PictureEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return pixmap(size, mode, state).size();
}

QList<QSize> PictureEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    return {};
}

QIconEngine *PictureEngine::clone() const
{
    return new PictureEngine(m_name);
}

QString PictureEngine::key() const
{
    return QStringLiteral("QuillmerePicture");
}

} // namespace ui
