#pragma once

#include "db/colour_text.h"
#include "ui/form_dialog.h"

#include <QColor>

#include <array>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace ui {
class ColorPicker;
class GlowButton;
class StyledPanel;
} // namespace ui

namespace tavorin {

struct AppContext;

// The status type editor "An-/Abwesenheit:": name, the two colours of the board gradient with a
// preview, and the several-days flag. It works on the pending row of the shared tbl_Stati that
// the status type list has appended or put into edit mode, and posts or cancels it before it
// returns.
class StatusTypeEditor : public ui::FormDialog {
    Q_OBJECT
public:
    // Borrows the context; its data module must exist.
    explicit StatusTypeEditor(AppContext& context, QWidget* parent = nullptr);

    // Sets the controls (a colour of nullopt is no colour; the several-days box follows the
    // pending row), then shows the editor modally. Accepted after the row was posted, rejected
    // after it was cancelled.
    int showModal(const QString& name, std::optional<ColourValue> from,
                  std::optional<ColourValue> to);
    // The set-up that showModal does before showing.
    void prepare(const QString& name, std::optional<ColourValue> from,
                 std::optional<ColourValue> to);

    QLineEdit* const typeNameEdit;
    ui::ColorPicker* const fromColourPicker; // Farbe
    ui::ColorPicker* const toColourPicker;   // Farbebis
    ui::StyledPanel* const previewPanel;     // preview
    QCheckBox* const severalDaysBox;         // MDays
    ui::GlowButton* const saveButton;        // "&Speichern"
    ui::GlowButton* const cancelButton;      // "A&bbrechen"

public slots:
    void fromColourChosen(const QColor& colour);
    void toColourChosen(const QColor& colour);
    void severalDaysClicked();
    void saveClicked();
    void cancelClicked();
    // Escape cancels too, so that no row is left pending.
    void reject() override;

private:
    void showPreview();

    AppContext& context_;
    // Per picker: the colour the row held when the editor opened, and whether the user has
    // picked one since.
    std::array<std::optional<ColourValue>, 2> loaded_;
    std::array<bool, 2> picked_{};
};

} // namespace tavorin
