// The folder image list: the image files of one folder (or of the browser's
// list), in the order a user expects, with one current item. The viewer frame
// owns it, the image view steps through it, and a filestrip draws a cell per
// item. Plain C++: what happens on a change is left to listeners, so the list
// itself needs no window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelora {

inline constexpr uint32_t kItemCurrent = 0x2;
inline constexpr uint32_t kItemPictureIsBitmap = 0x10;

// A thumbnail as the worker made it: a value, moved from the worker's thread
// to the list on the window thread.
struct ItemThumbnail {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // top row first, 0xAARRGGBB
    int bitCount = 0, imageWidth = 0, imageHeight = 0;
};

struct ImageListItem {
    std::string path;
    ItemThumbnail thumbnail;     // no pixels unless kItemPictureIsBitmap
    uint32_t flags = 0;          // kItemCurrent, kItemPictureIsBitmap
    bool thumbnailMade = false;  // also when the file gave no picture: not asked again
};

// A row of the browser's list: kind <= 0 is a folder or not an image.
struct ImageListRow {
    std::string path;
    int kind = 0;
};

// What the worker is asked to make; its result goes back through setThumbnail.
struct ThumbnailRequest {
    int position;
    std::string path;
    uint64_t generation;
};

enum class StepDirection { Next, Previous };

// What isIdle is asked about (the window messages of the same meaning).
enum class IdleQuery { DoubleClick = 0x0203, Close = 0x0010 };
// What was refused while the worker ran, to be done once it has finished.
enum class IdleAction { None, DoubleClick, Close };

class FolderImageListener {
  public:
    virtual ~FolderImageListener() = default;
    // The current item changed and is to be shown; an empty path when the list became empty.
    virtual void currentItemShown(const std::string& path, uint16_t formatCode) {}
    // Items were added or removed, or the list was rebuilt.
    virtual void listChanged() {}
    // Item n's fields (its thumbnail, its flags) changed: its cell needs drawing.
    virtual void itemChanged(int position) {}
    // Item n has no thumbnail and wants one made.
    virtual void thumbnailWanted(int position) {}
};

class FolderImageList {
  public:
    void addListener(FolderImageListener* listener);     // not owned; no duplicates
    void removeListener(FolderImageListener* listener);  // safe to call from inside a callback

    // Lists the folder of `path`: every file whose extension has a format
    // code. The file itself becomes current (position 0 when it is not in the
    // folder, e.g. an unknown extension). Tells listChanged, shows nothing.
    void buildFromFile(const std::string& path);
    // The browser opened row `openedRow` (from 0, over all rows) of its list:
    // every image row becomes an item, the opened one current. Tells
    // listChanged, shows nothing.
    void buildFromList(const std::vector<ImageListRow>& rows, int openedRow);

    // Makes item n (from 1) current and shows it; ignored when n is not an item.
    void select(int n);
    // Wraps around at both ends.
    void step(StepDirection direction);
    // Adds `path` after the current item (at the front when none is current)
    // and shows it.
    void insertAfterCurrent(const std::string& path);
    // Drops the current item from the list (not from disk) and shows the one
    // that took its place, or the first when it was the last.
    void removeCurrent();
    // The current item's file was renamed to `path`: the item keeps its place
    // and thumbnail. Tells itemChanged.
    void renameCurrent(const std::string& path);
    // Empties the list and hands over the current path.
    [[nodiscard]] std::string detachCurrentPath();

    // A double click or a close would pull the list away from under the
    // thumbnail worker: while it runs they are refused and the latest one is
    // kept for takePendingAction.
    [[nodiscard]] bool isIdle(IdleQuery query);
    void setWorkerRunning(bool running) { workerRunning_ = running; }
    // The action refused while the worker ran, once it has finished; then None.
    [[nodiscard]] IdleAction takePendingAction();

    // Items without a thumbnail, in position order.
    [[nodiscard]] std::vector<ThumbnailRequest> thumbnailRequests() const;
    // Stores a worker's result when `generation` and the item's path still
    // match; otherwise the list has changed since the request and it is dropped.
    bool setThumbnail(int position, const std::string& path, uint64_t generation,
                      ItemThumbnail thumbnail);
    // Drops item n's thumbnail and asks for a new one (the file was rewritten).
    void remakeThumbnail(int n);

    [[nodiscard]] int position() const { return position_; }
    [[nodiscard]] int count() const { return int(items_.size()); }
    [[nodiscard]] bool previousPossible() const { return position_ >= 2; }
    [[nodiscard]] bool nextPossible() const { return position_ > 0 && position_ < count(); }
    [[nodiscard]] bool hasImages() const { return previousPossible() || nextPossible(); }
    [[nodiscard]] uint16_t formatCode() const { return formatCode_; }
    // Bumped whenever items are added or removed: a result for an older
    // generation may name the wrong item.
    [[nodiscard]] uint64_t generation() const { return generation_; }
    // Item n (from 1); an empty item when n is not one.
    [[nodiscard]] const ImageListItem& itemAt(int n) const;
    // The current path, or empty.
    [[nodiscard]] const std::string& currentPath() const;
    // Path of item n (from 1), or empty.
    [[nodiscard]] const std::string& pathAt(int n) const;
    // The positions step() would go to, for preloading.
    [[nodiscard]] int nextPosition() const;
    [[nodiscard]] int previousPosition() const;

  private:
    void clear();
    void makeCurrent(int n);
    template <typename Call>
    void notify(Call call);

    std::vector<ImageListItem> items_;
    std::vector<FolderImageListener*> listeners_;
    int position_ = 0;
    uint16_t formatCode_ = 0;
    uint64_t generation_ = 0;
    bool workerRunning_ = false;
    IdleAction pendingAction_ = IdleAction::None;
};

}  // namespace pelora
