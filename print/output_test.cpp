#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "print/print_testing.h"

namespace nj {
namespace {

class LaserBackground : public testing::PrintTest {
  protected:
    // What a look for background `name` sent to the port, and the status line it left.
    std::string look(const char* name) {
        scr_attr = c_clear;
        scr_scrup(0, 24, 1, 24, 80);
        const std::size_t before = plat::printer_pending(0);
        write_laserform(name);
        told = status_text();
        return std::to_string(plat::printer_pending(0) - before);
    }
    std::string told;
};

TEST_F(LaserBackground, AMissingOneIsLookedForAgainAfterAFileChangesAndAtEachRun) {
    pr_opt10 = 'N';
    ready_prt();
    ASSERT_EQ(printer, PrintOutput::port);

    // Neither the laser directory nor drive B: is there: told, nothing sent; asked again, told
    // again.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(look("F1040.HP"), "0");
        EXPECT_EQ(told, "Laser Forms Software not installed");
    }
    // Installed by another program during the run: the next run finds it, the whole file sent.
    std::filesystem::create_directories(td.host("C/NJ91/LASER"));
    std::ofstream(td.host("C/NJ91/LASER/F1040.HP"), std::ios::binary) << "BACKGROUND";
    end_output();
    plat::printer_end(0);
    ready_prt();
    EXPECT_EQ(look("F1040.HP"), "10");
    EXPECT_EQ(told, "");
    EXPECT_EQ(look("SCHA.HP"), "0");  // the directory holds no such file
    EXPECT_EQ(told, "Laser Forms Software not installed");
    std::ofstream(td.host("C/NJ91/LASER/SCHA.HP"), std::ios::binary) << "SCHEDULE A";
    end_output();
    plat::printer_end(0);
    ready_prt();
    EXPECT_EQ(look("SCHA.HP"), "10");
    EXPECT_EQ(look("F1040.HP"), "10");

    // Made by this program during the run, in a laser directory that was missing: found at the
    // next look.
    pad_text(d_laser, "C:\\FORMS", 25);
    EXPECT_EQ(look("F1040.HP"), "0");
    ASSERT_EQ(plat::dos_mkdir("C:\\FORMS"), 0);
    {
        plat::Stream out;
        ASSERT_TRUE(out.open("C:\\FORMS\\F1040.HP", "wb"));
        out.write(reinterpret_cast<const unsigned char*>("FORM"), 4);
        ASSERT_TRUE(out.close());
    }
    EXPECT_EQ(look("F1040.HP"), "4");
    EXPECT_EQ(told, "");

    // The laser directory set to one that is missing, the background on drive B:.
    pad_text(d_laser, "C:\\NONE", 25);
    EXPECT_EQ(look("F1040.HP"), "0");
    td.map('B');
    std::ofstream(td.host("B/F1040.HP"), std::ios::binary) << "ON B";
    end_output();
    plat::printer_end(0);
    ready_prt();
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(look("F1040.HP"), "4");
        EXPECT_EQ(told, "");
        EXPECT_EQ(look("SCHA.HP"), "0");
        EXPECT_EQ(told, "Laser Forms Software not installed");
    }
}

}  // namespace
}  // namespace nj
