#include "app/about_dialog.h"

#include "core/error_report.h"
#include "platform/shell.h"
#include "tavorin_version.h"
#include "ui/app_styler.h"
#include "ui/glow_button.h"
#include "ui/panel_styler.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

// The build passes the maker's details (cmake/TavorinMaker.cmake); the fallbacks are the same
// placeholders, for a target that does not call tavorin_maker_definitions().
#ifndef TAVORIN_MAKER_WEB_ADDRESS
#define TAVORIN_MAKER_WEB_ADDRESS "www.orlandis.example"
#endif
#ifndef TAVORIN_MAKER_MAIL_ADDRESS
#define TAVORIN_MAKER_MAIL_ADDRESS "info@orlandis.example"
#endif
#ifndef TAVORIN_MAKER_NOTICE
#define TAVORIN_MAKER_NOTICE "© Orlandis. Alle Rechte vorbehalten."
#endif

namespace tavorin {
namespace {

QLabel* addLabel(QLabel* label, const char* name, int left, int top, int pointSize, bool bold) {
    label->setObjectName(QString::fromLatin1(name));
    // Shown exactly as given: an address is no mark-up.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->adjustSize();
    label->move(left, top);
    return label;
}

void styleAsLink(QLabel* label) {
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    label->adjustSize();
}

// One board button of the logo: a status strip and a name panel with two text lines.
void paintBoardButton(QPainter& painter, const QRectF& area, const QColor& status,
                      const QColor& statusTo) {
    const QRectF strip(area.left(), area.top(), 9, area.height());
    QLinearGradient stripFill(strip.topLeft(), strip.bottomLeft());
    stripFill.setColorAt(0, status);
    stripFill.setColorAt(1, statusTo);
    painter.setPen(Qt::NoPen);
    painter.setBrush(stripFill);
    painter.drawRoundedRect(strip, 2, 2);

    const QRectF name(strip.right() + 3, area.top(), area.right() - strip.right() - 3,
                      area.height());
    QLinearGradient nameFill(name.topLeft(), name.bottomLeft());
    nameFill.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    nameFill.setColorAt(1, QColor(0xD6, 0xE2, 0xF0));
    painter.setPen(QPen(QColor(0x8D, 0xA4, 0xC2), 1));
    painter.setBrush(nameFill);
    painter.drawRoundedRect(name.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2B, 0x3A, 0x55));
    painter.drawRoundedRect(QRectF(name.left() + 6, name.top() + 5, name.width() * 0.55, 4), 2, 2);
    painter.setBrush(QColor(0x8D, 0x99, 0xAE));
    painter.drawRoundedRect(QRectF(name.left() + 6, name.top() + 12, name.width() * 0.35, 3), 1.5,
                            1.5);
}

} // namespace

MakerDetails buildMakerDetails() {
    return {QString::fromUtf8(TAVORIN_MAKER_WEB_ADDRESS),
            QString::fromUtf8(TAVORIN_MAKER_MAIL_ADDRESS), QString::fromUtf8(TAVORIN_MAKER_NOTICE)};
}

QImage programLogo() {
    QImage logo(105, 89, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF card(1.5, 1.5, 102, 86);
    QLinearGradient cardFill(card.topLeft(), card.bottomLeft());
    cardFill.setColorAt(0, QColor(0x3A, 0x5F, 0x95));
    cardFill.setColorAt(1, QColor(0x1C, 0x33, 0x57));
    painter.setPen(QPen(QColor(0x14, 0x25, 0x40), 1));
    painter.setBrush(cardFill);
    painter.drawRoundedRect(card, 9, 9);

    // The header bar of the main window, then three colleagues: present, away, on leave.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xFF, 0xFF, 0x38));
    painter.drawRoundedRect(QRectF(9, 8, 87, 9), 3, 3);
    paintBoardButton(painter, QRectF(9, 23, 87, 19), QColor(0x00, 0xFF, 0x00),
                     QColor(0x00, 0x80, 0x00));
    paintBoardButton(painter, QRectF(9, 44, 87, 19), QColor(0xFF, 0x40, 0x40),
                     QColor(0x80, 0x00, 0x00));
    paintBoardButton(painter, QRectF(9, 65, 87, 19), QColor(0xFF, 0xE0, 0x00),
                     QColor(0xFF, 0x80, 0x00));
    return logo;
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

AboutDialog::AboutDialog(platform::Shell& shell, const MakerDetails& maker, QWidget* parent)
    : ui::FormDialog(parent), shell_(shell) {
    setObjectName(QStringLiteral("Form13"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    // The content ends below the mail link and the logo.
    setFixedSize(410, 105);
    keepOpenOnEscape();
    // The designed look: Tahoma 8 point, or a sans-serif of its width.
    setFont(ui::PanelStyler::defaultFont());
    ui::AppStyler::keepOwnLook(this);

    programImage = new QLabel(this);
    programImage->setObjectName(QStringLiteral("Image1"));
    programImage->setPixmap(QPixmap::fromImage(programLogo()));
    programImage->setGeometry(8, 8, 105, 89);

    titleLabel = addLabel(new QLabel(QStringLiteral("Tavorin"), this), "Label6", 120, 8, 16, true);
    versionLabel = addLabel(new QLabel(QStringLiteral("Version " TAVORIN_VERSION), this), "Label1",
                            120, 32, 0, true);
    noticeLabel = addLabel(new QLabel(maker.notice, this), "lblNotice", 120, 48, 6, false);
    webLink = new LinkLabel(maker.webAddress, this);
    addLabel(webLink, "Label2", 120, 64, 0, true);
    styleAsLink(webLink);
    mailLink = new LinkLabel(maker.mailAddress, this);
    addLabel(mailLink, "Label3", 120, 80, 0, true);
    styleAsLink(mailLink);

    closeButton = new ui::GlowButton(QStringLiteral("S&chließen"), this);
    closeButton->setObjectName(QStringLiteral("AdvGlowButton2"));
    closeButton->setGeometry(285, 10, 100, 22);
    setFirstControl(closeButton);

    connect(webLink, &LinkLabel::clicked, this, guarded(this, &AboutDialog::webLinkClicked));
    connect(mailLink, &LinkLabel::clicked, this, guarded(this, &AboutDialog::mailLinkClicked));
    connect(closeButton, &ui::GlowButton::clicked, this, guarded(this, &AboutDialog::closeClicked));

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The shell opens web and mail addresses only, so a build setting cannot start a program.
void AboutDialog::webLinkClicked() {
    shell_.openUrl(webLink->text());
}

void AboutDialog::mailLinkClicked() {
    shell_.openUrl(platform::mailLinkText(mailLink->text()));
}

void AboutDialog::closeClicked() {
    accept();
}

} // namespace tavorin
