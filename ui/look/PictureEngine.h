#pragma once

#include <QIconEngine>
#include <QString>

namespace ui {

// One of the program's pictures: drawn from its SVG (":/resources/<name>.svg") at any size, but at the sizes
// the window uses taken ready-made from the PNG the build drew with the same renderer
// (":/pictures/<name>-<pixels>.png"), so start-up neither reads nor draws any SVG. Still scalable: it
// names no fixed sizes, and every other size and screen scale is drawn anew.
class PictureEngine : public QIconEngine {
public:
    explicit PictureEngine(QString name);

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;

    // The file the build drew for pixels x pixels; empty when the build drew none at that size.
    QString preparedFile(int pixels) const;

private:
    QPixmap normalPixmap(const QSize &size) const;

    QString m_name;
};

} // namespace ui
