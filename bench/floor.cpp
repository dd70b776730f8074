// The floor a converter is measured against: the converter's own file handling with no
// conversion. It opens DATA and OUT with the library's InputFile and OutputFile exactly
// as veskadel-cli does (so a page is replaced or created the way the converter replaces
// or creates it), and copies the bytes across in the portions the converter reads them
// in. /dev/null as OUT writes to the device as the converter does.
// floor DATA OUT
#include "file_error.h"
#include "file_io.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: floor DATA OUT\n", stderr);
        return 2;
    }
    try {
        tarvanel::InputFile data(argv[1], tarvanel::InputFile::Accept::Any);
        tarvanel::OutputFile out(argv[2], tarvanel::OutputFile::Durability::Unsynced);
        // The size of the converter's portions.
        constexpr std::size_t kPortion = 1 << 18;
        const auto buffer = std::make_unique_for_overwrite<char[]>(kPortion);
        while (const std::size_t n = data.read(buffer.get(), kPortion)) {
            out.write(std::string_view(buffer.get(), n));
        }
        data.close();
        out.commit();
    } catch (const tarvanel::FileError& failure) {
        std::fprintf(stderr, "floor: %s\n", failure.what());
        return 1;
    }
    return 0;
}
