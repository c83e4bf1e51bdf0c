// Draws every image of app/resources/image from the table below and writes
// app/resources/images.qrc listing them.
//   QT_QPA_PLATFORM=offscreen quvexa-resourcegen <source>/app/resources
// Extend the table for new images; run again; commit the PNGs and the .qrc.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

// The value selects a case in drawGlyph, except that drawImage hands Steps, OverlapBars and
// AppIcon to functions of their own. A new value needs a case there or a branch in drawImage, or
// its image stays empty.
enum class Glyph {
    None,        // plain tinted plate
    Minus, Square, Restore, Cross, Dots, Person,
    Play, Pause, Pill, Speaker, SpeakerMuted, Folder, Volume,
    DropDocument, Film, Bars, UploadArrow, List, ButtonPlate,
    Plus, Trash, ArrowLeft,
    Steps,       // numbered circles joined by arrows; caption holds the steps, '|'-separated
    WordMark, Check,
    ArrowUp, ArrowDown,
    Knob,        // round slider handle: white disc in a coloured ring
    OverlapBars, // two subtitle bars; level 0 overlapping, 1 start first, 2 end first, 3 divided
    AppIcon,     // the program's icon: a "Q" badge over a subtitle bar on a dark tile
};

// Decides how many files main writes for a row and which suffixes it adds to the name. A Single
// row gets no suffix, so its name carries one itself where needed, as in "main/play_normal".
enum class Variants {
    Single,      // <name>.png
    NormalHover, // <name>_normal.png and <name>_hover.png
    NormalPress, // <name>_normal.png and <name>_press.png (hover colour)
};

struct ImageSpec {
    const char *name;   // path below image/, without ".png"
    int width;
    // The ratio of width to height also decides where drawImage puts a caption: beside the glyph
    // from 2.5 to 1 upwards, below it otherwise.
    int height;
    Glyph glyph;
    QRgb color;         // normal colour
    // Also colours the second file of a NormalPress row and the lower bar of OverlapBars. For
    // other Single rows it is not read.
    QRgb hoverColor;    // hover tint (NormalHover only)
    Variants variants;
    // UTF-8 text. On a ButtonPlate it is drawn across the plate, and on a wide image beside the
    // glyph. Steps splits it into one caption per circle. OverlapBars and AppIcon ignore it.
    const char *caption; // drawn under the glyph when not empty (CJK font)
    // Read by Volume as the number of lit bars and by OverlapBars as the case to picture; the
    // other glyphs ignore it.
    int level;          // glyph parameter (volume level 0..5)
};

const QRgb kIcon = qRgb(190, 190, 190);
// Besides serving as a table colour, this is fixed in drawSteps for the circles and their numbers,
// whatever colour the row gives.
const QRgb kAccent = qRgb(71, 179, 249);
const QRgb kDanger = qRgb(232, 72, 72);
const QRgb kTab = qRgb(170, 170, 170);
const QRgb kButton = qRgb(42, 120, 228);
const QRgb kButtonHover = qRgb(71, 150, 240);
const QRgb kListButton = qRgb(210, 210, 210);
const QRgb kSteps = qRgb(150, 150, 150);

