// Every input a fuzzer once crashed on stays here and must load cleanly.
// fuzz/regressions/<format code>/<file>: loaded with that format code.
#include <gtest/gtest.h>

#include <filesystem>

#include "image/ImgFile.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

TEST(FuzzRegression, EveryKeptInputLoadsOrFailsCleanly) {
    const auto root = test::SourcePath("fuzz/regressions");
    int count = 0;
    for (const auto& file : test::FilesUnder(root, {})) {
        const int code = std::stoi(file.parent_path().filename().string());
        CImgFile image;
        const int result = image.Load(file.c_str(), code);
        EXPECT_TRUE(result != 0 || image.image.state == Complete) << file;
        EXPECT_TRUE(result == 0 || image.image.bits == nullptr) << file;
        ++count;
    }
    EXPECT_GT(count, 0) << "the kept inputs are missing";
    RecordProperty("inputs", count);
}

}  // namespace
}  // namespace pelora
