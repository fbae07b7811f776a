#pragma once

#include <QString>

// The administration dialogs' own texts, byte for byte as the program shows them.
namespace tavorin::admin::texts {

inline QString directoryCaption() {
    return QStringLiteral("Mitarbeiterverwaltung:");
}
inline QString editorCaption() {
    return QStringLiteral("Mitarbeiter:");
}
inline QString statusListCaption() {
    return QStringLiteral("An-/Abwesenheiten");
}
inline QString statusEditorCaption() {
    return QStringLiteral("An-/Abwesenheit:");
}

inline QString add() {
    return QStringLiteral("&Hinzufügen");
}
inline QString edit() {
    return QStringLiteral("&Bearbeiten");
}
inline QString remove() {
    return QStringLiteral("&Löschen");
}
inline QString close() {
    return QStringLiteral("S&chließen");
}
inline QString save() {
    return QStringLiteral("&Speichern");
}
inline QString cancel() {
    return QStringLiteral("A&bbrechen");
}

inline QString deleteTitle() {
    return QStringLiteral("Löschen?");
}
inline QString deleteEmployeeQuestion() {
    return QStringLiteral("Soll der ausgewählte Mitarbeiter wirklich gelöscht werden?");
}
inline QString deleteStatusTypeQuestion() {
    return QStringLiteral("Soll die ausgewählte An-/abwesenheit wirklich gelöscht werden?");
}
inline QString protectedStatusTypeTitle() {
    return QStringLiteral("Fehler?");
}
// The wording is the program's own, slip of the pen included.
inline QString protectedStatusTypeText() {
    return QStringLiteral("Dies iste in Standardwert und kann nicht gelöscht werden.");
}

// Shown beside an edit that refused a keystroke or a paste because the column would overflow.
inline QString textTooLong(int maxCharacters) {
    return QStringLiteral("Höchstens %1 Zeichen.").arg(maxCharacters);
}

// Refusals of the administration dialogs, each shown under errorTitle() with the error icon.
inline QString errorTitle() {
    return QStringLiteral("Fehler!");
}
inline QString userIdTaken(const QString& userId) {
    return QStringLiteral("Die UserID \"%1\" wird bereits von einem anderen Mitarbeiter "
                          "verwendet!")
        .arg(userId);
}
inline QString passwordsDiffer() {
    return QStringLiteral("Passwort und Wiederholung stimmen nicht überein!");
}
inline QString cannotDeleteOwnRow() {
    return QStringLiteral("Sie können sich nicht selbst löschen!");
}
inline QString cannotDeleteLastAdministrator() {
    return QStringLiteral("Der letzte Administrator kann nicht gelöscht werden!");
}
inline QString cannotRemoveLastAdministrator() {
    return QStringLiteral("Der letzte Administrator kann das Recht \"Administrator\" nicht "
                          "verlieren!");
}
inline QString statusTypeInUse(int holders) {
    return holders == 1
               ? QStringLiteral("Diese An-/Abwesenheit ist bei 1 Mitarbeiter eingetragen und "
                                "kann nicht gelöscht werden!")
               : QStringLiteral("Diese An-/Abwesenheit ist bei %1 Mitarbeitern eingetragen und "
                                "kann nicht gelöscht werden!")
                     .arg(holders);
}

// Employee editor.
inline QString salutationLabel() {
    return QStringLiteral("Anrede:");
}
inline QString lastNameLabel() {
    return QStringLiteral("Nachname:");
}
inline QString firstNameLabel() {
    return QStringLiteral("Vorname:");
}
inline QString phoneLabel() {
    return QStringLiteral("Telefon:");
}
inline QString mailLabel() {
    return QStringLiteral("EMail:");
}
inline QString userIdLabel() {
    return QStringLiteral("UserID:");
}
inline QString passwordLabel() {
    return QStringLiteral("Passwort:");
}
inline QString repetitionLabel() {
    return QStringLiteral("Wiederholung:");
}
inline QString rightsLabel() {
    return QStringLiteral("Rechte:");
}
inline QString mister() {
    return QStringLiteral("Herr");
}
inline QString missis() {
    return QStringLiteral("Frau");
}
inline QString adminRight() {
    return QStringLiteral("Administrator");
}
inline QString employeesRight() {
    return QStringLiteral("Erfassung von Mitarbeitern\r\n");
}
inline QString overviewRight() {
    return QStringLiteral("An-/Abwesenheitsübersicht anzeigen");
}
inline QString messagesRight() {
    return QStringLiteral("Nachrichten schreiben");
}

// Directory grid headers.
inline QString userIdHeader() {
    return QStringLiteral("USERID");
}
inline QString lastNameHeader() {
    return QStringLiteral("Nachname");
}
inline QString firstNameHeader() {
    return QStringLiteral("Vorname");
}
inline QString adminHeader() {
    return QStringLiteral("AD");
}
inline QString employeesHeader() {
    return QStringLiteral("MV");
}
inline QString overviewHeader() {
    return QStringLiteral("ÜS");
}
inline QString messagesHeader() {
    return QStringLiteral("NV");
}

// Status types.
inline QString nameHeader() {
    return QStringLiteral("Bezeichnung");
}
inline QString colourHeader() {
    return QStringLiteral("Farbe");
}
inline QString nameLabel() {
    return QStringLiteral("Bezeichnung:");
}
inline QString colourFromLabel() {
    return QStringLiteral("Farbe von:");
}
inline QString colourToLabel() {
    return QStringLiteral("Farbe bis:");
}
inline QString previewLabel() {
    return QStringLiteral("=   ");
}
inline QString severalDays() {
    return QStringLiteral("An-/Abwesenheit über mehrere Tage");
}

} // namespace tavorin::admin::texts
