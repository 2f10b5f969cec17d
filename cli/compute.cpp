// nj91 compute: every return recomputed as the form handler does it, its figures shown, and with
// --write saved back in place.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/session.h"
#include "forms/recalc.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "tax/njrecalc.h"

namespace nj::cli {

namespace {

// The figures of the return in memory, as text.
struct Figures {
    std::string file, name, type, description, tax, balance_due, overpaid;
};

Figures figures(const std::string& file) {
    const std::string name = trimmed(f40.yname, 25) + " " + trimmed(f40.lname, 20);
    const int t = actforms[0].aform;
    return {file,
            name == " " ? "" : name,
            trimmed(form[t].name, 20),
            trimmed(cdesc, 25),
            amount_text(f40.tottax),
            amount_text(f40.balancedue),
            amount_text(f40.overpaid)};
}

nlohmann::ordered_json as_json(const Figures& f) {
    return {{"file", f.file},        {"name", f.name},
            {"type", f.type},        {"description", f.description},
            {"tax", f.tax},          {"balance_due", f.balance_due},
            {"overpaid", f.overpaid}};
}

// The plain line, printed without building the JSON.
void print_line(const Figures& f) {
    const bool over = f40.overpaid > 0;
    std::printf("%s: %s, %s, %s: tax %s, %s %s\n", f.file.c_str(), f.name.c_str(), f.type.c_str(),
                f.description.c_str(), f.tax.c_str(), over ? "overpaid" : "balance due",
                (over ? f.overpaid : f.balance_due).c_str());
}

}  // namespace

int compute(const ComputeOptions& o, const std::string& argv0) {
    if (!start_program(argv0.c_str(), Start::command)) return exit_failed;
    int status = exit_ok;
    std::vector<Figures> shown;  // for --json, printed at the end
    for (const std::string& path : o.files) {
        DosFile f;
        if (!map_host_file(path, Slot::input, cext, &f) || !load_return(f)) {
            status = exit_failed;
            continue;
        }
        // F4's two passes over the whole return, then F2's recalculation of the main form.
        calc_all();
        calc_return(0);
        if (o.write && !save_return_as(f, o.backup)) {
            status = exit_failed;
            continue;
        }
        const Figures these = figures(path);
        if (o.json) {
            shown.push_back(these);
        } else {
            print_line(these);
        }
    }
    if (o.json) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const Figures& f : shown) all.push_back(as_json(f));
        std::printf("%s\n", all.dump(2).c_str());
    }
    end_program();
    return status;
}

}  // namespace nj::cli