// Row order does not affect images.qrc, because main sorts the file names. The resulting file
// names must be unique: a NormalHover row "a/b" next to a Single row "a/b_normal" would write one
// file twice and list it twice.
const ImageSpec kImages[] = {
    // Title bars (start, conversion, task and editing pages).
    {"titlebar/more", 32, 32, Glyph::Dots, kIcon, kAccent, Variants::NormalHover, "", 0},
    {"titlebar/personcenter", 32, 32, Glyph::Person, kIcon, kAccent, Variants::NormalHover, "", 0},
    {"titlebar/min", 24, 24, Glyph::Minus, kIcon, kAccent, Variants::NormalHover, "", 0},
    {"titlebar/restore", 24, 24, Glyph::Restore, kIcon, kAccent, Variants::NormalHover, "", 0},
    {"titlebar/max", 24, 24, Glyph::Square, kIcon, kAccent, Variants::NormalHover, "", 0},
    {"titlebar/close", 24, 24, Glyph::Cross, kIcon, kDanger, Variants::NormalHover, "", 0},
    // Player panel and status bar.
    {"main/play_normal", 32, 32, Glyph::Play, kIcon, kAccent, Variants::Single, "", 0},
    {"main/speed", 32, 32, Glyph::Pill, qRgb(90, 90, 90), qRgb(60, 60, 60), Variants::NormalHover, "", 0},
    {"main/unmute_normal", 32, 32, Glyph::Speaker, kIcon, kAccent, Variants::Single, "", 0},
    {"main/opendir", 23, 20, Glyph::Folder, kIcon, kAccent, Variants::NormalHover, "", 0},
    {"main/volume_0", 32, 32, Glyph::Volume, kIcon, kAccent, Variants::Single, "", 0},
    {"main/volume_1", 32, 32, Glyph::Volume, kIcon, kAccent, Variants::Single, "", 1},
    {"main/volume_2", 32, 32, Glyph::Volume, kIcon, kAccent, Variants::Single, "", 2},
    {"main/volume_3", 32, 32, Glyph::Volume, kIcon, kAccent, Variants::Single, "", 3},
    {"main/volume_4", 32, 32, Glyph::Volume, kIcon, kAccent, Variants::Single, "", 4},
    {"main/volume_5", 32, 32, Glyph::Volume, kIcon, kAccent, Variants::Single, "", 5},
    {"main/drag_right", 122, 93, Glyph::DropDocument, qRgb(150, 150, 150), kAccent, Variants::Single, "", 0},
    // Bottom tab bar: icon over caption, grey normal, blue when selected.
    {"bottom/one", 27, 38, Glyph::Film, kTab, kAccent, Variants::NormalHover, "媒体", 0},
    {"bottom/two", 27, 38, Glyph::Bars, kTab, kAccent, Variants::NormalHover, "字幕", 0},
    {"bottom/three", 27, 38, Glyph::UploadArrow, kTab, kAccent, Variants::NormalHover, "压制", 0},
    {"bottom/four", 55, 37, Glyph::List, kTab, kAccent, Variants::NormalHover, "任务管理", 0},
    // Message box.
    {"left/close", 24, 24, Glyph::Cross, kIcon, kDanger, Variants::NormalHover, "", 0},
    {"button/button", 90, 31, Glyph::ButtonPlate, kButton, kButtonHover, Variants::NormalHover, "", 0},
    // Start page: project list buttons and the quick-start area.
    {"left/new", 87, 20, Glyph::Plus, kListButton, kAccent, Variants::NormalHover, "新建工程", 0},
    {"left/open", 88, 20, Glyph::Folder, kListButton, kAccent, Variants::NormalHover, "打开工程", 0},
    {"left/delete", 117, 20, Glyph::Trash, kListButton, kAccent, Variants::NormalHover, "清空工程列表", 0},
    {"right/quickstart", 107, 20, Glyph::Play, kListButton, kAccent, Variants::Single, "快速开始", 0},
    {"right/return", 80, 20, Glyph::ArrowLeft, kListButton, kAccent, Variants::NormalHover, "返回", 0},
    {"right/video_bg", 140, 36, Glyph::Plus, kAccent, kAccent, Variants::Single, "添加音视频文件", 0},
    {"right/txt_bg", 140, 36, Glyph::Plus, kAccent, kAccent, Variants::Single, "添加字幕文本", 0},
    {"right/bg_one", 581, 140, Glyph::Steps, kSteps, kAccent, Variants::Single,
     "选择视频和字幕稿|云端自动对齐|校对后输出字幕", 0},
    {"right/bg_two", 581, 87, Glyph::Steps, kSteps, kAccent, Variants::Single,
     "选择视频|云端语音识别|校对后输出字幕", 0},
    // Editing page: title-bar logo and the job overlay's close button.
    {"bottom/close", 40, 49, Glyph::Cross, kIcon, kDanger, Variants::NormalHover, "", 0},
    // Start page: title-bar logo, check mark of the start-up tip's box.
    {"titlebar/logo1", 68, 41, Glyph::WordMark, kAccent, kAccent, Variants::Single, "", 0},
    {"table/ok_normal", 15, 15, Glyph::Check, kAccent, kAccent, Variants::Single, "", 0},
    // Subtitle table heading (overlap navigation; the start-up tip's check mark
    // above is the process button's normal look) and the player's drop zone.
    {"table/prev", 15, 20, Glyph::ArrowUp, qRgb(150, 150, 150), kAccent, Variants::NormalPress, "", 0},
    {"table/next", 15, 20, Glyph::ArrowDown, qRgb(150, 150, 150), kAccent, Variants::NormalPress, "", 0},
    {"table/ok_press", 15, 15, Glyph::Check, kButton, kButton, Variants::Single, "", 0},
    {"main/drag_left", 122, 93, Glyph::DropDocument, qRgb(150, 150, 150), kAccent, Variants::Single, "", 0},
    // Conversion page: combo drop-down arrow and check-box tick.
    {"arrow/arrow_normal", 12, 8, Glyph::ArrowDown, qRgb(200, 200, 200), kAccent, Variants::Single, "", 0},
    {"main/ok_normal", 15, 15, Glyph::Check, kAccent, kAccent, Variants::Single, "", 0},
    // Subtitle table row pop-up (colour tags: outline, filled when checked) and
    // the line split dialog.
    {"popmenu/gray_normal", 20, 20, Glyph::Square, qRgb(102, 102, 102), qRgb(102, 102, 102), Variants::Single, "", 0},
    {"popmenu/gray_hover", 20, 20, Glyph::ButtonPlate, qRgb(102, 102, 102), qRgb(102, 102, 102), Variants::Single, "", 0},
    {"popmenu/red_normal", 20, 20, Glyph::Square, qRgb(212, 49, 49), qRgb(212, 49, 49), Variants::Single, "", 0},
    {"popmenu/red_hover", 20, 20, Glyph::ButtonPlate, qRgb(212, 49, 49), qRgb(212, 49, 49), Variants::Single, "", 0},
    {"popmenu/yellow_normal", 20, 20, Glyph::Square, qRgb(255, 153, 7), qRgb(255, 153, 7), Variants::Single, "", 0},
    {"popmenu/yellow_hover", 20, 20, Glyph::ButtonPlate, qRgb(255, 153, 7), qRgb(255, 153, 7), Variants::Single, "", 0},
    {"popmenu/green_normal", 20, 20, Glyph::Square, qRgb(0, 158, 17), qRgb(0, 158, 17), Variants::Single, "", 0},
    {"popmenu/green_hover", 20, 20, Glyph::ButtonPlate, qRgb(0, 158, 17), qRgb(0, 158, 17), Variants::Single, "", 0},
    {"popmenu/blue_normal", 20, 20, Glyph::Square, qRgb(42, 120, 228), qRgb(42, 120, 228), Variants::Single, "", 0},
    {"popmenu/blue_hover", 20, 20, Glyph::ButtonPlate, qRgb(42, 120, 228), qRgb(42, 120, 228), Variants::Single, "", 0},
    {"button/cancel", 137, 44, Glyph::ButtonPlate, qRgb(160, 160, 160), qRgb(120, 120, 120), Variants::NormalPress, "取消", 0},
    {"button/split", 137, 46, Glyph::ButtonPlate, kButton, kButtonHover, Variants::NormalPress, "切分", 0},
    {"slider/slider_button", 32, 32, Glyph::Pill, kAccent, kAccent, Variants::Single, "", 0},
    // Player panel: pause and mute looks, the position slider's handle.
    {"main/appicon", 256, 256, Glyph::AppIcon, kAccent, kAccent, Variants::Single, "", 0},
    {"main/pause_normal", 32, 32, Glyph::Pause, kIcon, kAccent, Variants::Single, "", 0},
    {"main/mute_normal", 32, 32, Glyph::SpeakerMuted, kIcon, kAccent, Variants::Single, "", 0},
    {"slider/progress", 32, 32, Glyph::Knob, kAccent, qRgb(120, 200, 255), Variants::NormalHover, "", 0},
    // Editing page: floating bottom tools (boundary shift, zoom in, zoom out).
    {"bottom/switch", 27, 27, Glyph::Bars, kIcon, kAccent, Variants::NormalPress, "", 0},
    {"bottom/zoomin", 27, 27, Glyph::Plus, kIcon, kAccent, Variants::NormalPress, "", 0},
    {"bottom/zoomout", 27, 27, Glyph::Minus, kIcon, kAccent, Variants::NormalPress, "", 0},
    // Overlap resolution and boundary shift dialogs: pictures of the rules,
    // the apply and confirm buttons.
    {"overlay/one_bg", 459, 49, Glyph::OverlapBars, qRgb(0, 158, 17), qRgb(212, 49, 49), Variants::Single, "", 0},
    {"overlay/two_bg", 459, 53, Glyph::OverlapBars, qRgb(0, 158, 17), qRgb(212, 49, 49), Variants::Single, "", 1},
    {"overlay/three_bg", 459, 49, Glyph::OverlapBars, qRgb(0, 158, 17), qRgb(212, 49, 49), Variants::Single, "", 2},
    {"overlay/four_bg", 459, 53, Glyph::OverlapBars, qRgb(0, 158, 17), qRgb(212, 49, 49), Variants::Single, "", 3},
    {"button/apply", 137, 45, Glyph::ButtonPlate, kButton, kButtonHover, Variants::NormalPress, "应用", 0},
    {"button/confirm", 137, 45, Glyph::ButtonPlate, kButton, kButtonHover, Variants::NormalPress, "确认", 0},
    // Task page: tool row and the table's add-script button.
    {"batch/start", 25, 40, Glyph::Play, kIcon, kAccent, Variants::NormalPress, "", 0},
    {"batch/pause", 25, 40, Glyph::Pause, kIcon, kAccent, Variants::NormalPress, "", 0},
    {"batch/allstart", 49, 40, Glyph::Play, kIcon, kAccent, Variants::NormalPress, "全部", 0},
    {"batch/allpause", 49, 40, Glyph::Pause, kIcon, kAccent, Variants::NormalPress, "全部", 0},
    {"batch/delete", 25, 40, Glyph::Trash, kIcon, kDanger, Variants::NormalPress, "", 0},
    {"batch/cleartmp", 49, 40, Glyph::Cross, kIcon, kAccent, Variants::NormalHover, "缓存", 0},
    {"batch/addmedia", 112, 24, Glyph::Plus, kAccent, kButtonHover, Variants::NormalPress, "添加音视频", 0},
    {"batch/addtxt_normal", 112, 24, Glyph::Plus, kAccent, kAccent, Variants::Single, "添加文本", 0},
};

