// The folder image list: the image files of one folder, in the order a user
// expects, with one current item. The viewer frame owns it; the image view
// window steps through it. Showing an item is left to a callback, so the
// list itself needs no window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelora {

struct ImageListItem {
    std::string path;
    uint32_t flags = 0;  // kItemCurrent
};

inline constexpr uint32_t kItemCurrent = 0x2;

// What isIdle is asked about (the window messages of the same meaning).
enum class IdleQuery { DoubleClick = 0x0203, Close = 0x0010 };

class FolderImageList {
  public:
    // Called whenever the current item changes (path and its format code),
    // and with an empty path when the list became empty.
    std::function<void(const std::string& path, uint16_t formatCode)> showItem;

    // Lists the folder of `path`: every file whose extension has a format
    // code. The file itself becomes current (position 0 when it is not in the
    // folder, e.g. an unknown extension). Does not show anything.
    void buildFromFile(const std::string& path);

    // Makes item n (from 1) current and shows it; ignored when n is not an item.
    void select(int n);
    // Next (direction <= 0) or previous (direction > 0), wrapping around.
    void step(int direction);
    // Drops the current item from the list (not from disk) and shows the one
    // that took its place, or the first when it was the last.
    void removeCurrent();
    // Empties the list and hands over the current path.
    [[nodiscard]] std::string detachCurrentPath();
    // Whether a double click or a close may run now. Nothing makes
    // thumbnails in the background yet, so it always may.
    [[nodiscard]] bool isIdle(IdleQuery query) const { return true; }

    [[nodiscard]] int position() const { return position_; }
    [[nodiscard]] int count() const { return int(items_.size()); }
    [[nodiscard]] bool previousPossible() const { return position_ >= 2; }
    [[nodiscard]] bool nextPossible() const { return position_ > 0 && position_ < count(); }
    [[nodiscard]] bool hasImages() const { return previousPossible() || nextPossible(); }
    [[nodiscard]] uint16_t formatCode() const { return formatCode_; }
    // The current path, or empty.
    [[nodiscard]] const std::string& currentPath() const;
    // Path of item n (from 1), or empty.
    [[nodiscard]] const std::string& pathAt(int n) const;
    // The positions step() would go to, for preloading.
    [[nodiscard]] int nextPosition() const;
    [[nodiscard]] int previousPosition() const;

  private:
    void makeCurrent(int n);
    void showCurrent();

    std::vector<ImageListItem> items_;
    int position_ = 0;
    uint16_t formatCode_ = 0;
};

}  // namespace pelora
