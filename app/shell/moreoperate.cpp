/*
 * Shows a small frameless pop-up with three links and opens what they lead to. Each label's click
 * reaches a slot that works out its target afresh through a static helper, then hands it to the
 * desktop's viewer or to the browser. Hiding is driven by PopupHider, whose timeout ends in
 * slot_timeout, while the bubble shape is masked on resize and drawn on paint.
 */
#include "moreoperate.h"
#include "ui_moreoperate.h"

#include "appstate.h"
#include "browser.h"
#include "pathmask.h"
#include "popuphider.h"
#include "userdialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>

MoreOperate::MoreOperate(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MoreOperate)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // Qt::Tool makes this a window of its own even when it has a parent, so parentWidget() still
    // gives the link slots an owner to pass on.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    connect(ui->ClickLabel_doc, &ClickLabel::signal_click, this, &MoreOperate::slot_clickDocLabel);
    connect(ui->ClickLabel_web, &ClickLabel::signal_click, this, &MoreOperate::slot_clickWebLabel);
    connect(ui->ClickLabel_help, &ClickLabel::signal_click, this, &MoreOperate::slot_clickHelpLabel);
    connect(new PopupHider(this, kHideDelayMs), &PopupHider::timeout, this, &MoreOperate::slot_timeout);
}

MoreOperate::~MoreOperate()
{
    delete ui;
}

// Beside the program in a build folder, in the data folder once installed.
QString MoreOperate::manualPath()
{
    const QString name = QStringLiteral("[QuvexaV3.0] 使用手册.pdf");
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    const QString installed = QCoreApplication::applicationDirPath()
        + QStringLiteral("/" QUVEXA_DATA_FROM_BIN "/") + name;
    // The installed copy is taken only when it exists and no file lies beside the program. With
    // neither present the path beside the program is returned, and that is the one openManual
    // names in its message.
    return !QFileInfo(beside).isFile() && QFileInfo(installed).isFile() ? QDir::cleanPath(installed) : beside;
}

QUrl MoreOperate::manualUrl()
{
    return QUrl::fromLocalFile(manualPath());
}

// The file is checked before the viewer is asked, so the user can tell a missing manual from one
// that could not be opened. A folder at that path counts as missing.
void MoreOperate::openManual(const QString &path, QWidget *parent)
{
    // This form is for the messages only; the check and the URL use path as it was given.
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        userDialogs().notice(QStringLiteral("找不到操作手册：%1").arg(shown), parent);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        userDialogs().notice(QStringLiteral("无法打开操作手册：%1").arg(shown), parent);
}

QUrl MoreOperate::webSiteUrl()
{
    // The host is read at each call, so a changed g_webSiteHost takes effect at the next click.
    return QUrl(QStringLiteral("http://%1").arg(g_webSiteHost), QUrl::TolerantMode);
}

QUrl MoreOperate::helpUrl()
{
    return QUrl(QStringLiteral("http://%1/faq.html").arg(g_webSiteHost), QUrl::TolerantMode);
}

void MoreOperate::slot_clickDocLabel()
{
    openManual(manualPath());
}

void MoreOperate::slot_clickWebLabel()
{
    openInBrowser(webSiteUrl(), parentWidget());
}

void MoreOperate::slot_clickHelpLabel()
{
    openInBrowser(helpUrl(), parentWidget());
}

void MoreOperate::slot_timeout()
{
    hide();
}

void MoreOperate::resizeEvent(QResizeEvent *)
{
    // The mask belongs to one size of the widget, so it has to be made again whenever that
    // changes.
    maskToBubble(this);
}

void MoreOperate::paintEvent(QPaintEvent *)
{
    paintBubble(this);
}
