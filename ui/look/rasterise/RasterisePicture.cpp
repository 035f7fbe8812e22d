// Build step: draws an SVG picture at the given sizes into PNG files, so the program shows the sizes it uses
// without reading and drawing the SVG at start-up.
// Usage: quillmere_rasterise <picture.svg> <output folder> <size>...  (writes <folder>/<name>-<size>.png)
#include "ui/look/PictureRender.h"

#include <QFileInfo>
#include <QImage>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s picture.svg output-folder size...\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a picture\n", argv[1]);
        return 1;
    }
    const QString name = QFileInfo(source).completeBaseName();
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString target = QStringLiteral("%1/%2-%3.png").arg(QString::fromLocal8Bit(argv[2]), name).arg(size);
        if (size <= 0 || !ui::renderPicture(renderer, QSize(size, size)).save(target, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[1], qPrintable(target));
            return 1;
        }
    }
    return 0;
}
