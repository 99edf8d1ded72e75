#pragma once

// The program's title, which the entry gives the window and the Windows error message box shows
// as its caption: "Звёздочки, звёздочки, звёздочки вокруг..." in Windows-1251.
inline constexpr char ProgramTitle[] = "\xC7\xE2\xB8\xE7\xE4\xEE\xF7\xEA\xE8, \xE7\xE2\xB8\xE7\xE4"
                                       "\xEE\xF7\xEA\xE8, \xE7\xE2\xB8\xE7\xE4\xEE\xF7\xEA\xE8 \xE2"
                                       "\xEE\xEA\xF0\xF3\xE3...";
static_assert(sizeof(ProgramTitle) == 42, "41 title bytes and the terminator");