// Used for captions and step numbers. The Latin lettering of WordMark and AppIcon asks for DejaVu
// Sans instead.
const char kCjkFamily[] = "WenQuanYi Micro Hei";

// Draws one glyph centred in box, which may be just a part of the image when drawImage has set
// room aside for a caption. Most shapes are built from the centre c and the half-extent r, so they
// scale with the box. The painter's pen, brush and sometimes font are left changed, so a caller
// that draws afterwards must set its own.
void drawGlyph(QPainter &p, const QRectF &box, Glyph glyph, const QColor &color, int level)
{
    // The shorter side sets the scale, so a glyph keeps its proportions in a box that is not
    // square. For the 23 by 20 folder s is 20 and r is 6.
    const qreal s = qMin(box.width(), box.height());
    const QPointF c = box.center();
    // Strokes are a twelfth of the size but at least 1.5 pixels, which applies below s = 18. A 32
    // pixel box gets about 2.67, a 15 pixel box 1.5 instead of 1.25.
    QPen pen(color, qMax<qreal>(1.5, s / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal r = s * 0.3;
    switch (glyph) {
    case Glyph::None:
        break;
    case Glyph::Minus:
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        break;
    case Glyph::Square:
        p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
        break;
    case Glyph::Restore:
        // The front window reaches from -r to 0.4r across and from -0.4r to r down. The polyline
        // below starts on its top edge and ends on its right edge, so the back window shows just
        // the part that the front one does not cover.
        p.drawRect(QRectF(c.x() - r, c.y() - r * 0.4, r * 1.4, r * 1.4));
        p.drawPolyline(QPolygonF({QPointF(c.x() - r * 0.4, c.y() - r * 0.4), QPointF(c.x() - r * 0.4, c.y() - r),
                                  QPointF(c.x() + r, c.y() - r), QPointF(c.x() + r, c.y() + r * 0.4),
                                  QPointF(c.x() + r * 0.4, c.y() + r * 0.4)}));
        break;
    case Glyph::Cross:
        p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
        p.drawLine(QPointF(c.x() + r, c.y() - r), QPointF(c.x() - r, c.y() + r));
        break;
    case Glyph::Dots:
        // Filled shapes switch the pen off, otherwise the outline would make them half a stroke
        // larger on each side.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(c.x() + i * r, c.y()), s / 14.0 + 0.5, s / 14.0 + 0.5);
        break;
    case Glyph::Person:
        p.drawEllipse(QPointF(c.x(), c.y() - r * 0.55), r * 0.5, r * 0.5);
        // drawArc counts in sixteenths of a degree, so this is the upper half of the ellipse: the
        // shoulders. They peak at 0.05r below the centre, just under the head, which ends at 0.05r
        // above it.
        p.drawArc(QRectF(c.x() - r, c.y() + r * 0.05, 2 * r, 2 * r * 0.9), 0, 180 * 16);
        break;
    case Glyph::Play: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(c.x() - r * 0.7, c.y() - r), QPointF(c.x() + r, c.y()),
                                 QPointF(c.x() - r * 0.7, c.y() + r)}));
        break;
    }
    case Glyph::Knob:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The coloured disc goes first and the white one over it, leaving a ring. At 32 pixels the
        // radii are 9.6 and 5.44, so the ring is about 4.2 wide.
        p.drawEllipse(c, s * 0.3, s * 0.3);
        p.setBrush(Qt::white);
        p.drawEllipse(c, s * 0.17, s * 0.17);
        break;
    case Glyph::Pause:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The two bars cover -0.8r to -0.25r and 0.25r to 0.8r, which keeps them symmetric about
        // the centre with a gap of 0.5r.
        p.drawRect(QRectF(c.x() - r * 0.8, c.y() - r, r * 0.55, 2 * r));
        p.drawRect(QRectF(c.x() + r * 0.25, c.y() - r, r * 0.55, 2 * r));
        break;
    case Glyph::Pill:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // At 32 pixels the plate is 30 wide and about 17.9 high. The corner radius of 8 is close
        // to half that height, which gives the rounded ends.
        p.drawRoundedRect(box.adjusted(1, s * 0.22, -1, -s * 0.22), s * 0.25, s * 0.25);
        break;
    case Glyph::Speaker:
    case Glyph::SpeakerMuted:
    case Glyph::Volume: {
        QPainterPath body;
        // The speaker's outline runs from the small box on the left to the cone, whose wide edge
        // stands on the centre line. The space right of the centre is left for the mute cross, the
        // sound waves or the volume bars.
        body.moveTo(c.x() - r * 1.1, c.y() - r * 0.35);
        body.lineTo(c.x() - r * 0.6, c.y() - r * 0.35);
        body.lineTo(c.x(), c.y() - r);
        body.lineTo(c.x(), c.y() + r);
        body.lineTo(c.x() - r * 0.6, c.y() + r * 0.35);
        body.lineTo(c.x() - r * 1.1, c.y() + r * 0.35);
        body.closeSubpath();
        p.setBrush(color);
        p.drawPath(body);
        // The arcs and the mute cross are strokes, so the fill used for the body is switched off
        // again.
        p.setBrush(Qt::NoBrush);
        if (glyph == Glyph::SpeakerMuted) {
            p.drawLine(QPointF(c.x() + r * 0.3, c.y() - r * 0.4), QPointF(c.x() + r, c.y() + r * 0.4));
            p.drawLine(QPointF(c.x() + r, c.y() - r * 0.4), QPointF(c.x() + r * 0.3, c.y() + r * 0.4));
        } else {
            // Volume gets no waves because its bars take the same place.
            const int waves = glyph == Glyph::Speaker ? 2 : 0;
            for (int i = 1; i <= waves; ++i) {
                const qreal wr = r * 0.45 * i;
                // Starting at -50 degrees and spanning 100 centres the arc on the right-hand side.
                // The second wave has twice the radius of the first.
                p.drawArc(QRectF(c.x() - wr + r * 0.1, c.y() - wr, 2 * wr, 2 * wr), -50 * 16, 100 * 16);
            }
            if (glyph == Glyph::Volume) {
                // Five rising bars, the first `level` lit.
                for (int i = 0; i < 5; ++i) {
                    // Bars grow by 0.35r a step and share the baseline c.y + r. At 32 pixels,
                    // where r is 9.6, they are 3.36 to 16.8 high. The last one ends 1.63r right of
                    // the centre, about 15.6 of the 16 pixels there, so wider spacing would cut it
                    // off.
                    const qreal h = r * 0.35 * (i + 1);
                    const QRectF bar(c.x() + r * 0.25 + i * r * 0.3, c.y() + r - h, r * 0.18, h);
                    QColor barColor = color;
                    // Bars from index level on are dimmed, not left out, so the full scale stays
                    // visible. Level 0 dims all five, level 2 lights the bars 0 and 1, level 5
                    // lights all.
                    if (i >= level)
                        barColor.setAlpha(70);
                    p.fillRect(bar, barColor);
                }
            }
        }
        break;
    }
    case Glyph::Folder: {
        QPainterPath path;
        // The outline is 2.6r wide and 2r high. The tab takes the left 40 percent of the top edge,
        // then slopes down by a fifth of the height to the lid.
        const QRectF f(c.x() - r * 1.3, c.y() - r, r * 2.6, r * 2);
        path.moveTo(f.left(), f.bottom());
        path.lineTo(f.left(), f.top());
        path.lineTo(f.left() + f.width() * 0.4, f.top());
        path.lineTo(f.left() + f.width() * 0.5, f.top() + f.height() * 0.2);
        path.lineTo(f.right(), f.top() + f.height() * 0.2);
        path.lineTo(f.right(), f.bottom());
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Glyph::DropDocument: {
        // A document with a folded corner and a downward arrow into it.
        QPen dash(color, 2, Qt::DashLine);
        // The dashed pen is separate from pen, which keeps its round caps and solid line for the
        // page and the arrow drawn next.
        p.setPen(dash);
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 8, 8);
        pen.setWidthF(2.5);
        p.setPen(pen);
        // Page and arrow have fixed pixel sizes, unlike the shapes built from r. They suit the 122
        // by 93 images of the table: the arrow reaches 37 right of the centre, where 61 are
        // available. A much smaller image would need other numbers.
        const QRectF doc(c.x() - 16, c.y() - 24, 32, 42);
        QPainterPath page;
        page.moveTo(doc.left(), doc.top());
        page.lineTo(doc.right() - 10, doc.top());
        // Cutting 10 pixels off diagonally forms the folded corner.
        page.lineTo(doc.right(), doc.top() + 10);
        page.lineTo(doc.right(), doc.bottom());
        page.lineTo(doc.left(), doc.bottom());
        page.closeSubpath();
        p.drawPath(page);
        // Three text lines at 16, 23 and 30 below the page's top, inset by 7 on both sides.
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(doc.left() + 7, doc.top() + 16 + i * 7), QPointF(doc.right() - 7, doc.top() + 16 + i * 7));
        p.drawLine(QPointF(c.x() + 30, c.y() - 20), QPointF(c.x() + 30, c.y() + 10));
        p.drawPolyline(QPolygonF({QPointF(c.x() + 23, c.y() + 3), QPointF(c.x() + 30, c.y() + 10),
                                  QPointF(c.x() + 37, c.y() + 3)}));
        break;
    }
    case Glyph::Film: {
        const QRectF f(c.x() - r * 1.2, c.y() - r, r * 2.4, r * 2);
        p.drawRect(f);
        // The lines at a quarter and three quarters of the width mark off the strips at the film's
        // edges.
        p.drawLine(QPointF(f.left() + f.width() * 0.25, f.top()), QPointF(f.left() + f.width() * 0.25, f.bottom()));
        p.drawLine(QPointF(f.right() - f.width() * 0.25, f.top()), QPointF(f.right() - f.width() * 0.25, f.bottom()));
        break;
    }
    case Glyph::Bars:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (int i = 0; i < 3; ++i) {
            // The heights are 0.8r, 1.4r and 2r on the common baseline c.y + r, so the last bar
            // just reaches c.y - r. With steps of 0.75r and a width of 0.5r the group spans
            // exactly -r to r.
            const qreal h = r * (0.8 + 0.6 * i);
            p.drawRect(QRectF(c.x() - r + i * r * 0.75, c.y() + r - h, r * 0.5, h));
        }
        break;
    case Glyph::UploadArrow:
        // The shaft ends at 0.6r, which leaves a gap above the base line at r.
        p.drawLine(QPointF(c.x(), c.y() + r * 0.6), QPointF(c.x(), c.y() - r));
        p.drawPolyline(QPolygonF({QPointF(c.x() - r * 0.7, c.y() - r * 0.3), QPointF(c.x(), c.y() - r),
                                  QPointF(c.x() + r * 0.7, c.y() - r * 0.3)}));
        p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() + r));
        break;
    case Glyph::List:
        for (int i = -1; i <= 1; ++i) {
            // A single point takes its size and shape from the pen: the round cap turns it into a
            // bullet as wide as the stroke.
            p.drawPoint(QPointF(c.x() - r, c.y() + i * r * 0.7));
            p.drawLine(QPointF(c.x() - r * 0.5, c.y() + i * r * 0.7), QPointF(c.x() + r, c.y() + i * r * 0.7));
        }
        break;
    case Glyph::Plus:
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        break;
    case Glyph::Trash:
        // From top to bottom the strokes are the handle at -r, the lid at -0.7r and a can that is
        // open at the top and narrows towards its base.
        p.drawLine(QPointF(c.x() - r * 1.1, c.y() - r * 0.7), QPointF(c.x() + r * 1.1, c.y() - r * 0.7));
        p.drawLine(QPointF(c.x() - r * 0.35, c.y() - r), QPointF(c.x() + r * 0.35, c.y() - r));
        p.drawPolyline(QPolygonF({QPointF(c.x() - r * 0.8, c.y() - r * 0.5), QPointF(c.x() - r * 0.6, c.y() + r),
                                  QPointF(c.x() + r * 0.6, c.y() + r), QPointF(c.x() + r * 0.8, c.y() - r * 0.5)}));
        break;
    case Glyph::ArrowLeft:
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        p.drawPolyline(QPolygonF({QPointF(c.x() - r * 0.3, c.y() - r * 0.7), QPointF(c.x() - r, c.y()),
                                  QPointF(c.x() - r * 0.3, c.y() + r * 0.7)}));
        break;
    // drawImage sends Steps to drawSteps and returns, so through that path this branch draws the
    // WordMark.
    case Glyph::Steps:
    case Glyph::WordMark: {
        // A round badge with a "Q", then the program's name.
        const qreal d = box.height() * 0.55;
        // For the 68 by 41 logo d is 22.55, so the badge ends at x = 23.55 and the name has about
        // 42 pixels from x = 25.55 on.
        const QRectF badge(box.left() + 1, c.y() - d / 2, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(badge);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(int(d * 0.7));
        p.setFont(font);
        p.setPen(QColor(35, 62, 83));
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("Q"));
        const QRectF word(badge.right() + 2, box.top(), box.right() - badge.right() - 2, box.height());
        int size = 14;
        // Tries pixel sizes from 14 downwards until the name fits. The post-decrement leaves size
        // one below the size being measured, so the smallest one tried is 7; that one is used even
        // if the name is still wider than its space.
        do {
            font.setPixelSize(size--);
        } while (size > 6 && QFontMetricsF(font).horizontalAdvance(QStringLiteral("uvexa")) > word.width());
        p.setFont(font);
        // The name has a fixed light colour; the row's colour reaches the badge alone.
        p.setPen(QColor(230, 236, 240));
        p.drawText(word, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("uvexa"));
        break;
    }
    case Glyph::Check:
        // A fixed width of 2 replaces the computed one, which would be 1.5 for the 15 pixel check
        // marks.
        pen.setWidthF(2);
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(c.x() - s * 0.3, c.y()), QPointF(c.x() - s * 0.08, c.y() + s * 0.25),
                                  QPointF(c.x() + s * 0.32, c.y() - s * 0.25)}));
        break;
    case Glyph::ArrowUp:
    case Glyph::ArrowDown: {
        // y grows downwards, so -1 puts the tip above the base. For the 15 by 20 arrow up r is
        // 4.5: the base lies at y = 12.7 and the tip at 6.4.
        const qreal dir = glyph == Glyph::ArrowUp ? -1 : 1;
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(c.x() - r * 1.2, c.y() - dir * r * 0.6),
                                 QPointF(c.x() + r * 1.2, c.y() - dir * r * 0.6),
                                 QPointF(c.x(), c.y() + dir * r * 0.8)}));
        break;
    }
    // drawImage handles these two before calling here, since their functions need the whole table
    // row and not just a box and a colour.
    case Glyph::OverlapBars:
    case Glyph::AppIcon:
        break;
    case Glyph::ButtonPlate: {
        // The lowest 3 pixels are a darker lip, left uncovered by the caption.
        p.setPen(Qt::NoPen);
        // darker(150) divides the brightness by 1.5, so kButton's strongest channel falls from 228
        // to 152. This full-size plate goes first; the plate in the row's colour covers it except
        // for the lip.
        p.setBrush(QColor(color).darker(150));
        p.drawRoundedRect(box, 3, 3);
        p.setBrush(color);
        p.drawRoundedRect(box.adjusted(0, 0, 0, -3), 3, 3);
        break;
    }
    }
}

