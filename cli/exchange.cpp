// nj91 export and nj91 import: a return's values as JSON or CSV, and a return built from JSON.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/options.h"
#include "cli/retjson.h"
#include "cli/session.h"
#include "forms/tempstore.h"
#include "platform/hostfile.h"
#include "shell/taxmenu.h"
#include "state/globals.h"

namespace nj::cli {

int export_return(const ExportOptions& o, const std::string& argv0) {
    if (!start_program(argv0.c_str())) return exit_failed;
    DosFile f;
    int status = exit_failed;
    if (map_host_file(o.file, Slot::input, cext, &f) && load_return(f)) {
        const std::string text =
            o.format == "csv" ? return_to_csv() : return_to_json().dump(2) + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        status = std::fflush(stdout) == 0 ? exit_ok : exit_failed;
    }
    end_program();
    return status;
}

// The bytes of a host file ("-" standard input); false with the reason.
bool read_input(const std::string& path, std::string* text, std::string* why) {
    std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        *why = "cannot be read";
        return false;
    }
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text->append(buf, n);
    const bool ok = !std::ferror(in);
    if (in != stdin) std::fclose(in);
    if (!ok) *why = "cannot be read";
    return ok;
}

// A return file name in a scratch directory of its own.
bool scratch_return(std::string* dir, DosFile* f) {
    std::string why;
    if (!plat::make_scratch_dir(dir, &why)) {
        report("scratch directory", why);
        dir->clear();
        return false;
    }
    return map_host_file(*dir + "/IMPORT.NJ1", Slot::scratch, cext, f);
}

int import_return(const ImportOptions& o, const std::string& argv0) {
    std::string text, why;
    if (!read_input(o.file, &text, &why)) {
        report(o.file, why);
        return exit_failed;
    }
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        report(o.file, "not JSON");
        return exit_failed;
    }
    if (!start_program(argv0.c_str())) return exit_failed;
    DosFile out, built;
    std::string scratch;
    int status = exit_failed;
    if (map_host_file(o.out, Slot::output, cext, &out) && scratch_return(&scratch, &built)) {
        // The return is built, saved in the scratch directory, and loaded from there as any
        // saved return is before it is saved under its name: the file is the one loading and
        // saving the same values gives.
        if (!opentempfl('1')) {
            report(o.out, message_text());
        } else if (!return_from_json(j, &why)) {
            report(o.file, why);
        } else if (save_return_as(built, false) && load_return(built) &&
                   save_return_as(out, o.backup)) {
            status = exit_ok;
        }
    }
    if (!scratch.empty()) plat::remove_scratch_dir(scratch);
    end_program();
    return status;
}

}  // namespace nj::cli
