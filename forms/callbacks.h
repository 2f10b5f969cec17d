#pragma once
// What the commands below the shell call back in it: opening a form copy in the form handler,
// putting the form handler's keys, function-key bar and heading back after a command that showed
// its own, and writing the settings file before the program hands the machine to another one.
// The shell registers them once at start-up, so that no code below it names the shell; a
// callback that was never registered does nothing and answers 0 (false).
#include <cstdint>

namespace nj {

struct shell_callbacks {
    int (*edit_copy)(int16_t index) = nullptr;  // the form handler on active-form entry `index`
    void (*restore_handler)() = nullptr;        // the form handler's keys and heading again
    bool (*save_settings)() = nullptr;          // the settings file written
};

// Sets the callbacks; each later call replaces them all.
void register_shell_callbacks(const shell_callbacks& callbacks);
// The callbacks as registered (for tests that put them back).
const shell_callbacks& registered_shell_callbacks();

// The registered callbacks.
int edit_copy(int16_t index);
void restore_handler();
bool save_settings();

}  // namespace nj
