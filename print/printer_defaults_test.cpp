// The driver reader: codes and lists into their stores, the code table, hand-set codes.
#include <string>
#include <vector>

#include "print/print_testing.h"

namespace nj::testing {
namespace {

// Each test writes driver files into a temporary directory, lets printer_defaults read them, and
// checks the stores, the table or the status line. The order matters: printer_defaults picks the
// file by pr_type1, and printer_code_override decides whether the table is filled from the codes
// or the codes from the table.
class DriverTest : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        // 'D' has printer_defaults copy codes A to K into the table; type '1' selects EPSON9.DRV,
        // the default name in driver().
        printer_code_override = 'D';
        pr_type1 = '1';
    }
    void driver(const std::string& bytes, const char* name = "EPSON9.DRV") {
        td.write(std::string("C/NJ91/") + name, bytes);
    }
    // Reads up to the first 0, as an empty code points at a lone 0 byte and is never null.
    static std::vector<int> code(int n) {
        std::vector<int> v;
        for (const unsigned char* c = printer_command[n]; *c; ++c) v.push_back(*c);
        return v;
    }
    // Each array holds one byte position for all codes, so n must be 0 to 10 (A to K).
    static std::vector<int> table_row(int n) {
        return {printer_codea[n], printer_codeb[n], printer_codec[n], printer_coded[n],
                printer_codee[n]};
    }
};

TEST_F(DriverTest, CodesAreStoredAsTheyStandAndTheTableHoldsTheirFirstFiveBytes) {
    // The literals are split because a hex escape takes in every hex digit after it: E or 0
    // directly after \x1b would become part of the number.
    driver(
        "A=\"\x1b"
        "E\"\n"
        "B= \"\x1b(s16.66H\"\n"  // seven bytes after the blank and the quote
        "C=\x0f\r\n"             // no quotes; the carriage return is dropped
        "L=\x1b"
        "0\n");
    printer_defaults();
    EXPECT_EQ(code(0), (std::vector<int>{27, 'E'}));
    // B's text follows A's in the store, so the zeros show that a short code is padded to five
    // bytes; without that the table would pick up B's 27.
    EXPECT_EQ(table_row(0), (std::vector<int>{27, 'E', 0, 0, 0}));
    EXPECT_EQ(code(1), (std::vector<int>{27, '(', 's', '1', '6', '.', '6', '6', 'H'}));
    EXPECT_EQ(table_row(1), (std::vector<int>{27, '(', 's', '1', '6'}));
    EXPECT_EQ(code(2), (std::vector<int>{15}));
    EXPECT_EQ(code(11), (std::vector<int>{27, '0'}));
    // A code the driver does not name is empty, and zeros in the table.
    EXPECT_TRUE(code(3).empty());
    // The shared empty code is one byte long, so printer_defaults writes zeros for it instead of
    // reading five bytes.
    EXPECT_EQ(table_row(3), (std::vector<int>{0, 0, 0, 0, 0}));
    // Setting the codes by hand cuts the long one to the five bytes of the table.
    printer_code_override = 'M';
    override_printer_codes();
    EXPECT_EQ(code(1), (std::vector<int>{27, '(', 's', '1', '6'}));
    EXPECT_EQ(code(11), (std::vector<int>{27, '0'}));  // L-O stay as the driver has them
}

TEST_F(DriverTest, ALastLineWithoutLineFeedIsNotRead) {
    // B's line has no line feed, so read_driver never hands it to save_control_code.
    driver("A=\"\x1b@\"\nB=\"\x0e\"");
    printer_defaults();
    EXPECT_EQ(code(0), (std::vector<int>{27, '@'}));
    EXPECT_TRUE(code(1).empty());
}

TEST_F(DriverTest, HandSetCodesSurviveAReloadAndLToOComeFromTheNewDriver) {
    driver(
        "A=\"\x1b@\"\nL=\"\x1b"
        "0\"\n");
    driver(
        "A=\"\x1b"
        "E\"\nL=\"\x1b&l8D\"\n",
        "HP.DRV");
    printer_defaults();
    printer_codea[0] = 27;
    printer_codeb[0] = 'X';
    printer_codec[0] = 0;
    printer_code_override = 'M';
    override_printer_codes();
    pr_type1 = '5';
    // The reload stores HP's A first, then override_printer_codes points A to K at the hand-set
    // bytes again. In this mode the table is only read, so row 0 keeps 27, 'X'.
    printer_defaults();
    EXPECT_EQ(code(0), (std::vector<int>{27, 'X'}));
    EXPECT_EQ(code(11), (std::vector<int>{27, '&', 'l', '8', 'D'}));
    EXPECT_EQ(table_row(0), (std::vector<int>{27, 'X', 0, 0, 0}));
}

