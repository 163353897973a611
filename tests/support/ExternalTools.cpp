/*
 * Runs external tools through the shell and reads back the binary PGM or PPM images they write.
 * Quoted wraps text as one single-quoted shell word, for building the command line that RunCommand
 * passes to std::system. ReadPnm checks the magic bytes, reads the three header numbers through
 * NextNumber, and then reads the raw samples in one block.
 */
#include "tests/support/ExternalTools.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace pelora::test {
namespace {

// The next header number, skipping white space and comments.
bool NextNumber(std::istream& in, int& value) {
    // Comments run to the end of their line and may appear between any two header numbers, so they
    // are skipped together with white space.
    for (;;) {
        const int c = in.peek();
        if (c == '#') {
            std::string ignored;
            std::getline(in, ignored);
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            in.get();
        } else {
            break;
        }
    }
    return static_cast<bool>(in >> value);
}

}  // namespace

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // -1 covers both a shell that could not be started and a child that did not exit normally,
    // such as one killed by a signal; only a normal exit returns its code.
    return status == -1 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
}

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool ReadPnm(const std::string& path, PnmImage& image) {
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    if (!in.read(magic, 2) || magic[0] != 'P' || (magic[1] != '5' && magic[1] != '6')) return false;
    int maxval = 0;
    if (!NextNumber(in, image.width) || !NextNumber(in, image.height) || !NextNumber(in, maxval)) {
        return false;
    }
    if (maxval != 255 || image.width <= 0 || image.height <= 0) return false;
    in.get();  // the one white-space byte before the samples
    image.channels = magic[1] == '5' ? 1 : 3;
    image.samples.resize(size_t(image.width) * image.height * image.channels);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(image.samples.data()),
                                     std::streamsize(image.samples.size())));
}

}  // namespace pelora::test
