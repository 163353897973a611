/*
 * Holds a folder's image paths in natural order, a 1-based current position and a generation
 * counter, and tells registered listeners of each change. Building, inserting and removing bump
 * the generation, so thumbnail results made for an older request fail the check in setThumbnail.
 * In select, itemChanged goes out for the old and new cells and then currentItemShown for the
 * current item. While a thumbnail worker is marked running, isIdle refuses double clicks and
 * closes and keeps the latest for takePendingAction.
 */
#include "browser/FolderImageList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "browser/NaturalOrder.h"
#include "image/FormatCode.h"

namespace pelora {
namespace {

// Returned by reference for positions that are not items.
const std::string kNoPath;
const ImageListItem kNoItem;

ImageListItem ItemFor(std::string path) {
    ImageListItem item;
    item.path = std::move(path);
    return item;
}

// A thumbnail counts only when its sizes are positive and it has exactly width times height
// pixels.
bool IsWholePicture(const ItemThumbnail& thumbnail) {
    return thumbnail.width > 0 && thumbnail.height > 0 &&
           thumbnail.pixels.size() == size_t(thumbnail.width) * size_t(thumbnail.height);
}

}  // namespace

void FolderImageList::addListener(FolderImageListener* listener) {
    if (listener == nullptr) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void FolderImageList::removeListener(FolderImageListener* listener) {
    std::erase(listeners_, listener);
}

template <typename Call>
void FolderImageList::notify(Call call) {
    // A listener may add or remove listeners while being told: walk a copy,
    // and skip the ones removed meanwhile (they may be gone).
    const std::vector<FolderImageListener*> snapshot = listeners_;
    for (FolderImageListener* listener : snapshot) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            call(*listener);
    }
}

void FolderImageList::clear() {
    items_.clear();
    position_ = 0;
    formatCode_ = 0;
    // The bump makes every thumbnail request handed out before this point stale.
    ++generation_;
}

void FolderImageList::buildFromFile(const std::string& path) {
    clear();
    namespace fs = std::filesystem;
    fs::path folder = fs::path(path).parent_path();
    // A bare file name is listed from the working folder.
    if (folder.empty()) folder = ".";
    std::vector<std::string> names;
    std::error_code error;
    // A directory error ends the listing with the names read so far, without reporting it.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        // An entry whose type cannot be read counts as a file here, since is_directory reports
        // false on error.
        if (it->is_directory(typeError)) continue;
        std::string name = it->path().filename().string();
        if (FormatFromPath(name) > 0) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; });
    std::string wanted = fs::path(path).filename().string();
    // folder / "" gives the folder with a trailing separator; a bare file name keeps bare item
    // paths.
    std::string prefix =
        fs::path(path).parent_path().empty() ? std::string() : (folder / "").string();
    items_.reserve(names.size());
    int current = 0;
    for (const std::string& name : names) {
        items_.push_back(ItemFor(prefix + name));
        // count() right after the push is the new item's 1-based position, and only the first
        // match is taken; with no match the position stays 0 and nothing is current.
        if (current == 0 && name == wanted) current = count();
    }
    if (current > 0) makeCurrent(current);
    notify([](FolderImageListener& listener) { listener.listChanged(); });
}

void FolderImageList::buildFromList(const std::vector<ImageListRow>& rows, int openedRow) {
    clear();
    int current = 0;
    for (size_t row = 0; row < rows.size(); ++row) {
        // A row of kind 0 or less is skipped.
        if (rows[row].kind <= 0) continue;
        items_.push_back(ItemFor(rows[row].path));
        // openedRow counts every row, skipped ones included; an opened row that is not an image
        // leaves nothing current.
        if (openedRow >= 0 && row == size_t(openedRow)) current = count();
    }
    if (current > 0) makeCurrent(current);
    notify([](FolderImageListener& listener) { listener.listChanged(); });
}

void FolderImageList::makeCurrent(int n) {
    // The old flag is cleared only when the old position is still an item; removeCurrent sets the
    // position to 0 for this reason.
    if (position_ >= 1 && position_ <= count()) items_[position_ - 1].flags &= ~kItemCurrent;
    position_ = n;
    items_[n - 1].flags |= kItemCurrent;
    formatCode_ = FormatFromPath(items_[n - 1].path);
}

void FolderImageList::select(int n) {
    if (n < 1 || n > count()) return;
    int previous = position_;
    makeCurrent(n);
    // Cells are redrawn only on a change, but currentItemShown goes out even when n was already
    // current.
    if (previous != n) {
        if (previous >= 1 && previous <= count())
            notify([previous](FolderImageListener& listener) { listener.itemChanged(previous); });
        notify([n](FolderImageListener& listener) { listener.itemChanged(n); });
    }
    // A copy: a listener may change the list before the next one is told.
    std::string path = currentPath();
    uint16_t code = formatCode_;
    notify([&](FolderImageListener& listener) { listener.currentItemShown(path, code); });
}

void FolderImageList::step(StepDirection direction) {
    if (items_.empty()) return;
    select(direction == StepDirection::Next ? nextPosition() : previousPosition());
}

