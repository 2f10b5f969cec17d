#pragma once
// At start-up, before the main menu: what a run that ended without saving left in the work
// directory. Work files no running copy holds are deleted; each recovery file (files/recovery.h)
// of a run that has ended is offered in a window naming its return: restore it, keep it for
// later, or discard it (asked once more). A recovery file that cannot be read is reported with
// message 28 and offered for deletion.

namespace nj {

// Answers true when a return was restored: it is in memory as the return being worked on,
// unsaved, for the form handler to open.
bool offer_recovery();

// What the start-up tells of a recovery file, read from its first records.
struct RecoveryInfo {
    char name[9] = {};  // the return's name, blank for a new return
    char date[9] = {};  // MM/DD/YY of the snapshot
    char time[6] = {};  // HH:MM
    int form_type = 0;  // its main form type
};
// Reads the header and the first form record of recovery file `path`. False when they are not
// those of a return.
bool read_recovery_info(const char* path, RecoveryInfo* info);

}  // namespace nj
