#pragma once
// The work in hand kept safe between saves. While a return with unsaved changes is in memory, its
// recovery file holds all of it: the work file's name with extension ".RCV" ("TEMP!.S91" gives
// "TEMP!.RCV"), beside the work file, so that two running copies never share one. It is a return
// file written by the return writer, its header carrying the return's name after the description.
//
// It is written
// - as a snapshot when the return has changed and the user has paused at the key wait for a
//   moment (snapshot_idle_ms), or at a key wait with no key queued once snapshot_seconds of
//   activity have passed (NJ91_SNAPSHOT_SECONDS changes it), so that a kill the program cannot
//   catch loses little and a key typed is never kept waiting;
// - when the program is asked to stop (hangup, SIGTERM, SIGINT, SIGQUIT): the signal is held and
//   taken at the next safe point (the key wait, between printed pages), where the recovery file
//   and the settings are written and the program ends by that signal.
// It is removed when the return is saved, when the user leaves it through the leaving question,
// and at a normal exit. Every write goes under ".RC$" first and takes the place of the previous
// file only once it is complete and on stable storage; a failed one leaves the previous file and
// shows nothing.
#include <cstddef>
#include <cstdint>

namespace nj {

constexpr const char recovery_ext[] = ".RCV";
constexpr int snapshot_idle_ms = 2000;
constexpr int snapshot_seconds = 60;

// Takes charge at start-up: the stopping signals held, the safe-point hook set, the interval read
// from NJ91_SNAPSHOT_SECONDS (1-3600 seconds; anything else keeps 60).
void recovery_start();

// The recovery file that belongs to work file `workname`, or its temporary name (".RC$"). False
// when the name does not fit.
bool recovery_name_of(const char* workname, char* out, std::size_t cap, bool temporary = false);

// Whether the return in memory has work the recovery file must hold: a main form with unsaved
// changes that the user has not let go.
bool recovery_needed();
// Writes this run's recovery file of the return in memory now. With `when_changed`, a return
// equal to the file's (apart from the header's date and time) writes nothing. 1 when the file
// holds the return; 0 when it could not be written (the previous file intact, nothing shown).
int recovery_write(bool when_changed);
// Deletes this run's recovery file.
void recovery_remove();
// The user left the return through the leaving question: its recovery file goes, and nothing is
// kept of it until it is opened in the form handler again (recovery_take_up).
void recovery_let_go();
void recovery_take_up();

// What the program does at a safe point (see screen/video.h): a held stopping signal ends the
// program there; at the key wait a snapshot is written when one is due.
void recovery_safe_point(int idle_ms);

// Writes of recovery files that reached stable storage, and comparisons that found nothing
// changed, since the start (for benchmarks and tests).
int64_t recovery_writes();
int64_t recovery_unchanged();

}  // namespace nj
