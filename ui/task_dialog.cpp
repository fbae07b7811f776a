/*
 * Builds modal message dialogs, runs them and maps their result codes to answers. show, ask and
 * showErrorReport all end in run, which in test mode records the call and answers from the queue,
 * and otherwise builds the dialog with createDialog and blocks in exec until it closes. Both ways
 * start from the same default answer. The test state is one object for the whole process, reached
 * through seam().
 */
#include "ui/task_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <deque>
#include <memory>

namespace ui {

namespace {

// Answers leave at the front and shown grows at the back, so both keep the order of the calls.
// Switching enabled changes neither of them.
struct TestSeam {
    bool enabled = false;
    std::deque<TaskDialog::Answer> answers;
    QList<TaskDialog::Shown> shown;
};

TestSeam& seam() {
    static TestSeam instance;
    return instance;
}

QStyle::StandardPixmap standardPixmap(TaskDialog::Icon icon) {
    switch (icon) {
    case TaskDialog::Icon::Error:
        return QStyle::SP_MessageBoxCritical;
    case TaskDialog::Icon::Information:
        return QStyle::SP_MessageBoxInformation;
    case TaskDialog::Icon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case TaskDialog::Icon::Warning:
    // createDialog adds no icon label for None and so does not ask for its pixmap; sharing
    // Warning's result just gives every value a defined one.
    case TaskDialog::Icon::None:
        break;
    }
    return QStyle::SP_MessageBoxWarning;
}

// Texts arrive with Windows line ends ("\r\n"); a plain label shows a lone "\r" as a glyph.
QString displayText(const QString& text) {
    QString shown = text;
    // The pair must go first: replacing single carriage returns before it would make two line ends
    // out of one, and "a\r\nb" would show an empty line between a and b.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(displayText(text), parent);
    // Titles and texts carry user data (names, database messages); never read them as HTML.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Buttons end the dialog with this offset plus the answer, so that a plain reject (Escape, the
// close box) stays distinguishable from every answer.
constexpr int kAnswerCode = 100;

} // namespace

std::unique_ptr<QDialog> TaskDialog::createDialog(QWidget* parent, Kind kind, const QString& title,
                                                  const QString& text, Icon icon, Buttons buttons) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("TaskDialog"));
    dialog->setWindowTitle(kind == Kind::ErrorReport ? QApplication::applicationName() : title);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(dialog.get());
    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    layout->addLayout(body);
    if (icon != Icon::None) {
        auto* iconLabel = new QLabel(dialog.get());
        iconLabel->setObjectName(QStringLiteral("icon"));
        const int extent = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        iconLabel->setPixmap(dialog->style()->standardIcon(standardPixmap(icon)).pixmap(extent));
        iconLabel->setAlignment(Qt::AlignTop);
        body->addWidget(iconLabel);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    body->addLayout(texts, 1);
    if (kind == Kind::Task && !title.isEmpty()) {
        QLabel* heading = plainLabel(title, dialog.get());
        heading->setObjectName(QStringLiteral("title"));
        QFont headingFont = heading->font();
        headingFont.setBold(true);
        headingFont.setPointSizeF(headingFont.pointSizeF() * 1.15);
        heading->setFont(headingFont);
        texts->addWidget(heading);
    }
    QLabel* content = plainLabel(text, dialog.get());
    content->setObjectName(QStringLiteral("text"));
    content->setMinimumWidth(260);
    texts->addWidget(content);
    texts->addStretch();

    auto* row = new QHBoxLayout;
    row->addStretch();
    layout->addSpacing(6);
    layout->addLayout(row);
    QDialog* target = dialog.get();
    const auto addButton = [&](const QString& caption, Answer answer, const char* name,
                               bool isDefault) {
        auto* button = new QPushButton(caption, target);
        button->setObjectName(QString::fromLatin1(name));
        button->setDefault(isDefault);
        // Push buttons in a QDialog are auto-default unless told otherwise, and such a button
        // takes over the default when it gets the focus. Switching this off for "Nein" keeps "Ja"
        // the default throughout.
        button->setAutoDefault(isDefault);
        button->setMinimumWidth(80);
        // Captures by value, because this lambda lives on with the button, while addButton
        // captures by reference and is gone once createDialog returns. With target as context, the
        // connection ends with the dialog.
        QObject::connect(button, &QPushButton::clicked, target, [target, answer] {
            target->done(kAnswerCode + static_cast<int>(answer));
        });
        row->addWidget(button);
    };
    if (buttons == Buttons::YesNo) {
        addButton(QStringLiteral("&Ja"), Answer::Yes, "yes", true);
        addButton(QStringLiteral("&Nein"), Answer::No, "no", false);
    } else {
        addButton(QStringLiteral("OK"), Answer::Ok, "ok", true);
    }
    return dialog;
}

TaskDialog::Answer TaskDialog::run(QWidget* parent, Kind kind, const QString& title,
                                   const QString& text, Icon icon, Buttons buttons) {
    TestSeam& test = seam();
    Answer answer = buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    if (test.enabled) {
        if (!test.answers.empty()) {
            // Answers are taken in order and not matched against the buttons, so a test must queue
            // them in the order in which its dialogs will appear.
            answer = test.answers.front();
            test.answers.pop_front();
        }
        // Records the strings as passed in, with "\r\n" not yet converted; an error report has an
        // empty title here, not the application's name.
        test.shown.append(Shown{kind, title, text, icon, buttons, answer});
        return answer;
    }
    const std::unique_ptr<QDialog> dialog = createDialog(parent, kind, title, text, icon, buttons);
    const int code = dialog->exec();
    // Ok, Yes and No are 0 to 2, so the buttons end with 100 to 102; Yes arrives as 101 and
    // becomes 1 again here. Escape and the close box reject with 0, which is below the offset and
    // keeps the default chosen above.
    if (code >= kAnswerCode) {
        answer = static_cast<Answer>(code - kAnswerCode);
    }
    return answer;
}

TaskDialog::Answer TaskDialog::show(QWidget* parent, const QString& title, const QString& text,
                                    Icon icon, Buttons buttons) {
    return run(parent, Kind::Task, title, text, icon, buttons);
}

bool TaskDialog::ask(QWidget* parent, const QString& title, const QString& text) {
    return show(parent, title, text, Icon::Question, Buttons::YesNo) == Answer::Yes;
}

void TaskDialog::setTestMode(bool enabled) {
    seam().enabled = enabled;
}

bool TaskDialog::testMode() {
    return seam().enabled;
}

void TaskDialog::queueAnswerForTesting(Answer answer) {
    seam().answers.push_back(answer);
}

// Refers to the live record: later dialogs extend it and resetForTesting empties it, whereas
// lastShown hands out a copy.
const QList<TaskDialog::Shown>& TaskDialog::shownForTesting() {
    return seam().shown;
}

std::optional<TaskDialog::Shown> TaskDialog::lastShown() {
    const QList<Shown>& shown = seam().shown;
    if (shown.isEmpty()) {
        return std::nullopt;
    }
    return shown.last();
}

void TaskDialog::resetForTesting() {
    seam().answers.clear();
    seam().shown.clear();
}

void showErrorReport(QWidget* parent, const QString& text) {
    TaskDialog::run(parent, TaskDialog::Kind::ErrorReport, QString(), text, TaskDialog::Icon::Error,
                    TaskDialog::Buttons::Ok);
}

} // namespace ui
