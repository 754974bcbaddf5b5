// What the file selector shows: where it stands for each kind of medium, and
// the one list of names that a directory or zip listing fills.
#pragma once

#include <cstddef>

// Where the file selector stands for one kind of medium. `path` is a host
// directory ending in '/', or, while `in_zip` is 1, the full path of the
// archive whose members are listed. `filter` holds the medium's patterns
// separated by '|' ("*.dsk").
struct MediaRecord {
    char path[520];
    char file_name[260];
    char filter[24];
    int selection;   // the file list's selected row
    int scroll;      // the file list's first shown row
    int in_zip;      // 1 while `path` names an archive
};

extern MediaRecord drive_a_media;   // filter "*.dsk"
extern MediaRecord drive_b_media;   // filter "*.dsk"
extern MediaRecord snapshot_media;  // filter "*.sna"

// The record the listings work on; set by the file selector and start-up.
extern MediaRecord *current_media;

// While non-zero, directory listings also show the directory's archives.
extern int show_zip_files;

// At most NAME_LIST_MAX names, then a null pointer behind the last one. The
// names point into name_storage, which every listing fills from its start.
// Directories carry a trailing '\' ("GAMES\", the parent "..\"); that marker
// is how the selector tells them from files, whatever the host's separator.
constexpr int NAME_LIST_MAX = 2048;
constexpr size_t NAME_STORAGE_SIZE = 2048 * 260;
extern char *name_list[NAME_LIST_MAX + 1];
extern char name_storage[NAME_STORAGE_SIZE];

// True while name_list holds an archive's members, each name followed in the
// store by the fields of its ZipListEntry (media/zip.h); a directory listing
// clears it, so nothing reads member fields behind a file name.
extern bool name_list_members;

// The parent entry at the head of every listing that has one.
constexpr const char PARENT_ENTRY[] = "..\\";

// qsort comparison of two name_list slots. Names are ordered as their
// lower-case forms (so '_' sorts before letters and '-' before '.'); names
// equal but for case are then ordered byte-wise, and identical names by their
// place in the store, so the order is total and a listing is reproducible.
int compare_names(const void *a, const void *b);

// DOS-style file pattern match without regard to case: '*' any run, '?' one
// character, and a trailing ".*" also matches a name without an extension
// ("*.*" matches every name).
bool match_file_pattern(const char *pattern, const char *name);

// Lists current_media's directory: its sub-directories (sorted), then, sorted
// among themselves, the archives when show_zip_files is set and the regular
// files that match the record's patterns. Returns the number of names; the
// caller sets the file list's scroll total from it.
int list_directory();
