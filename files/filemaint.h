#pragma once
// File maintenance: copying return files to another directory or drive, deleting returns and
// restoring returns from their backups. Each operation lists the returns directory, lets the user
// mark files, and works on the marked ones; none of them touches the return in memory.
namespace nj {

// The maintenance menu (main menu "5", the form handler's Alt-F and command menu); returns when
// the user leaves it.
void file_maint();

// One operation each. They answer the listing's result: 1 when files were chosen, 27 when the
// user cancelled, 0 when the directory held no file; and the next listing reads the directory
// afresh.
int copy_files();
int delete_return();
int restore();

}  // namespace nj
