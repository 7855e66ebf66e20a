#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillory {

// The SHA-1 digest of some bytes (FIPS 180-4). Here only to make name-based UUIDs, where it is
// what the UUID standard prescribes, not to keep anything secret.
std::array<std::uint8_t, 20> Sha1(std::string_view bytes);

// The name-based UUID (RFC 4122 version 5) of `name` in this program's own namespace for
// address entries, in lower-case hex with dashes: "4f1d...-....-5...-....-............".
// The same name always gives the same UUID, and any change to the name gives another.
std::string EntryUuid(std::string_view name);

}  // namespace quillory
