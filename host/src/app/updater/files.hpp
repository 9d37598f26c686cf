#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>

#include "support/result.hpp"

namespace tovira::updater {

// Creates a new, private folder under `root` whose name contains "-updater-".
Result<std::filesystem::path> make_updater_folder(const std::filesystem::path& root);

// Writes a new file (never an existing one, never through a link) and syncs it to disk.
Status write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                      mode_t mode);

// Replaces `target` with `bytes` atomically: a file beside it, synced, with the target's
// mode, renamed over it; the folder is synced so the rename survives a crash.
Status replace_file_atomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes);

}  // namespace tovira::updater
