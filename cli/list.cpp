// nj91 list: the returns of a directory with their figures, the office's overview.
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cli/options.h"
#include "cli/session.h"
#include "files/change.h"
#include "screen/messages.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj::cli {

namespace {

// Lists the returns of one host directory by loading each of them as the program itself does and
// reading the figures out of the globals that a load fills. list() starts the program, has get_dir
// fill the shared directory table, then loads the entries one by one. Each load replaces the
// figures of the one before, so a Row of plain strings is taken at once. Output begins only when
// the rows are complete, in one of three layouts. Once start_program has succeeded, each way out
// passes through end_program.
struct Row {
    std::string file, description, type, date, time, tax, balance_due, overpaid;
};

}  // namespace

int list(const ListOptions& o, const std::string& argv0) {
    if (!start_program(argv0.c_str())) return exit_failed;
    std::string dos;
    if (!map_host_dir(o.dir, Slot::input, &dos)) {
        end_program();
        return exit_failed;
    }
    int status = exit_ok;
    // The field is 25 columns padded with blanks: a path of 7 characters leaves 18 blanks before
    // the terminator at index 25.
    std::memset(d_returns, ' ', 25);
    std::memcpy(d_returns, dos.data(), dos.size());
    d_returns[25] = '\0';
    sort_dir = 1;
    // Cleared first, so that the last_message tested below can only come from get_dir.
    clear_message();
    const int n = get_dir(d_returns, cext);
    // An empty directory is no error, a disk error is.
    if (last_message == msg_disk_error) {
        report(o.dir, message_text());
        status = exit_failed;
    } else if (last_message == msg_max_returns) {
        report(o.dir, message_text());  // the first 500, as the pick list shows them
    }
    std::vector<Row> rows;
    // The list is copied first: loading a return does not read the directory again, but the
    // names must outlive every load.
    std::vector<dirarray> entries(dirlist::dir, dirlist::dir + n);
    for (const dirarray& e : entries) {
        DosFile f;
        f.host = o.dir + "/" + e.filename + cext;
        f.dir = dos;
        // The name is blank-padded to 8 as well: SMITH gets three blanks. strnlen stops at 8, so a
        // name that fills its field needs no terminator.
        std::memset(f.name, ' ', 8);
        std::memcpy(f.name, e.filename, strnlen(e.filename, 8));
        f.name[8] = '\0';
        // One return that does not load makes the exit status a failure, yet the others are still
        // listed.
        if (!load_return(f)) {
            status = exit_failed;
            continue;
        }
        char date_text[9], time_text[6];
        date_str(e.udate, date_text);
        time_str(e.utime, time_text);
        rows.push_back(Row{trimmed(e.filename, 8) + cext, trimmed(cdesc, 25),
                           trimmed(form[actforms[0].aform].name, 20), date_text, time_text,
                           amount_text(f40.tottax), amount_text(f40.balancedue),
                           amount_text(f40.overpaid)});
    }
    // With no rows the JSON is an empty array, the CSV is its heading line alone, and the table
    // prints nothing.
    if (o.json) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const Row& r : rows) {
            all.push_back({{"file", r.file},
                           {"description", r.description},
                           {"type", r.type},
                           {"date", r.date},
                           {"time", r.time},
                           {"tax", r.tax},
                           {"balance_due", r.balance_due},
                           {"overpaid", r.overpaid}});
        }
        std::printf("%s\n", all.dump(2).c_str());
    } else if (o.csv) {
        std::puts("file,description,type,date,time,tax,balance_due,overpaid");
        for (const Row& r : rows) {
            std::printf("%s,%s,%s,%s,%s,%s,%s,%s\n", csv_cell(r.file).c_str(),
                        csv_cell(r.description).c_str(), csv_cell(r.type).c_str(), r.date.c_str(),
                        r.time.c_str(), r.tax.c_str(), r.balance_due.c_str(), r.overpaid.c_str());
        }
    } else if (!rows.empty()) {
        std::printf("%-12s %-25s %-9s %-8s %-5s %12s %12s %12s\n", "FILE", "DESCRIPTION", "TYPE",
                    "DATE", "TIME", "TAX", "BALANCE DUE", "OVERPAID");
        for (const Row& r : rows) {
            std::printf("%-12s %-25s %-9s %-8s %-5s %12s %12s %12s\n", r.file.c_str(),
                        r.description.c_str(), r.type.c_str(), r.date.c_str(), r.time.c_str(),
                        r.tax.c_str(), r.balance_due.c_str(), r.overpaid.c_str());
        }
    }
    end_program();
    return status;
}

}  // namespace nj::cli
