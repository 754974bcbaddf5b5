// What the file selector shows: where it stands for each kind of medium, and
// the one list of names that a directory or zip listing fills.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The current listing: name_list_count names, then a null pointer behind the
// last one. The names point into name_storage, which every listing fills
// from its start. Both grow with the listing and stay where they are until
// the next one. Directories carry a trailing '\' ("GAMES\", the parent
// "..\"); that marker is how the selector tells them from files, whatever the
// host's separator.
extern char **name_list;
extern char *name_storage;
extern size_t name_storage_used;   // bytes of the store the listing fills
extern int name_list_count;

// The most entries one listing holds: name_list_limit, which is
// NAME_LIST_MAX, far beyond any folder of disk images or any archive (tests
// lower it to reach it). What a listing cannot hold, past the limit or past
// the memory there is, it leaves out and counts in name_list_left_out.
constexpr int NAME_LIST_MAX = 1 << 20;
extern int name_list_limit;
extern int name_list_left_out;

// Fills the listing from its start: name_list is empty from the builder's
// making until finish(), which points the slots at the entries and ends the
// list.
// Each entry is a name, a '\' for a directory, a NUL and `extra` bytes
// behind it (a zip member's fields).
class NameListBuilder {
public:
    NameListBuilder();
    NameListBuilder(const NameListBuilder &) = delete;
    NameListBuilder &operator=(const NameListBuilder &) = delete;
    // False, with the entry counted as left out, when it cannot be held.
    bool add(const char *name, size_t len, bool directory, const uint8_t *extra = nullptr, size_t extra_len = 0);
    int count() const { return count_; }
    // Ends the list; returns its number of entries.
    int finish();

private:
    int count_ = 0;
};

// True while name_list holds an archive's members, each name followed in the
// store by the fields of its ZipListEntry (media/zip.h); a directory listing
// clears it, so nothing reads member fields behind a file name.
extern bool name_list_members;

// The parent entry at the head of every listing that has one.
constexpr const char PARENT_ENTRY[] = "..\\";

// qsort comparison of two name_list slots. "..\" comes first; the other
// names are ordered as their lower-case forms (so '_' sorts before letters
// and '-' before '.'); names equal but for case are then ordered byte-wise,
// and identical names by their place in the store, so the order is total and
// a listing is reproducible.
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
