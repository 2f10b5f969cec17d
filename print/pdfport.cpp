// PDF printer ports.
#include "print/pdfport.h"

#include "platform/dos.h"
#include "platform/printport.h"
#include "print/printer.h"
#include "printer/render_pdf.h"
#include "screen/fname.h"
#include "state/globals.h"
#include "state/settings.h"

namespace nj {

emu::Family printer_family(char type) {
    switch (type) {
        case '1':
            return emu::Family::epson9;
        case '2':
            return emu::Family::epson24;
        case '3':
            return emu::Family::ibm9;
        case '4':
            return emu::Family::ibm24;
        default:
            return emu::Family::hp;
    }
}

std::string pdf_file_name(const std::string& tmpl, const std::string& name, std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char date[16];
    char time[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &t);
    std::strftime(time, sizeof time, "%H%M%S", &t);
    std::string out;
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        const char c = tmpl[i];
        const char next = i + 1 < tmpl.size() ? tmpl[i + 1] : '\0';
        if (c == '%' && (next == 'n' || next == 'd' || next == 't' || next == '%')) {
            out += next == 'n' ? name : next == 'd' ? date : next == 't' ? time : "%";
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string run_name() {
    std::string n;
    for (int k = 0; k < 8 && cfile[k]; ++k) {
        if (cfile[k] != ' ') n.push_back(cfile[k]);
    }
    return n.empty() ? "TAX" : n;
}

bool end_pdf_job(int port, const std::string& name, std::string* path, std::string* warning,
                 std::string* error) {
    const std::string data = plat::printer_take(port);
    path->clear();
    warning->clear();
    if (data.empty()) return true;
    const plat::PrinterPort& p = plat::printer_ports().get(port);
    std::string host;
    if (p.target.empty()) {
        char dos[81];
        plat::ResolvedPath r;
        if (!build_fname(dos, d_returns, name.c_str(), ".PDF") ||
            plat::resolve_path(dos, &r) != 0) {
            *error = "the returns directory cannot be reached";
            return false;
        }
        host = r.host;
    } else {
        host = pdf_file_name(p.target, name, std::time(nullptr));
    }
    emu::RenderResult result;
    if (!emu::render_pdf(data, printer_family(pr_type1), host, &result)) {
        *error = result.error;
        return false;
    }
    *path = host;
    *warning = result.warning();
    return true;
}

}  // namespace nj
