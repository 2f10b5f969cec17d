// The printer ports: configuration, status, runs delivered as one job, plain text.
#include "platform/printport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "testing/drives.h"

namespace nj::plat {

using testing::TempDrives;
namespace {

using Kind = PrinterPort::Kind;

// Runs the printer service against real files and shell scripts in a temporary folder. A test
// gives a port its destination with printer_ports().set, collects bytes with send, closes the run
// with printer_end or printer_take, and reads back what arrived on the host. The port table and
// the collected runs belong to the whole process and outlast a test, so TearDown empties both. The
// two configuration tests fill a PortTable of their own instead.
class PrintPortTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Ending a run forgets its bytes even when the destination refuses them; a run left open
        // would stand in front of the next test's bytes on that port.
        for (int p = 0; p < kPrinterPorts; ++p) printer_end(p);
        printer_ports().clear();
    }
    std::string host(const std::string& rel) const { return td.host(rel).string(); }
    void send(int port, const std::string& bytes) {
        for (char c : bytes) printer_write(port, static_cast<uint8_t>(c));
    }
    // An executable script in the fixture's folder.
    std::string script(const std::string& name, const std::string& body) {
        const std::string path = host(name);
        td.write(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        // Callers put this path unquoted at the start of a command line that is split at blanks,
        // so the path of the temporary folder must hold none.
        return path;
    }
    TempDrives td;
};

TEST_F(PrintPortTest, EntriesOfTheConfiguration) {
    PortTable t;
    std::string err;
    EXPECT_TRUE(
        t.apply("LPT1=command lp -d Office -o raw; lpt2=TEXT lp -d 'My Queue'\n"
                "LPT3=device /dev/usb/lp0  # the USB printer\nLPT4=file /tmp/x.prn",
                &err))
        << err;
    EXPECT_EQ(t.get(0).kind, Kind::command);
    EXPECT_EQ(t.get(0).target, "lp -d Office -o raw");
    EXPECT_EQ(t.get(1).kind, Kind::text);
    EXPECT_EQ(t.get(2).kind, Kind::device);
    EXPECT_EQ(t.get(2).target, "/dev/usb/lp0");
    EXPECT_EQ(t.get(3).kind, Kind::file);
    EXPECT_TRUE(t.apply("LPT4=", &err));
    EXPECT_EQ(t.get(3).kind, Kind::none);
    EXPECT_EQ(t.get(7).kind, Kind::none);  // no such port
    EXPECT_TRUE(t.apply("LPT2=PDF /tmp/%n-%d.pdf", &err));
    EXPECT_EQ(t.get(1).kind, Kind::pdf);
    EXPECT_EQ(t.get(1).target, "/tmp/%n-%d.pdf");
    // Blanks, tabs and carriage returns around each part, words in any case, empty entries.
    t.set(3, PrinterPort{Kind::file, "/old"});
    // LPT4 held a file until here, so reading none afterwards proves that its entry was applied.
    // Only the outer blanks go: LPT3 gets the path "/tmp/a b" with its inner blank.
    EXPECT_TRUE(t.apply(" \tlpt3 = File \t/tmp/a b \r\n\r\n LPT4 = NoNe ;; # a comment\n", &err));
    EXPECT_EQ(t.get(2).kind, Kind::file);
    EXPECT_EQ(t.get(2).target, "/tmp/a b");
    EXPECT_EQ(t.get(3).kind, Kind::none);
    EXPECT_FALSE(t.apply("  LPT9=x \t;", &err));
    EXPECT_EQ(err, "bad printer entry \"LPT9=x\"");
    // One entry for each way to be malformed: a port past LPT4, an unknown kind, a command without
    // words, pdf without a path, no equals sign, an open quote. A pdf port with an empty target
    // can stand in the table, where the default puts it, but cannot be written as an entry.
    for (const char* bad : {"LPT5=file /x", "LPT1=printer /x", "LPT1=command", "LPT1=pdf",
                            "LPT1 file /x", "LPT1=text lp 'unbalanced"}) {
        err.clear();
        EXPECT_FALSE(t.apply(std::string(bad) + ";LPT2=file /good", &err)) << bad;
        EXPECT_NE(err.find("bad printer entry"), std::string::npos) << bad;
        EXPECT_EQ(t.get(1).target, "/good") << bad;  // the good entries still apply
    }
}

TEST_F(PrintPortTest, DefaultsTheFileTheVariableAndTheHomeDirectory) {
    std::map<std::string, std::string> env;
    // getenv_fn must convert to a plain function pointer, so the lambda can capture nothing; it
    // reaches this test's map through a static pointer, which needs no capture.
    static std::map<std::string, std::string>* current;
    current = &env;
    auto getenv_fn = [](const char* n) -> const char* {
        auto it = current->find(n);
        return it == current->end() ? nullptr : it->second.c_str();
    };
    PortTable t;
    // PATH names an empty folder, so an lp command installed on the machine cannot change the
    // result.
    env["PATH"] = host("empty");
    env["HOME"] = host("home");
    std::filesystem::create_directories(host("empty"));
    EXPECT_TRUE(configure_printer_ports(t, getenv_fn, nullptr));
    EXPECT_EQ(t.get(0).kind, Kind::pdf);  // no lp: LPT1 makes NAME.PDF in the returns directory
    EXPECT_EQ(t.get(0).target, "");
    EXPECT_EQ(t.get(1).kind, Kind::none);

    env["PATH"] = host("bin");
    td.write("bin/lp", "");
    ::chmod(host("bin/lp").c_str(), 0755);
    EXPECT_TRUE(configure_printer_ports(t, getenv_fn, nullptr));
    EXPECT_EQ(t.get(0).kind, Kind::command);
    EXPECT_EQ(t.get(0).target, "lp -o raw");

    td.write("home/.config/nj91/printers",
             "# mine\nLPT1=file ~/lpt1.prn\nLPT2=device /dev/lp1\nLPT3=pdf ~/Returns/%n-%d.pdf\n");
    // Three layers now compete: the file's LPT1 replaces the lp default, its LPT2 loses to this
    // variable, and LPT3 comes from the file alone.
    env["NJ91_PRINTERS"] = "LPT2=text lp";
    EXPECT_TRUE(configure_printer_ports(t, getenv_fn, nullptr));
    EXPECT_EQ(t.get(0).target, host("home") + "/lpt1.prn");
    EXPECT_EQ(t.get(1).kind, Kind::text);  // the variable wins
    EXPECT_EQ(t.get(2).kind, Kind::pdf);
    EXPECT_EQ(t.get(2).target, host("home") + "/Returns/%n-%d.pdf");

    env["NJ91_PRINTERS_FILE"] = host("other");
    td.write("other", "LPT3=nonsense\n");
    std::string err;
    EXPECT_FALSE(configure_printer_ports(t, getenv_fn, &err));
    EXPECT_NE(err.find("LPT3=nonsense"), std::string::npos);
}

TEST_F(PrintPortTest, StatusComesFromTheDestination) {
    PortTable& t = printer_ports();
    t.clear();
    struct Case {
        PrinterPort port;
        uint8_t status;
    };
    td.write("dir/keep", "");
    const Case cases[] = {
        {{Kind::none, ""}, kPrnTimeout},
        {{Kind::file, host("out.prn")}, kPrnReady},
        {{Kind::file, host("no/such/dir/out.prn")}, kPrnIoError},
        {{Kind::file, host("dir")}, kPrnIoError},  // a directory is no file
        {{Kind::device, host("no-device")}, kPrnIoError},
        {{Kind::command, "/bin/sh -c true"}, kPrnReady},
        {{Kind::command, "no-such-print-command-here -x"}, kPrnIoError},
        {{Kind::text, host("dir/keep")}, kPrnIoError},  // not executable
        {{Kind::pdf, host("dir/%n.pdf")}, kPrnReady},
        {{Kind::pdf, host("no/such/%n.pdf")}, kPrnIoError},
        {{Kind::pdf, host("%n/out.pdf")}, kPrnReady},  // its directory is known only by name
    };
    for (const Case& c : cases) {
        t.set(0, c.port);
        EXPECT_EQ(printer_status(0), c.status) << c.port.target;
    }
    EXPECT_EQ(printer_status(9), kPrnTimeout);
}

TEST_F(PrintPortTest, ARunIsAppendedToAFileAsOneJob) {
    printer_ports().set(0, {Kind::file, host("out.prn")});
    // Nine characters, CR, LF and a form feed make the 12 bytes counted below.
    send(0, "first run\r\n\x0c");
    EXPECT_EQ(printer_pending(0), 12u);
    EXPECT_FALSE(td.exists("out.prn"));  // nothing goes out before the run's end
    EXPECT_TRUE(printer_end(0));
    send(0, "second");
    EXPECT_TRUE(printer_end(0));
    EXPECT_EQ(td.read("out.prn"), "first run\r\n\x0csecond");
    EXPECT_TRUE(printer_end(0));  // an empty run sends nothing and succeeds
    printer_ports().set(1, {});
    send(1, "lost");
    EXPECT_FALSE(printer_end(1));
    EXPECT_EQ(printer_pending(1), 0u);
}

TEST_F(PrintPortTest, APrintCommandGetsTheRunOnItsInput) {
    const std::string out = host("job.out");
    printer_ports().set(0, {Kind::command, script("lp", "cat > \"$1\"") + " '" + out + "'"});
    // The literal is broken after the ESC because E is a hex digit and would be read as part of
    // the escape. The length is 4 for "raw ", 1 for ESC, 7 for "E bytes" and 2 for CR LF, 14 in
    // all.
    send(0, std::string("raw \x1b"
                        "E bytes\r\n",
                        14));
    EXPECT_TRUE(printer_end(0));
    EXPECT_EQ(td.read("job.out"), std::string("raw \x1b"
                                              "E bytes\r\n",
                                              14));
    // A command that fails, or one that stops reading, is a refused job.
    printer_ports().set(0, {Kind::command, script("fails", "cat > /dev/null; exit 3")});
    send(0, "x");
    EXPECT_FALSE(printer_end(0));
    printer_ports().set(0, {Kind::command, script("deaf", "exit 0")});
    // The script ends with status 0, so only the unread input can make this job fail. The run is
    // 1,048,576 bytes long so that it cannot vanish into a socket buffer unread.
    send(0, std::string(1 << 20, 'x'));
    EXPECT_FALSE(printer_end(0));
}

TEST_F(PrintPortTest, ATextDestinationGetsPlainText) {
    const std::string out = host("text.out");
    printer_ports().set(1, {Kind::text, script("lpt", "cat > \"$1\"") + " " + out});
    EXPECT_TRUE(printer_is_text(1));
    EXPECT_FALSE(printer_is_text(0));
    // ESC goes together with the E behind it, CR and BEL are dropped, and LF and the form feed
    // stay. What follows "Total" is therefore a blank, the line character, LF and the form feed.
    send(1,
         "\xC9\xCD\xBB Total\x1b"
         "E \xB3\r\n\x0c\x07");
    EXPECT_TRUE(printer_end(1));
    EXPECT_EQ(td.read("text.out"), "╔═╗ Total \u2502\n\x0c");
}

TEST_F(PrintPortTest, APdfPortsRunIsTakenByThePrintingLayer) {
    printer_ports().set(0, {Kind::file, host("y.prn")});
    printer_ports().set(1, {Kind::pdf, host("x.pdf")});
    EXPECT_TRUE(printer_is_pdf(1));
    EXPECT_FALSE(printer_is_pdf(0));
    send(1, "page\x0c");
    EXPECT_EQ(printer_take(1), "page\x0c");
    EXPECT_EQ(printer_pending(1), 0u);
    send(1, "x");
    EXPECT_FALSE(printer_end(1));  // never handed over raw
    EXPECT_FALSE(td.exists("x.pdf"));
    // Without a path it is NAME.PDF in the returns directory, ready when that directory is.
    ASSERT_EQ(dos_mkdir("C:\\RETURNS"), 0);
    printer_ports().set(0, {Kind::pdf, ""});
    printer_set_spool_dir("C:\\NOSUCH");
    EXPECT_EQ(printer_status(0), kPrnIoError);
    printer_set_spool_dir("C:\\RETURNS");
    EXPECT_EQ(printer_status(0), kPrnReady);
}

TEST_F(PrintPortTest, TheSpoolFileIsInTheReturnsDirectory) {
    ASSERT_EQ(dos_mkdir("C:\\RETURNS"), 0);
    printer_ports().set(0, {Kind::spool, ""});
    printer_set_spool_dir("C:\\NOSUCH                ");
    EXPECT_EQ(printer_status(0), kPrnIoError);
    // The name carries trailing blanks, as a fixed-width field would. They must not count as part
    // of the directory name, or the run would not land in C/RETURNS.
    printer_set_spool_dir("C:\\RETURNS               ");
    EXPECT_EQ(printer_status(0), kPrnReady);
    send(0, "run");
    EXPECT_TRUE(printer_end(0));
    EXPECT_EQ(td.read("C/RETURNS/LPT1.PRN"), "run");
}

}  // namespace
}  // namespace nj::plat
