#pragma once
// The program's own resources, compiled into the executable: its string table and icon 128.
#include <wx/iconbndl.h>

#include <string>

namespace kavrin {

// Empty when the id is not in the table.
std::string ProgramString(int id);
// Every rendered size of icon `id`; empty when it is not compiled in.
wxIconBundle ProgramIcons(int id);

}  // namespace kavrin
