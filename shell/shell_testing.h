#pragma once
// Fixture of the program shell's tests: temporary drives with the program's own data files
// installed in C:\NJ91, the headless console, and the state of a fresh start.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "forms/tempstore.h"
#include "platform/arena.h"
#include "platform/datafiles.h"
#include "platform/dos.h"
#include "platform/embedded.h"
#include "platform/headless.h"
#include "platform/screenbuf.h"
#include "screen/ctools.h"
#include "screen/loader.h"
#include "screen/menu.h"
#include "screen/messages.h"
#include "screen/screens.h"
#include "screen/video.h"
#include "shell/settings.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "testing/drives.h"
#include "testing/screens.h"
#include "testing/startup.h"

namespace nj::testing {

// `text` blank-padded to `width`.
inline std::string pad(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}
// `text` without its trailing blanks.
inline std::string trimmed(const char* text) {
    std::string s = text;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class ShellTest : public ::testing::Test, public HeadlessScreen {
  protected:
    void SetUp() override {
        plat::console_start_headless();
        plat::headless_on_dry(nullptr);
        plat::arena_reset();
        reset_screens();
        forget_return();
        monitor = 'C';
        default_colours();
        std::string why;
        ASSERT_TRUE(install_program(&why)) << why;
    }
    void TearDown() override {
        temp_discard();
        parmfl.close();
    }

    // The program's data files in a DOS directory.
    static void install(const char* dir) {
        const plat::InstallReport r = plat::install_data_files(dir, plat::embedded_files());
        ASSERT_EQ(r.failed, 0) << r.error;
    }

    // The settings and the temporary work file in the program directory, as start-up leaves them
    // without a settings file.
    void default_settings() {
        curdrive = 2;
        std::strcpy(curpath, "C:\\NJ91");
        parm_defaults();
        tempmethod = 2;
    }

    testing::TempDrives td;
};

}  // namespace nj::testing
