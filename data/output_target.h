// Where an output really lands: its path followed as the kernel follows it
// when the file is opened for writing, never cleaned as text (with `s` a
// linked folder, "s/../x" is beside s's target, not beside s), and how it is
// to be written there.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace output_target {

// What decides that two outputs, or an output and an input, are one file:
// an existing file's device and inode (a hard or symbolic link to it counts),
// or for a file not made yet, its folder's device and inode and its name.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // empty for an existing file
    bool operator==(const Identity&) const = default;
};

enum class Kind {
    // A regular file or one not made yet: written beside it and renamed over it.
    replaced,
    // A device or a FIFO: opened and written as it is, never replaced.
    in_place,
    // "-", or a name of the file standard output is (/dev/stdout): written
    // through standard output.
    standard_output,
};

struct Target {
    Kind kind;
    // replaced: the real path, free of links; in_place: the path as given
    // (opening it follows its links); standard_output: empty.
    std::string path;
    Identity identity;
};

// The target of `path`, or why it cannot be written: the system's reason, or
// that a symbolic link leads where no file can be made.
struct Resolved {
    std::optional<Target> target;
    std::string error;
};
Resolved resolve(const std::string& path);

// The file a path names as reading it opens it, if there is one.
std::optional<Identity> identity_of(const std::string& path);

// Writes every byte to an in-place target or to standard output; why it
// failed, if it did. A FIFO no program reads from yet is waited for, as a
// shell's redirection waits, unless waiting is refused.
std::optional<std::string> write_in_place(const Target& target, std::string_view bytes);

// Whether this process waits for a FIFO's reader (it does unless told): a
// program with windows may not (its window would freeze until one came), so
// there a FIFO nothing reads from is refused at once.
void wait_for_readers(bool wait);

}  // namespace output_target
