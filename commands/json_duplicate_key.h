#pragma once
// A key given twice in one JSON object. A JSON reader keeps one of the two silently (the
// last), so a file whose author changed a value in one place and left the old one in another
// would load the value nobody meant; the parameter file is refused instead, naming the key.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kt7604::commands {

struct DuplicateKey {
    std::string key;       // as the reader decodes it ("\u0061" is "a")
    std::size_t line = 0;  // where its second spelling starts, counted from 1
};

// The first key that repeats one of its object's earlier keys, in the order of the text, or
// nullopt. `json` must be valid JSON (read it first): this only walks its structure.
std::optional<DuplicateKey> FirstDuplicateKey(std::string_view json);

}  // namespace kt7604::commands