// Numbered circles over their captions, joined by arrows.
void drawSteps(QPainter &p, const ImageSpec &entry, const QColor &color)
{
    // The number of parts sets the number of circles, so a step is added by extending the caption
    // alone.
    const QStringList steps = QString::fromUtf8(entry.caption).split(QLatin1Char('|'));
    // Equal columns across the width: three steps in 581 pixels get about 193.7 each.
    const qreal slot = qreal(entry.width) / steps.size();
    // The circle is 45 percent of the height but at most 48. An image 140 high would give 63 and
    // gets 48; one 87 high gets 39.15.
    const qreal d = qMin<qreal>(entry.height * 0.45, 48);
    const qreal captionHeight = 22;
    // Centres the stack of circle, gap of 8 and caption vertically: (140 - 48 - 8 - 22) / 2 = 31.
    const qreal top = (entry.height - d - 8 - captionHeight) / 2;
    QFont font(QString::fromLatin1(kCjkFamily));
    font.setPixelSize(14);
    QFont number = font;
    number.setPixelSize(int(d * 0.5));
    number.setBold(true);
    for (int i = 0; i < steps.size(); ++i) {
        const qreal cx = slot * (i + 0.5);
        const QRectF circle(cx - d / 2, top, d, d);
        p.setPen(QPen(QColor(kAccent), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
        p.setFont(number);
        p.setPen(QColor(kAccent));
        p.drawText(circle, Qt::AlignCenter, QString::number(i + 1));
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(slot * i, top + d + 8, slot, captionHeight), Qt::AlignCenter, steps.at(i));
        // The last step has no successor, so no arrow follows it.
        if (i + 1 < steps.size()) {
            const qreal y = top + d / 2;
            // The arrow keeps 14 pixels away from both circles. With a slot of 193.67 and d = 48
            // the first one runs from x = 134.8 to 252.5, and the next circle begins at 266.5.
            const qreal x0 = cx + d / 2 + 14;
            const qreal x1 = cx + slot - d / 2 - 14;
            p.setPen(QPen(color, 2, Qt::DashLine));
            p.drawLine(QPointF(x0, y), QPointF(x1 - 4, y));
            // The head needs a solid pen, since dashes would break up its short strokes. The shaft
            // stops 4 pixels before the tip so that it does not stick out.
            p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(x1 - 7, y - 6), QPointF(x1, y), QPointF(x1 - 7, y + 6)}));
        }
    }
}

