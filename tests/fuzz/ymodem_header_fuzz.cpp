// The YMODEM block 0 parser on any 128 or 1024 bytes. Oracle: the name stops at the first
// NUL; a size is unknown or a count; the name judged inside the folder exactly when it is
// not absolute and has no ".." part; a name with its controls mapped has none left; and a
// header with a size, written back into a block, reads back the same.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_bytes.h"
#include "library/xmodem/batch_header.h"

using brisk::xmodem::BatchHeader;
using namespace brisk::fuzz;

namespace {

bool staysInside(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        if (name.substr(start, end == std::string::npos ? std::string::npos : end - start) == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int length = (data[0] & 1) != 0 ? 1024 : 128;
    std::vector<uint8_t> block(static_cast<size_t>(length), 0);
    std::copy(data + 1, data + std::min(size, block.size() + 1), block.begin());

    BatchHeader header = BatchHeader::parse(block.data(), length);
    const std::string& name = header.name();
    const auto nul = std::find(block.begin(), block.end(), 0);
    if (name != std::string(block.begin(), nul)) broken("the name is not the bytes before the first NUL");
    if (header.size() < BatchHeader::kSizeUnknown) broken("a negative size");
    if (header.nameStaysInside() != staysInside(name)) broken("the inside judgement is wrong");

    if (!header.closesBatch() && header.size() != BatchHeader::kSizeUnknown && name.size() < 900) {
        std::vector<uint8_t> again(static_cast<size_t>(header.blockSize()) + 2, 0);
        header.fill(again.data());
        const BatchHeader back = BatchHeader::parse(again.data(), header.blockSize());
        if (back.name() != name || back.size() != header.size()) broken("name or size lost on the way back");
        if (back.modified() != header.modified()) broken("the time lost on the way back");
        if (header.modified() != BatchHeader::kTimeUnknown && back.mode() != header.mode()) {
            broken("the mode lost on the way back");
        }
    }
    header.mapControls();
    if (header.nameHasControls()) broken("a control left after mapping");
    if (header.name().size() > name.size()) broken("mapping made the name longer");
    return 0;
}
