// nj91 compute: every return recomputed as the form handler does it, its figures shown, and with
// --write saved back in place.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/options.h"
#include "cli/session.h"
#include "forms/recalc.h"
#include "state/catalog.h"
#include "state/globals.h"
#include "tax/njrecalc.h"

namespace nj::cli {

namespace {

// The figures of the return in memory.
nlohmann::ordered_json figures(const std::string& file) {
    const std::string name = trimmed(f40.yname, 25) + " " + trimmed(f40.lname, 20);
    const int t = actforms[0].aform;
    return {{"file", file},
            {"name", name == " " ? "" : name},
            {"type", trimmed(form[t].name, 20)},
            {"description", trimmed(cdesc, 25)},
            {"tax", amount_text(f40.tottax)},
            {"balance_due", amount_text(f40.balancedue)},
            {"overpaid", amount_text(f40.overpaid)}};
}

void print_line(const nlohmann::ordered_json& j) {
    const bool over = f40.overpaid > 0;
    std::printf("%s: %s, %s, %s: tax %s, %s %s\n", j["file"].get<std::string>().c_str(),
                j["name"].get<std::string>().c_str(), j["type"].get<std::string>().c_str(),
                j["description"].get<std::string>().c_str(), j["tax"].get<std::string>().c_str(),
                over ? "overpaid" : "balance due",
                (over ? j["overpaid"] : j["balance_due"]).get<std::string>().c_str());
}

}  // namespace

int compute(const ComputeOptions& o, const std::string& argv0) {
    if (!start_program(argv0.c_str(), Start::command)) return exit_failed;
    int status = exit_ok;
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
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
        const nlohmann::ordered_json j = figures(path);
        if (o.json) {
            all.push_back(j);
        } else {
            print_line(j);
        }
    }
    if (o.json) std::printf("%s\n", all.dump(2).c_str());
    end_program();
    return status;
}

}  // namespace nj::cli