// A first line's bar over a second line's bar on one time track.
void drawOverlapBars(QPainter &p, const ImageSpec &entry)
{
    const qreal w = entry.width;
    const qreal barHeight = 12;
    // Centres two bars and the gap of 6 between them: 9.5 for a height of 49, 11.5 for 53.
    const qreal top = (entry.height - 2 * barHeight - 6) / 2;
    // Both values are fractions of the width. Level 0 keeps them, so the bars overlap from 0.45 to
    // 0.6. Level 1 ends the first bar at 0.45, level 2 starts the second at 0.6, and level 3 makes
    // both meet at the midpoint 0.525.
    qreal firstEnd = 0.6;
    qreal secondStart = 0.45;
    if (entry.level == 1)
        firstEnd = secondStart;
    else if (entry.level == 2)
        secondStart = firstEnd;
    else if (entry.level == 3)
        firstEnd = secondStart = 0.525;
    p.setPen(QPen(QColor(200, 200, 200), 1));
    p.drawLine(QPointF(0, entry.height - 2), QPointF(w, entry.height - 2));
    p.setPen(Qt::NoPen);
    // The outer ends stay at 0.08 and 0.92 for every level, so the pictures differ in the middle
    // alone.
    const QRectF first(w * 0.08, top, w * (firstEnd - 0.08), barHeight);
    const QRectF second(w * secondStart, top + barHeight + 6, w * (0.92 - secondStart), barHeight);
    p.setBrush(QColor(entry.color));
    p.drawRoundedRect(first, 3, 3);
    // The row's second colour serves the lower bar here and not a hover look, as these rows are
    // Single.
    p.setBrush(QColor(entry.hoverColor));
    p.drawRoundedRect(second, 3, 3);
    // True for level 0 alone, as the other levels make the two values equal. The shade goes on
    // last and is translucent, so it darkens both bars and the gap between them where they share
    // time.
    if (firstEnd > secondStart) {
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRect(QRectF(w * secondStart, top, w * (firstEnd - secondStart), 2 * barHeight + 6));
    }
}

