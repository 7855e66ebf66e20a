#pragma once

#include <string>
#include <string_view>

#include "exchange/EntryChecker.h"
#include "exchange/Exchange.h"

namespace quillory {

// Checks every card of a vCard file into entries (the mapping CheckImport describes); false when
// progress asked to stop.
bool CheckVCards(std::string_view text, const std::string& source, EntryChecker& checker,
                 ImportCheck& check, const ExchangeProgress& progress);

// One entry (UTF-8, record order) as a vCard 4.0. An entry without Christian names is written as
// an organisation, so that other programs list a firm as a firm; the import reads it back into
// the same fields. With `exact`, a value the ordinary properties cannot carry unchanged is given
// again, exactly, in an X-QUILLORY-<field> property, which other programs keep or ignore.
void AppendVCard(std::string& out, const EntryValues& v, bool exact);

}  // namespace quillory
