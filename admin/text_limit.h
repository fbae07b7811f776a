#pragma once

#include "admin/employee_rules.h"

#include <QValidator>

class QLineEdit;

namespace tavorin::admin {

// Accepts a text of at most `maxCharacters` characters. Unlike a maximum length, which cuts a
// pasted text to fit without a word, a change that would overflow is refused whole.
class TextLengthValidator : public QValidator {
    Q_OBJECT
public:
    explicit TextLengthValidator(int maxCharacters, QObject* parent = nullptr)
        : QValidator(parent), maxCharacters_(maxCharacters) {}
    State validate(QString& input, int& position) const override;
    int maxCharacters() const { return maxCharacters_; }

private:
    int maxCharacters_;
};

// Keeps an edit within a text column: what would overflow is not taken, and a hint beside the
// edit says why.
void limitToTextColumn(QLineEdit* edit, int maxCharacters = kTextColumnLength);

} // namespace tavorin::admin