TEST_F(DriverTest, AMissingDriverShowsMessage32AndKeepsTheCodes) {
    driver("A=\"\x1b@\"\n");
    printer_defaults();
    std::filesystem::remove(td.host("C/NJ91/EPSON9.DRV"));
    // Both opens fail before start_stores runs, so the codes of the first load stay in place.
    printer_defaults();
    EXPECT_EQ(status_text(), "Can't find print driver (.DRV)");
    EXPECT_EQ(code(0), (std::vector<int>{27, '@'}));
}

TEST_F(DriverTest, ADriverOnlyOnDriveBIsRead) {
    // The current directory is tried first, so a copy there would hide the one on drive B.
    std::filesystem::remove(td.host("C/NJ91/IBM9.DRV"));
    td.map('B');
    td.write("B/IBM9.DRV", "K=\"\x12\"\n");
    pr_type1 = '3';
    printer_defaults();
    EXPECT_EQ(code(10), (std::vector<int>{0x12}));
    EXPECT_EQ(status_text(), "");
}

TEST_F(DriverTest, GraphicListsGoToTheirKeysSlots) {
    driver("P=27,75,\nQ=27,51,18, the rest is ignored\n!=1,2,3\n");
    printer_defaults();
    ASSERT_EQ(gbb[gbb_index('P')], 0);
    EXPECT_EQ(gbb_index('P'), 1);
    EXPECT_EQ(gbb_index('!'), 11);
    EXPECT_EQ(gbb_index('#'), 31);
    EXPECT_EQ(gbb_index('A'), 0);
    EXPECT_EQ(std::vector<int>(gbb_list, gbb_list + 3), (std::vector<int>{27, 75, 9999}));
    // Lists lie end to end: P takes 0 to 2 with its 9999, Q 3 to 6, and '!' starts at 7.
    const int q = gbb[gbb_index('Q')];
    EXPECT_EQ(std::vector<int>(gbb_list + q, gbb_list + q + 4),
              (std::vector<int>{27, 51, 18, 9999}));
    const int bang = gbb[11];
    EXPECT_EQ(std::vector<int>(gbb_list + bang, gbb_list + bang + 3),
              (std::vector<int>{1, 2, 9999}));  // 3 has no ',' after it
}

TEST_F(DriverTest, TheStoresNeverOverflow) {
    std::string d;
    // Fifteen codes of 20 bytes take 315 bytes: the codes that come after the store is full are
    // empty, the ones before it whole.
    for (char k = 'A'; k <= 'O'; ++k) d += std::string(1, k) + "=\"" + std::string(20, k) + "\"\n";
    // Lists of 100 values: two fit into the 250 values, the third does not.
    for (char k : {'P', 'Q', 'R'}) {
        d += std::string(1, k) + "=";
        // The comma after the last value counts too: a value without one is not stored.
        for (int v = 0; v < 100; ++v) d += std::to_string(v) + ",";
        d += "\n";
    }
    driver(d);
    printer_defaults();
    int whole = 0;
    for (int n = 0; n < printer_codes; ++n) {
        const std::vector<int> c = code(n);
        if (c.empty()) continue;
        ++whole;
        EXPECT_EQ(c.size(), 20u);
        EXPECT_GE(printer_command[n], printer_command_buffer);
        EXPECT_LE(printer_command[n] + 21, printer_command_buffer + sizeof printer_command_buffer);
    }
    // After nine codes 11 bytes remain, and a tenth needs 21 with its ending 0.
    EXPECT_EQ(whole, 9);  // 9 x 21 = 189 bytes of the 200
    EXPECT_EQ(gbb[gbb_index('P')], 0);
    EXPECT_EQ(gbb[gbb_index('Q')], 101);
    // Each list takes 101 values with its end mark; two leave 48 of 250, so R gets no list.
    EXPECT_EQ(gbb[gbb_index('R')], -1);
}

TEST_F(DriverTest, TheShippedDriversReadAsTheirFilesSay) {
    for (char type = '1'; type <= '6'; ++type) {
        pr_type1 = type;
        // Clears what an earlier type may have left, so that a message is blamed on the right
        // driver.
        errflag = 0;
        clear_status_line();
        printer_defaults();
        EXPECT_EQ(status_text(), "") << type;
        const std::string bytes = td.read(std::string("C/NJ91/") + driver_name(type));
        // An empty file would give empty codes on both sides and let the comparison pass without
        // testing anything.
        ASSERT_FALSE(bytes.empty()) << driver_name(type);
        const drv::DriverFile f = drv::parse_driver(
            std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        ASSERT_LE(f.code_store_used(), drv::code_store);
        for (int n = 0; n < printer_codes; ++n) {
            const drv::Line* l = f.code_line(n);
            std::vector<int> want;
            if (l) {
                for (char c : l->code) {
                    // code() stops at the first 0, so the expected bytes must be cut there too.
                    if (c == 0) break;
                    want.push_back(static_cast<unsigned char>(c));
                }
            }
            EXPECT_EQ(code(n), want) << driver_name(type) << " code " << char('A' + n);
        }
    }
}

}  // namespace
}  // namespace nj::testing
