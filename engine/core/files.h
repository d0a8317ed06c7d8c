#pragma once
// Reading outside files whole and safely: only regular files are opened, so a FIFO, a device or a
// folder named like an asset or a script can neither block the game nor read as endless bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace eng {

// Reads the regular file at `path` into `out`. False, with `why` set to "missing", "not a regular
// file", "larger than N bytes" or "unreadable (reason)", when it cannot.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out,
                     std::string* why = nullptr);
// The same checks, reading only the first `headBytes` (fewer when the file is shorter); `fileBytes`
// gets the length of the whole file.
bool readRegularFileHead(const std::string& path, std::size_t maxBytes, std::size_t headBytes,
                         std::string& out, std::string* why = nullptr, std::uint64_t* fileBytes = nullptr);

}  // namespace eng
