#pragma once

#include "ui/form_dialog.h"

#include <QImage>
#include <QLabel>

namespace platform {
class Shell;
}

namespace ui {
class GlowButton;
}

namespace tavorin {

// The maker's details, as the build sets them.
struct MakerDetails {
    QString webAddress;
    QString mailAddress;
    QString notice;
};
MakerDetails buildMakerDetails();

// The program's logo, 105 × 89 pixels: three board buttons in the status colours, drawn here so
// that the program needs no picture files.
QImage programLogo();

// A label that reports a click, for the About dialog's links.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// "Info": the program's name and version and the links to its maker. It keeps its own Windows 7
// look whatever style the program applies.
class AboutDialog : public ui::FormDialog {
    Q_OBJECT
public:
    // The shell is borrowed and opens the links.
    explicit AboutDialog(platform::Shell& shell, const MakerDetails& maker = buildMakerDetails(),
                         QWidget* parent = nullptr);

    QLabel* programImage = nullptr;
    QLabel* titleLabel = nullptr;   // "Tavorin"
    QLabel* versionLabel = nullptr; // "Version 1.00"
    QLabel* noticeLabel = nullptr;
    LinkLabel* webLink = nullptr;          // web address
    LinkLabel* mailLink = nullptr;         // mail address
    ui::GlowButton* closeButton = nullptr; // "S&chließen"

public slots:
    void webLinkClicked();
    void mailLinkClicked();
    void closeClicked();

private:
    platform::Shell& shell_;
};

} // namespace tavorin
