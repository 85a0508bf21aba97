// Whole-file writes of this machine's files.
#pragma once

#include <filesystem>
#include <string_view>

namespace foundation::detail {

// Writes `bytes` to a temporary file in the target's folder, flushes it, renames it over the
// target and flushes the folder: a reader in any process sees the old file or the new one,
// never a part. True when every step succeeded; on failure the target is untouched and the
// temporary file removed.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Replaces the target's content in place (no temporary file). True when it succeeded.
bool writeFileInPlace(const std::filesystem::path& target, std::string_view bytes);

}  // namespace foundation::detail
