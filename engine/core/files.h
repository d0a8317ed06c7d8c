#pragma once
// Reading outside files whole and safely: only regular files are opened, so a FIFO, a device or a
// folder named like an asset or a script can neither block the game nor read as endless bytes.
// Opening files below a folder that the runner's scripts name files in, without leaving it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace eng {

// Reads the regular file at `path` into `out`. False, with `why` set to "missing", "not a regular
// file (a FIFO)" (a folder, a device, a socket), "larger than N bytes" or "unreadable (reason)",
// when it cannot.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out,
                     std::string* why = nullptr);
// Why `path` is no regular file to read, in the same words; empty when it is one.
std::string whyNotRegularFile(const std::string& path);
// The same checks, reading only the first `headBytes` (fewer when the file is shorter); `fileBytes`
// gets the length of the whole file.
bool readRegularFileHead(const std::string& path, std::size_t maxBytes, std::size_t headBytes,
                         std::string& out, std::string* why = nullptr, std::uint64_t* fileBytes = nullptr);

// Opens `name`, a relative path below `folder` (the current folder when empty), with open(2)'s
// `flags` and `mode`, never leaving the folder: no '..', no absolute path, and no symbolic link on
// the way or at the end (a link placed in the folder could lead anywhere). The folder itself may
// be a link. Linux's openat2 resolves it beneath the folder in one call; where the kernel lacks it,
// a walk opens one component at a time without following links. The descriptor, or -1 with the
// reason in `why` ("missing", "leads through a symbolic link", "not inside the folder", ...).
int openBeneath(const std::string& folder, const std::string& name, int flags, std::string* why = nullptr,
                unsigned mode = 0644);
// The same opening, for tests: with false, the walk is used even where openat2 is there.
void useOpenat2(bool use);

}  // namespace eng
