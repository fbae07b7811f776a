#pragma once

#include "db/jet/status.h"

#include <QString>

// The engine and the operating system describe their failures in English, for the tool and for
// developers. Before such a failure reaches the user it passes through this table, which gives
// each known failure its German text; anything the table does not know gets a German text for
// its kind of failure.
namespace tavorin::db {

// The German form of the engine's description, e.g. "Tavdata.mdb: Datei nicht vorhanden" for
// "/office/Tavdata.mdb: no such file". A file named first is kept, without its folder (the lead
// text names the full path).
QString germanEngineText(const jet::Status& status);

// The German form of an operating system's error text ("Permission denied"; the engine gives the
// errors of Windows in the same words); a text that is not in the table stays as it is (the
// engine passes on an unnamed Windows error in the language of the installation).
QString germanSystemText(const QString& text);

} // namespace tavorin::db
