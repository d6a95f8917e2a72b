// Writes the program's window icon as PNG files for the icon theme:
//   tervalin_icons OUTPUT_DIR SIZE...
// makes OUTPUT_DIR/SIZExSIZE/apps/tervalin.png for every size. The picture is
// the same 32 x 32 flask the main window shows; whole multiples keep its
// pixels sharp, other sizes are smoothed.
#include "widgets/Glyphs.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("usage: tervalin_icons OUTPUT_DIR SIZE...\n", stderr);
        return 2;
    }
    const QImage source =
        tervalin::glyphs::flask().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    for (qsizetype i = 2; i < args.size(); ++i) {
        const int size = args.at(i).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "tervalin_icons: bad size %s\n", qPrintable(args.at(i)));
            return 2;
        }
        const Qt::TransformationMode mode =
            size % source.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
        const QImage image = source.scaled(size, size, Qt::IgnoreAspectRatio, mode);
        const QString dir = args.at(1) + QStringLiteral("/%1x%1/apps").arg(size);
        if (!QDir().mkpath(dir) || !image.save(dir + QStringLiteral("/tervalin.png"))) {
            std::fprintf(stderr, "tervalin_icons: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
