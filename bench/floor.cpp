// The floor a converter is measured against: the converter's own I/O with no conversion.
// It reads DATA in 1 MiB blocks, writes the same bytes into an unnamed temporary file
// beside OUT, then links that in under a temporary name and renames it over OUT.
// floor DATA OUT
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: floor DATA OUT\n", stderr);
        return 2;
    }
    const std::string out = argv[2];
    const std::string folder =
        out.find('/') == std::string::npos ? "." : out.substr(0, out.rfind('/'));
    const int in = ::open(argv[1], O_RDONLY);
    const int temp = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (in < 0 || temp < 0) {
        std::perror("floor");
        return 1;
    }
    std::vector<char> buffer(1 << 20);
    for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;) {
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(temp, buffer.data() + done, static_cast<size_t>(n - done));
            if (w <= 0) {
                std::perror("floor");
                return 1;
            }
            done += w;
        }
    }
    const std::string self = "/proc/self/fd/" + std::to_string(temp);
    const std::string named = out + ".floor.tmp";
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0 ||
        ::rename(named.c_str(), out.c_str()) != 0) {
        std::perror("floor");
        return 1;
    }
    return ::close(temp) == 0 ? 0 : 1;
}
