#pragma once
// The numbered messages of the status line. Each text begins with its class character, which is
// not shown: "0" is silent, any other class sounds the bell. Entries 8 and 38 are empty (no class,
// nothing shown); entry 43 is only the class character blank (nothing shown, the bell sounds).
#include <cstdint>

namespace nj {

constexpr int kMessageCount = 44;

extern const char* const msgtext[kMessageCount];

// The text of message n without its class character ("" for an empty entry or an n outside the
// table).
const char* msg_body(int n);
// The class character of message n, or '\0' when the entry has none (or n is outside the table).
char msg_class(int n);
// True when showing message n sounds the bell: it has a class character other than "0".
bool msg_sounds_bell(int n);

}  // namespace nj
