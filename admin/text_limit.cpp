#include "admin/text_limit.h"

#include "admin/admin_texts.h"
#include "core/error_report.h"

#include <QLineEdit>
#include <QToolTip>

namespace tavorin::admin {

QValidator::State TextLengthValidator::validate(QString& input, int&) const {
    return input.size() <= maxCharacters_ ? Acceptable : Invalid;
}

void limitToTextColumn(QLineEdit* edit, int maxCharacters) {
    edit->setValidator(new TextLengthValidator(maxCharacters, edit));
    QObject::connect(edit, &QLineEdit::inputRejected, edit, guarded([edit, maxCharacters] {
                         QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                                            texts::textTooLong(maxCharacters), edit);
                     }));
}

} // namespace tavorin::admin
