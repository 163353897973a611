#include "browser/FolderImageList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "browser/NaturalOrder.h"
#include "image/FormatCode.h"

namespace pelora {
namespace {

const std::string kNoPath;

}  // namespace

void FolderImageList::buildFromFile(const std::string& path) {
    items_.clear();
    position_ = 0;
    formatCode_ = 0;
    namespace fs = std::filesystem;
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        std::string name = it->path().filename().string();
        if (FormatFromPath(name) > 0) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; });
    std::string wanted = fs::path(path).filename().string();
    std::string prefix =
        fs::path(path).parent_path().empty() ? std::string() : (folder / "").string();
    items_.reserve(names.size());
    for (const std::string& name : names) {
        items_.push_back({prefix + name, 0});
        if (position_ == 0 && name == wanted) position_ = int(items_.size());
    }
    if (position_ > 0) makeCurrent(position_);
}

void FolderImageList::makeCurrent(int n) {
    if (position_ >= 1 && position_ <= count()) items_[position_ - 1].flags &= ~kItemCurrent;
    position_ = n;
    items_[n - 1].flags |= kItemCurrent;
    formatCode_ = FormatFromPath(items_[n - 1].path);
}

void FolderImageList::showCurrent() {
    if (showItem) showItem(currentPath(), formatCode_);
}

void FolderImageList::select(int n) {
    if (n < 1 || n > count()) return;
    makeCurrent(n);
    showCurrent();
}

void FolderImageList::step(int direction) {
    if (items_.empty()) return;
    select(direction <= 0 ? nextPosition() : previousPosition());
}

int FolderImageList::nextPosition() const {
    if (items_.empty()) return 0;
    return position_ >= count() ? 1 : position_ + 1;
}

int FolderImageList::previousPosition() const {
    if (items_.empty()) return 0;
    return position_ <= 1 ? count() : position_ - 1;
}

void FolderImageList::removeCurrent() {
    if (position_ < 1 || position_ > count()) return;
    items_.erase(items_.begin() + (position_ - 1));
    if (items_.empty()) {
        position_ = 0;
        formatCode_ = 0;
        if (showItem) showItem(kNoPath, 0);
        return;
    }
    int next = position_ > count() ? 1 : position_;
    position_ = 0;  // the old current item is gone; nothing to clear
    select(next);
}

std::string FolderImageList::detachCurrentPath() {
    std::string path = currentPath();
    items_.clear();
    position_ = 0;
    formatCode_ = 0;
    return path;
}

const std::string& FolderImageList::currentPath() const {
    return pathAt(position_);
}

const std::string& FolderImageList::pathAt(int n) const {
    return n >= 1 && n <= count() ? items_[n - 1].path : kNoPath;
}

}  // namespace pelora