int FolderImageList::nextPosition() const {
    if (items_.empty()) return 0;
    // Example with 5 items: from 5 next is 1, from 1 previous is 5; with nothing current (0) next
    // is 1 and previous is 5.
    return position_ >= count() ? 1 : position_ + 1;
}

int FolderImageList::previousPosition() const {
    if (items_.empty()) return 0;
    return position_ <= 1 ? count() : position_ - 1;
}

void FolderImageList::insertAfterCurrent(const std::string& path) {
    int added = position_ + 1;
    // Inserting at index position_ puts the item right after the current one, or at the front when
    // it is 0, so the current item keeps its position.
    items_.insert(items_.begin() + position_, ItemFor(path));
    ++generation_;
    notify([](FolderImageListener& listener) { listener.listChanged(); });
    notify([added](FolderImageListener& listener) { listener.thumbnailWanted(added); });
    select(added);
}

void FolderImageList::removeCurrent() {
    if (position_ < 1 || position_ > count()) return;
    int removed = position_;
    items_.erase(items_.begin() + (removed - 1));
    ++generation_;
    position_ = 0;  // the old current item is gone; nothing to clear
    notify([](FolderImageListener& listener) { listener.listChanged(); });
    if (items_.empty()) {
        formatCode_ = 0;
        notify([](FolderImageListener& listener) { listener.currentItemShown(kNoPath, 0); });
        return;
    }
    // Example: removing item 3 of 3 leaves two items and selects 1; removing item 2 of 3 selects
    // the item that moved into position 2.
    select(removed > count() ? 1 : removed);
}

void FolderImageList::renameCurrent(const std::string& path) {
    if (position_ < 1 || position_ > count()) return;
    items_[position_ - 1].path = path;
    // No generation bump here: a request still out for the old path fails the path check in
    // setThumbnail.
    formatCode_ = FormatFromPath(path);
    const int n = position_;
    notify([n](FolderImageListener& listener) { listener.itemChanged(n); });
}

std::string FolderImageList::detachCurrentPath() {
    // Copied before clear, since currentPath returns a reference into items_.
    std::string path = currentPath();
    clear();
    notify([](FolderImageListener& listener) { listener.listChanged(); });
    return path;
}

bool FolderImageList::isIdle(IdleQuery query) {
    if (!workerRunning_) return true;
    // A later refusal replaces an earlier one.
    pendingAction_ = query == IdleQuery::DoubleClick ? IdleAction::DoubleClick : IdleAction::Close;
    return false;
}

IdleAction FolderImageList::takePendingAction() {
    // While the worker runs nothing is handed out and the kept action stays.
    if (workerRunning_) return IdleAction::None;
    return std::exchange(pendingAction_, IdleAction::None);
}

std::vector<ThumbnailRequest> FolderImageList::thumbnailRequests() const {
    std::vector<ThumbnailRequest> requests;
    for (int n = 1; n <= count(); ++n) {
        if (!items_[n - 1].thumbnailMade) requests.push_back({n, items_[n - 1].path, generation_});
    }
    return requests;
}

bool FolderImageList::setThumbnail(int position, const std::string& path, uint64_t generation,
                                   ItemThumbnail thumbnail) {
    // A bumped generation, a position past the end or a changed path means the request is stale;
    // false tells the caller the result was dropped.
    if (generation != generation_ || position < 1 || position > count()) return false;
    ImageListItem& item = items_[position - 1];
    if (item.path != path) return false;
    // A file that gave no whole picture keeps its sizes but no bitmap, and is
    // not asked for again.
    if (!IsWholePicture(thumbnail)) {
        thumbnail.width = thumbnail.height = 0;
        thumbnail.pixels.clear();
    }
    bool bitmap = !thumbnail.pixels.empty();
    item.thumbnail = std::move(thumbnail);
    item.thumbnailMade = true;
    // The bitmap flag follows whether pixels were kept.
    item.flags = bitmap ? item.flags | kItemPictureIsBitmap : item.flags & ~kItemPictureIsBitmap;
    notify([position](FolderImageListener& listener) { listener.itemChanged(position); });
    return true;
}

void FolderImageList::remakeThumbnail(int n) {
    if (n < 1 || n > count()) return;
    ImageListItem& item = items_[n - 1];
    item.thumbnail = ItemThumbnail();
    item.thumbnailMade = false;
    item.flags &= ~kItemPictureIsBitmap;
    // The cell is told after the request and draws with no picture until setThumbnail stores a new
    // one.
    notify([n](FolderImageListener& listener) { listener.thumbnailWanted(n); });
    notify([n](FolderImageListener& listener) { listener.itemChanged(n); });
}

const ImageListItem& FolderImageList::itemAt(int n) const {
    // Item n counts from 1; any other n gives the shared empty item.
    return n >= 1 && n <= count() ? items_[n - 1] : kNoItem;
}

const std::string& FolderImageList::currentPath() const {
    return pathAt(position_);
}

const std::string& FolderImageList::pathAt(int n) const {
    return n >= 1 && n <= count() ? items_[n - 1].path : kNoPath;
}

}  // namespace pelora
