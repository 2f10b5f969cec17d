// The parser built with only the command a line names reads every line as the parser built with
// every command does: the same command with the same options, the same messages, the same status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/commands.h"

namespace nj::cli {
namespace {

// What the commands were asked to do, as text.
std::string ran;

// The brackets keep the borders between words visible: {"A", "B"} gives [A][B] and {"A B"} gives
// [A B]. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += "[" + s + "]";
    return out;
}

// The runners only write down what they were given. They append to ran instead of replacing it, so
// a command run twice by one line would show.
int run_compute(const ComputeOptions& o, const std::string&) {
    ran += "compute " + joined(o.files) + (o.write ? " write" : "") + (o.backup ? " backup" : "") +
           (o.json ? " json" : "");
    return 0;
}
int run_print(const PrintOptions& o, const std::string&) {
    ran += "print " + joined(o.files) + " " + o.mode + " " + std::to_string(o.copies) +
           (o.collate ? " collate " : " ") + o.printer + " " + o.out + " " + o.port;
    return 0;
}
int run_export(const ExportOptions& o, const std::string&) {
    ran += "export " + o.file + " " + o.format;
    return 0;
}
int run_import(const ImportOptions& o, const std::string&) {
    ran += "import " + o.file + " " + o.out + (o.backup ? " backup" : "");
    // Differs from the 0 of the other runners, so that a command's own status is seen to come
    // through parse.
    return 1;
}
int run_list(const ListOptions& o, const std::string&) {
    ran += "list " + o.dir + (o.csv ? " csv" : "") + (o.json ? " json" : "");
    return 0;
}
int run_render(const RenderOptions& o) {
    ran += "render " + o.input;
    return 0;
}

// Holds all that is compared of a parse: its status, the command run, both output streams and the
// interactive options.
struct Outcome {
    int status;
    std::string ran, out, err, interactive;
};

Outcome parsed(std::vector<std::string> line, Build build) {
    static const Runners r{run_compute, run_print, run_export, run_import, run_list, run_render};
    // The program's name goes in front, because the parser starts reading at index 1.
    line.insert(line.begin(), "nj91");
    // The pointers lead into the strings of line, the function's own copy, which must not change
    // from here on. The closing null pointer is there as in main's argv and is not counted in
    // argc, which is line.size().
    std::vector<char*> argv;
    for (std::string& a : line) argv.push_back(a.data());
    argv.push_back(nullptr);
    // ran is shared by all runners and all parses; what the last parse left would otherwise be
    // counted for this one.
    ran.clear();
    InteractiveArgs args;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = parse(static_cast<int>(line.size()), argv.data(), &args, r, build);
    Outcome o{status, ran, ::testing::internal::GetCapturedStdout(),
              ::testing::internal::GetCapturedStderr(), ""};
    // Recorded even if a command ran or the parse failed, so options set before an error are
    // compared too.
    o.interactive = std::string(args.keytest ? "keytest " : "") +
                    (args.headless ? "headless " : "") + args.esc_delay + " " + joined(args.choice);
    return o;
}

TEST(Parser, OnlyTheNamedCommandBuiltReadsEveryLineAsAllBuilt) {
    // Chosen to strain the scan for command names: a name given twice, two different names, a name
    // joined to a value by "=", a name behind a choice, and a name as the value of --esc-delay.
    // Other lines break a rule of the options, such as 12 copies where 1 to 9 are allowed.
    const std::vector<std::vector<std::string>> lines = {
        {"compute", "A.NJ1"},
        {"compute", "--json", "--write", "--backup", "A.NJ1", "B.NJ1"},
        {"compute", "--backup", "A.NJ1"},
        {"compute"},
        {"compute", "--frobnicate", "A.NJ1"},
        {"compute", "A.NJ1", "-V"},
        {"compute", "A.NJ1", "compute"},
        {"compute=A.NJ1"},
        {"x", "compute", "A.NJ1"},
        {"--esc-delay", "compute"},
        {"--esc-delay", "30", "--keytest", "compute", "A.NJ1"},
        {"--headless", "compute", "A.NJ1", "--headless"},
        {"print", "A.NJ1", "--copies", "12"},
        {"print", "A.NJ1", "--mode", "data", "--collate", "--printer", "hp", "-o", "X.LDT"},
        {"print", "A.NJ1", "-o", "X.LDT", "--port", "LPT1"},
        {"export", "A.NJ1", "--format", "xml"},
        {"export", "A.NJ1", "B.NJ1"},
        {"export", "A.NJ1", "list"},
        {"list", "compute", "A.NJ1"},
        {"import", "x.json"},
        {"import", "x.json", "-o", "B.NJ1", "--backup"},
        {"list", "--csv", "--json"},
        {"list", "dir", "extra"},
        {"list"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(joined(line));
        // parsed takes the line by value, so both builds start from the same words.
        const Outcome named = parsed(line, Build::named);
        const Outcome every = parsed(line, Build::every);
        EXPECT_EQ(named.status, every.status);
        EXPECT_EQ(named.ran, every.ran);
        EXPECT_EQ(named.out, every.out);
        EXPECT_EQ(named.err, every.err);
        EXPECT_EQ(named.interactive, every.interactive);
    }
    // The table means something: a command ran, and a usage error was told.
    EXPECT_EQ(parsed({"compute", "--json", "A.NJ1"}, Build::named).ran, "compute [A.NJ1] json");
    const Outcome bad = parsed({"print", "A.NJ1", "--copies", "12"}, Build::named);
    EXPECT_EQ(bad.status, exit_usage);
    EXPECT_NE(bad.err.find("--copies"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace nj::cli