// Positions and sizes are fractions of the width, and the height is not read, so the row has to be
// square, as the 256 by 256 one is.
void drawAppIcon(QPainter &p, const ImageSpec &entry, const QColor &accent)
{
    const qreal w = entry.width;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(35, 62, 83));
    p.drawRoundedRect(QRectF(w * 0.04, w * 0.04, w * 0.92, w * 0.92), w * 0.18, w * 0.18);
    const QRectF badge(w * 0.22, w * 0.12, w * 0.56, w * 0.56);
    p.setBrush(accent);
    p.drawEllipse(badge);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(int(w * 0.4));
    p.setFont(font);
    // The letter takes the tile's colour, which makes it look cut out of the badge.
    p.setPen(QColor(35, 62, 83));
    p.drawText(badge, Qt::AlignCenter, QStringLiteral("Q"));
    // Two subtitle lines under the badge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 236, 240));
    // The corner radius is half the bar's height, which gives fully round ends. Both bars are
    // centred and begin below the badge, which ends at 0.68.
    p.drawRoundedRect(QRectF(w * 0.18, w * 0.74, w * 0.64, w * 0.06), w * 0.03, w * 0.03);
    p.drawRoundedRect(QRectF(w * 0.28, w * 0.84, w * 0.44, w * 0.05), w * 0.025, w * 0.025);
}

