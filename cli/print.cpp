// nj91 print: returns printed as the print menu would print them, into a file or to a port.
#include <cstdio>
#include <cstring>

#include "cli/options.h"
#include "cli/session.h"
#include "platform/dos.h"
#include "platform/hostfile.h"
#include "platform/printport.h"
#include "print/output.h"
#include "print/pdfport.h"
#include "print/printer.h"
#include "print/prtrun.h"
#include "printer/render_pdf.h"
#include "screen/messages.h"
#include "screen/video.h"
#include "state/globals.h"
#include "state/msgtext.h"
#include "state/settings.h"

namespace nj::cli {

namespace {

// Prints a list of returns through the program's own print loop, either to a printer port or into
// one output file. For a file, each return is printed to disk in a scratch directory, and
// take_output appends its bytes to a single run that is written at the end, as it stands or
// rendered to PDF. The flags work by overwriting the global print settings, so print_run saves
// these first and restores them before it writes the output. The first failure ends the run.
bool ends_with_pdf(const std::string& path) {
    // With fewer than 4 characters the subtraction below would wrap around and substr would throw.
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // Folds only the letters A to Z, whatever the locale: ".PDF" and ".Pdf" both count.
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".pdf";
}

// PDF output: the run's printer bytes rendered by the emulated printer of the printer type; what
// the printer skipped is said on standard error.
bool write_pdf(const std::string& bytes, char printer_type, const std::string& path,
               std::string* why) {
    emu::RenderResult r;
    if (!emu::render_pdf(bytes, printer_family(printer_type), path, &r)) {
        *why = r.error;
        return false;
    }
    if (!r.warning().empty())
        std::fprintf(stderr, "nj91 print: %s: %s\n", path.c_str(), r.warning().c_str());
    return true;
}

// The print options of the settings with the flags laid over them.
void apply_flags(const PrintOptions& o) {
    pr_opt1 = '1';  // every form of the return
    pr_opt3 = 'N';  // no pause before a page: nobody is there to press a key
    if (o.mode == "draft") {
        pr_opt2 = '1';
        pr_opt5 = '1';
    } else if (o.mode == "data") {
        pr_opt2 = '2';
        pr_opt5 = '2';
    } else if (o.mode == "graphic") {
        // pr_opt5 is not touched in this mode and keeps the value of the settings.
        pr_opt2 = '4';
    }
    // One digit: 3 copies become '3'. A count of 0 means the flag was not given and leaves the
    // setting alone.
    if (o.copies > 0) pr_opt12 = static_cast<char>('0' + o.copies);
    if (o.collate) pr_opt13 = 'N';
    if (!o.out.empty()) {
        pr_opt10 = 'Y';
    } else {
        pr_opt10 = 'N';
        pr_opt11 = 'N';
        // The last character is the port's number, '2' for LPT2. The port cannot be empty here, as
        // print_run has refused a line with neither output nor port.
        pr_connect1 = o.port.back();
    }
}

// Reads the disk output file of the return just printed, and deletes it.
bool take_output(std::string* run) {
    plat::Stream in;
    if (!in.open(print_file, "rb")) return false;
    char buf[4096];
    for (std::size_t n; (n = in.read(buf, sizeof buf)) > 0;) run->append(buf, n);
    // Asked before the stream is closed; the file is deleted below even if reading failed.
    const bool ok = !in.error();
    in.close();
    plat::dos_unlink(print_file);
    return ok;
}

}  // namespace

int print_run(const PrintOptions& o, const std::string& argv0) {
    // Checked before start_program, so there is nothing to shut down on this way out.
    if (o.out.empty() && o.port.empty()) {
        std::fputs("nj91 print: -o OUT or --port LPTn is required\n", stderr);
        return exit_usage;
    }
    if (!start_program(argv0.c_str())) return exit_failed;
    std::string scratch_host, scratch_dos, why;
    const bool to_file = !o.out.empty();
    if (to_file) {
        if (!plat::make_scratch_dir(&scratch_host, &why)) {
            report("scratch directory", why);
            end_program();
            return exit_failed;
        }
        if (!map_host_dir(scratch_host, Slot::scratch, &scratch_dos)) {
            plat::remove_scratch_dir(scratch_host);
            end_program();
            return exit_failed;
        }
    }
    // Taken before the printer type and the flags change the settings; every return after this
    // point must restore them first.
    const RunSettings settings = save_run_settings();
    if (!o.printer.empty()) {
        static const char* const names[] = {"epson9", "epson24", "ibm9", "ibm24", "hp"};
        for (int k = 0; k < 5; ++k) {
            // The type is the position in names counted from '1': ibm9 at index 2 gives '3'.
            if (o.printer == names[k]) pr_type1 = static_cast<char>('1' + k);
        }
        // Cleared so that a message found after printer_defaults is its own.
        clear_message();
        printer_defaults();
        if (last_message >= 0) {
            report(o.printer, message_text());
            restore_run_settings(settings);
            if (to_file) plat::remove_scratch_dir(scratch_host);
            end_program();
            return exit_failed;
        }
    }
    apply_flags(o);
    int status = exit_ok;
    // Must follow apply_flags, which sets pr_connect1. The status call counts ports from 0, so
    // LPT2 is asked for as 1.
    if (!to_file && plat::printer_status(pr_connect1 - '1') != plat::kPrnReady) {
        report(o.port, msg_body(msg_printer_not_ready));
        status = exit_failed;
    }
    std::string run;
    for (std::size_t k = 0; k < o.files.size() && status == exit_ok; ++k) {
        DosFile f;
        if (!map_host_file(o.files[k], Slot::input, cext, &f) || !load_return(f)) {
            status = exit_failed;
            continue;
        }
        // The disk output file goes to the scratch directory, not beside the return.
        if (to_file) {
            std::memset(d_returns, ' ', 25);
            std::memcpy(d_returns, scratch_dos.data(), scratch_dos.size());
            d_returns[25] = '\0';
        }
        // Message, error flag and output state start afresh for each return, so nothing is carried
        // over from the one before.
        clear_message();
        errflag = 0;
        printer = PrintOutput::none;
        pr_row = 1;
        pr_opt4 = 'N';
        setup_string();
        const int last = print_loop();
        // Called however the loop ended, and before take_output reads the file.
        const bool written = end_output();
        if (last != 1 || errflag == 1 || !written) {
            report(f.host, message_text().empty() ? "the print run stopped" : message_text());
            status = exit_failed;
        } else if (to_file && !take_output(&run)) {
            report(f.host, msg_body(msg_disk_full));
            status = exit_failed;
        }
    }
    // Kept before the settings are restored, because the PDF must be rendered for the printer type
    // the run was printed with.
    const char type = pr_type1;
    restore_run_settings(settings);
    if (!to_file) {
        // end_print_job is called even after a failure, but its own failure is reported only if
        // nothing went wrong earlier.
        if (!end_print_job() && status == exit_ok) {
            report(o.port, msg_body(msg_printer_not_ready));
            status = exit_failed;
        }
    } else {
        plat::remove_scratch_dir(scratch_host);
        // The bytes are all in run by now, so the scratch directory can go first. After a failure
        // nothing is written to OUT, not even the returns that did print.
        if (status == exit_ok) {
            const bool ok = ends_with_pdf(o.out) ? write_pdf(run, type, o.out, &why)
                                                 : plat::write_host_file(o.out, run, &why);
            if (!ok) {
                report(o.out, why);
                status = exit_failed;
            }
        }
    }
    end_program();
    return status;
}

}  // namespace nj::cli
