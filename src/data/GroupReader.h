#pragma once
// Reading one fragment group file without touching any window: the fragment library fills its
// fragment table from this reader, and a typed formula looks fragments up by name in every group.
#include <exception>
#include <string>
#include <vector>

#include "chem/Fragment.h"

namespace tess {

using GroupFragment = chem::Fragment;

// What a group file holds, as far as it could be read.
struct GroupFileRead {
    std::string path;  // the file as opened: dirinfo0/name
    // The file's number of lines, which is its number of fragments when it reads whole; 0 when
    // the file could not be read at all.
    int lineCount = 0;
    // The lines read whole, in file order: fragment f is fragments[f - 1].
    std::vector<GroupFragment> fragments;
    // Set when the read stopped early. Lines after a malformed one are not read; the counts that
    // the malformed line gave before its fault are kept for the fragment table, which shows them.
    std::exception_ptr error;
    std::string errorText;
    std::vector<int> partialCounts;

    bool whole() const { return !error; }
    // Throws the error that stopped the read, as it was raised (InOutError, TooLarge).
    void ThrowIfFailed() const {
        if (error) std::rethrow_exception(error);
    }
};

// Reads the group file dirinfo0/name for an element table of nelem elements. Never throws for
// anything about the file: a missing name or file, an empty file (InOutError, lineCount 0), more
// than kMaxFragments lines (TooLarge, lineCount 0), a line with fewer or more than nelem counts
// or a count that is not an integer (InOutError naming the file and the line) all end in `error`.
//
// Example, nelem 3 for C, H, N: the file "6<TAB>6<TAB>0<TAB>benzene" and
// "2<TAB>3<TAB>1<TAB>acetonitrile" reads whole as two fragments, benzene {6, 6, 0} and
// acetonitrile {2, 3, 1}; with "6<TAB>six<TAB>0<TAB>benzene" as its first line instead, the read
// stops with lineCount 2, no fragment, partialCounts {6} and the error
// Group file "dir/g.txt", line 1: invalid numeric input "six".
GroupFileRead ReadGroupFile(const std::string& dirinfo0, const std::string& name, int nelem);

}  // namespace tess
