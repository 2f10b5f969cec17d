/*
 * Forwards calls through one shared table of function pointers, testing each for null first.
 */
#include "forms/callbacks.h"

namespace nj {

namespace {

shell_callbacks registered;

}  // namespace

void register_shell_callbacks(const shell_callbacks& callbacks) {
    registered = callbacks;
}

// Refers to the live table, so a caller must copy it before registering others to restore it
// later.
const shell_callbacks& registered_shell_callbacks() {
    return registered;
}

int edit_copy(int16_t index) {
    return registered.edit_copy ? registered.edit_copy(index) : 0;
}

void restore_handler() {
    if (registered.restore_handler) registered.restore_handler();
}

bool save_settings() {
    return registered.save_settings ? registered.save_settings() : false;
}

}  // namespace nj
