// The man page (section 6), made from the options' table, so that it lists
// exactly what --help does. The build writes it with brimlet_manpage.
#pragma once

#include <string>

namespace brimlet {

// The page in roff (man macros), dated `date` ("2026-12-24").
std::string ManPage(const std::string& date);

}  // namespace brimlet