// Renders one row in the given colour. The colour is a parameter, not taken from entry, so that
// main can draw the same row twice for its two files. Glyphs with a layout of their own and
// captioned plates return early; the rest shrink glyphBox to make room for a caption and end in
// drawGlyph.
QImage drawImage(const ImageSpec &entry, QRgb color)
{
    QImage image(entry.width, entry.height, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, so it must be cleared before
    // anything is blended onto it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRectF glyphBox(0, 0, entry.width, entry.height);
    const QString caption = QString::fromUtf8(entry.caption);
    // This has to come before the caption placement below, which would draw the text with its
    // separators as one line.
    if (entry.glyph == Glyph::Steps) {
        drawSteps(p, entry, QColor(color));
        return image;
    }
    if (entry.glyph == Glyph::OverlapBars) {
        drawOverlapBars(p, entry);
        return image;
    }
    if (entry.glyph == Glyph::AppIcon) {
        drawAppIcon(p, entry, QColor(color));
        return image;
    }
    // Plates without a caption, such as the colour tags, skip this branch and are drawn by the
    // last call.
    if (entry.glyph == Glyph::ButtonPlate && !caption.isEmpty()) {
        // Push button: the caption in white across the plate.
        drawGlyph(p, glyphBox, entry.glyph, QColor(color), entry.level);
        QFont font(QString::fromLatin1(kCjkFamily));
        font.setPixelSize(16);
        p.setFont(font);
        p.setPen(Qt::white);
        // Leaving out the bottom 3 pixels centres the text on the plate's face and not on face and
        // lip together.
        p.drawText(glyphBox.adjusted(0, 0, 0, -3), Qt::AlignCenter, caption);
        return image;
    }
    // Whole-number form of width >= 2.5 * height. "left/new" at 87 by 20 gives 174 >= 100, so its
    // caption goes beside the glyph; "bottom/four" at 55 by 37 gives 110 < 185, so its caption
    // goes below.
    if (!caption.isEmpty() && entry.width * 2 >= entry.height * 5) {
        // Wide button: glyph on the left, caption beside it.
        glyphBox = QRectF(0, 0, entry.height, entry.height);
        QFont font(QString::fromLatin1(kCjkFamily));
        font.setPixelSize(entry.height <= 24 ? 13 : 14);
        p.setFont(font);
        p.setPen(QColor(color));
        p.drawText(QRectF(entry.height + 2, 0, entry.width - entry.height - 2, entry.height),
                   Qt::AlignLeft | Qt::AlignVCenter, caption);
    } else if (!caption.isEmpty()) {
        const qreal captionHeight = 13;
        // Reserves 13 pixels for the caption and 1 as a gap. For 27 by 38 that leaves 24, and
        // since 27 is wider the box becomes a 24 pixel square starting at x = 1.5, centred over
        // the text.
        glyphBox.setHeight(entry.height - captionHeight - 1);
        if (glyphBox.width() > glyphBox.height())
            glyphBox = QRectF((entry.width - glyphBox.height()) / 2, 0, glyphBox.height(), glyphBox.height());
        QFont font(QString::fromLatin1(kCjkFamily));
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(QColor(color));
        p.drawText(QRectF(0, entry.height - captionHeight, entry.width, captionHeight), Qt::AlignCenter, caption);
    }
    // Without a caption glyphBox is still the whole image. The caption is already drawn by now, so
    // the pen and font that drawGlyph sets cannot affect it.
    drawGlyph(p, glyphBox, entry.glyph, QColor(color), entry.level);
    return image;
}

// Writes one PNG below root/image and, once that has succeeded, adds its path to written, so the
// list names just files that were saved.
bool save(const QImage &image, const QDir &root, const QString &relative, QStringList &written)
{
    const QString path = root.filePath(QStringLiteral("image/") + relative);
    // relative contains a subfolder such as "titlebar", which may not exist yet. mkpath creates
    // missing parents too and accepts a folder that is already there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    // The path is relative to root, where images.qrc is written, because rcc looks up listed files
    // from the folder of the .qrc. With the prefix "/" the same path becomes the resource name,
    // for example :/image/titlebar/more_normal.png.
    written << QStringLiteral("image/") + relative;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Fonts and text drawing need the application object. It also removes Qt's own options, such
    // as -platform, from argc, so the check below counts what is left.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <app/resources folder>\n", argv[0]);
        // Wrong usage exits with 2, a failed write with 1.
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    QStringList written;
    for (const ImageSpec &entry : kImages) {
        const QString name = QString::fromLatin1(entry.name);
        bool ok = true;
        if (entry.variants == Variants::Single) {
            ok = save(drawImage(entry, entry.color), root, name + QStringLiteral(".png"), written);
        } else {
            // NormalPress and NormalHover differ in this suffix alone; both draw the second file
            // in hoverColor.
            const QString second = entry.variants == Variants::NormalPress ? QStringLiteral("_press.png")
                                                                          : QStringLiteral("_hover.png");
            // If the first file fails, && skips drawing and saving the second.
            ok = save(drawImage(entry, entry.color), root, name + QStringLiteral("_normal.png"), written)
                && save(drawImage(entry, entry.hoverColor), root, name + second, written);
        }
        // Stops before images.qrc is opened, so an earlier list stays as it was. Images already
        // written in this run remain.
        if (!ok)
            return 1;
    }
    // Sorting makes the list independent of the table's order, so moving rows does not change
    // images.qrc.
    written.sort();
    QFile qrc(root.filePath(QStringLiteral("images.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write images.qrc\n");
        return 1;
    }
    // The stream buffers its text and flushes when destroyed. Being declared after qrc it is
    // destroyed first, while the file is still open; the order of the two must stay.
    QTextStream out(&qrc);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    // Names are written without XML escaping, so names in the table must not contain characters
    // such as & or <.
    for (const QString &file : qAsConst(written))
        out << "    <file>" << file << "</file>\n";
    out << "</qresource>\n</RCC>\n";
    // Counts files, not table rows: a row with two variants adds 2.
    std::printf("%d images written\n", int(written.size()));
    return 0;
}
