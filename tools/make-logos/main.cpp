// Draws the window icon, the hint icon and the About picture: a simple
// shield badge with "МЗО" on it, in the program's own plain style.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const QColor SHIELD_FILL(0x1f, 0x4e, 0x79);
const QColor SHIELD_EDGE(0x9d, 0xc3, 0xe6);
const QColor TEXT_LIGHT(Qt::white);

// Callers paint over the image returned here, so whatever they leave untouched stays see-through
// in the saved PNG.
QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // QImage's constructor leaves the pixels uninitialised; without this fill the area round a
    // drawing would be garbage.
    image.fill(Qt::transparent);
    return image;
}

QFont bold_font(int pixel_size)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // A size in pixels, unlike one in points, does not change with the screen's DPI, so the
    // letters keep their proportion to the image.
    font.setPixelSize(pixel_size);
    return font;
}

// A shield with a flat top and a pointed bottom, inside `box`.
void draw_shield(QPainter& painter, const QRectF& box)
{
    // Every point below is a fraction of the box, so one shape serves both the 64 and the 72 pixel
    // badge.
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath shield;
    shield.moveTo(box.left() + 0.08 * w, box.top() + 0.06 * h);
    shield.lineTo(box.right() - 0.08 * w, box.top() + 0.06 * h);
    shield.lineTo(box.right() - 0.08 * w, box.top() + 0.52 * h);
    // Two mirrored curves run from the sides at 52% of the height to the tip at 96%, pulled
    // outwards by control points at 80%.
    shield.quadTo(box.right() - 0.10 * w, box.top() + 0.80 * h, box.center().x(), box.bottom() - 0.04 * h);
    shield.quadTo(box.left() + 0.10 * w, box.top() + 0.80 * h, box.left() + 0.08 * w, box.top() + 0.52 * h);
    shield.closeSubpath();

    // The edge is w / 24 wide, 3 pixels for a width of 72; the floor of 1.5 applies below a width
    // of 36. Half of the stroke falls outside the path, which the margins left above make room
    // for.
    painter.setPen(QPen(SHIELD_EDGE, qMax<qreal>(1.5, w / 24)));
    painter.setBrush(SHIELD_FILL);
    painter.drawPath(shield);

    painter.setPen(TEXT_LIGHT);
    painter.setFont(bold_font(qRound(h * 0.26)));
    painter.drawText(QRectF(box.left(), box.top() + 0.14 * h, w, 0.42 * h), Qt::AlignCenter,
                     QStringLiteral("МЗО"));
    // A thin bar under the letters: the event log's "lines".
    painter.setPen(QPen(SHIELD_EDGE, qMax<qreal>(1.0, h / 32)));
    painter.drawLine(QPointF(box.left() + 0.30 * w, box.top() + 0.64 * h),
                     QPointF(box.right() - 0.30 * w, box.top() + 0.64 * h));
}

QImage window_icon()
{
    QImage image = blank(64, 64);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw_shield(painter, QRectF(0, 0, 64, 64));
    return image;
}

QImage hint_icon()
{
    QImage image = blank(20, 20);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(SHIELD_EDGE, 1.2));
    painter.setBrush(SHIELD_FILL);
    // The one pixel margin holds the outer half of the 1.2 pixel edge, which would otherwise be
    // cut off.
    painter.drawEllipse(QRectF(1, 1, 18, 18));
    painter.setPen(TEXT_LIGHT);
    painter.setFont(bold_font(14));
    painter.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

QImage about_picture()
{
    QImage image = blank(200, 80);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw_shield(painter, QRectF(4, 4, 72, 72));
    // These words stand beside the badge on the transparent ground, so they take the dark fill
    // colour instead of the white used on the shield.
    painter.setPen(SHIELD_FILL);
    painter.setFont(bold_font(20));
    painter.drawText(QRectF(84, 10, 112, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Журнал"));
    painter.drawText(QRectF(84, 40, 112, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("МЗО-И"));
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, whose constructor picks the platform plugin; a
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object is built, since that takes Qt's own options out of argc
    // and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-logos <output directory>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // The initialisers draw the pictures here, after the application object that fonts need.
    const struct {
        const char* name;
        QImage image;
    } pictures[] = {
        {"varden-logo.png", window_icon()},
        {"hint_icon.png", hint_icon()},
        {"varden-main.png", about_picture()},
    };
    for (const auto& picture : pictures) {
        // The first failure ends the run with 1; pictures saved before it stay on disk.
        if (!picture.image.save(out.filePath(QString::fromLatin1(picture.name)), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", picture.name);
            return 1;
        }
    }
    return 0;
}
