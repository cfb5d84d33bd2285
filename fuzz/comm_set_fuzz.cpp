// Any comm.set content must parse without a crash, and whatever parses as valid must read back
// the same after it is written in the file's format.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "comm_settings/comm_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt7604;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParsedCommSet parsed = ParseCommSet(text);
    if (parsed.CommRate && !parsed.CommNum) {
        std::abort();  // a rate is only ever read after the port number
    }
    if (parsed.Valid()) {
        const CommSet settings{*parsed.CommNum, *parsed.CommRate};
        const ParsedCommSet again = ParseCommSet(FormatCommSet(settings));
        if (!again.Valid() || CommSet{*again.CommNum, *again.CommRate} != settings) {
            std::abort();
        }
    }
    return 0;
}
