/*
 * Keeps an editable combo box in step with the folder the browser shows. A FolderLister lists the
 * desktop and the drive list once; rebuildBase turns those listings into fixed entries, and
 * rebuild adds the chain of folders down to the shown folder below the entry holding it and
 * selects it. Choosing an entry emits navigateRequested for its id. Enter in the edit field parses
 * the text and asks the lister to describe it, and only an answer for the latest typed id that
 * turns out to be a folder is passed on.
 */
#include "browser/FolderAddressBox.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "controls/IndentDelegate.h"
#include "platform/FilePath.h"

namespace pelora {
namespace {

// Each entry's level is stored under this item role and handed, with kIndentPerLevel, to the
// indent delegate.
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kIndentPerLevel = 10;

bool IsEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

FolderAddressBox::FolderAddressBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // names of entries are no help in typing a path
    setMaxVisibleItems(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setItemDelegate(new IndentDelegate(kLevelRole, kIndentPerLevel, this));
    // The filter sees Enter in the edit field before the line edit and the combo box act on it.
    lineEdit()->installEventFilter(this);

    connect(this, &QComboBox::activated, this, [this](int index) {
        // An index outside entries_, such as -1, is ignored.
        if (index < 0 || index >= int(entries_.size())) return;
        emit navigateRequested(entries_[size_t(index)].id);
        // The box shows the folder the browser shows, not the choice: when
        // the choice is gone, the shown folder comes back.
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    connect(&lister_, &FolderLister::listed, this, &FolderAddressBox::onListed);
    rebuildBase();
    // The two listings arrive later through onListed; until then the base holds the desktop alone.
    for (std::string_view id : {shell::kDesktopId, shell::kComputerId})
        lister_.request({FolderListRequest::Kind::List, std::string(id), {}});
}

FolderAddressBox::~FolderAddressBox() = default;

void FolderAddressBox::showFolder(const std::string& id) {
    shown_ = id;
    rebuild();
}

void FolderAddressBox::onListed(const FolderListRequest& request,
                                const shell::ShellListing& listing) {
    if (request.kind == FolderListRequest::Kind::Describe) {
        if (request.id != typedId_) return;  // an older text
        typedId_.clear();
        // A typed path is passed on only when the answer names a folder; a file or an empty answer
        // is dropped without a message.
        if (!listing.items.empty() && listing.items.front().isFolder)
            emit navigateRequested(request.id);
        return;
    }
    if (request.id == shell::kDesktopId) {
        desktopItems_ = listing.items;
        desktopListed_ = true;
    } else if (request.id == shell::kComputerId) {
        drives_ = listing.items;
        drivesListed_ = true;
    }
    // Each listing rebuilds the whole base, since drives sit under the computer entry among the
    // desktop items and either listing may come first.
    rebuildBase();
    rebuild();
}

void FolderAddressBox::rebuildBase() {
    base_.clear();
    base_.push_back({std::string(shell::kDesktopId),
                     shell::DisplayNameOf(std::string(shell::kDesktopId)), shell::ItemIcon::Desktop,
                     0});
    for (const shell::ShellItem& item : desktopItems_) {
        base_.push_back({item.id, item.displayName, item.icon, 1});
        if (item.id != shell::kComputerId) continue;
        for (const shell::ShellItem& drive : drives_)
            base_.push_back({drive.id, drive.displayName, drive.icon, 2});
    }
}

void FolderAddressBox::rebuild() {
    const std::string& folder = shown_;
    // The base entry below which the chain down to the folder goes: the
    // deepest standard folder holding it, else the drive holding it.
    int carrier = -1;
    // An empty or virtual id gets no chain; it is selected only if it is a base entry itself.
    if (!folder.empty() && !shell::IsVirtual(folder)) {
        // Level-1 entries are tried before drives, so a folder inside a standard desktop folder
        // hangs below that folder rather than below its drive.
        for (int level : {1, 2}) {
            std::vector<std::string> ids;
            std::vector<int> positions;
            for (size_t i = 0; i < base_.size(); ++i) {
                if (base_[i].level != level) continue;
                ids.push_back(base_[i].id);
                positions.push_back(int(i));
            }
            // DeepestContainer gives an index into ids, negative when none holds the folder;
            // positions maps it back to base_.
            const int found = shell::DeepestContainer(ids, folder);
            if (found >= 0) {
                carrier = positions[size_t(found)];
                break;
            }
        }
    }

    entries_.clear();
    int selected = -1;
    for (size_t i = 0; i < base_.size(); ++i) {
        const Entry& entry = base_[i];
        entries_.push_back(entry);
        // Only the first base entry with the folder's id is selected.
        if (entry.id == folder && selected < 0) {
            selected = int(entries_.size()) - 1;
        } else if (int(i) == carrier && entry.id != folder) {
            // The chain starts past the carrier's id and its separator, or just past the slash for
            // the root. Example: carrier "/home" at level 1, folder "/home/a/b": start is 6, the
            // slash at 7 adds "/home/a" at level 2, and the end at 9 adds "/home/a/b" at level 3,
            // which becomes selected.
            const size_t start = entry.id == "/" ? 1 : entry.id.size() + 1;
            int level = entry.level;
            for (size_t slash = start; slash <= folder.size(); ++slash) {
                // The end of the string counts as a separator, so the folder itself is the last
                // entry of the chain.
                if (slash < folder.size() && folder[slash] != '/') continue;
                const std::string path = folder.substr(0, slash);
                entries_.push_back(
                    {path, shell::DisplayNameOf(path), shell::ItemIcon::Folder, ++level});
            }
            selected = int(entries_.size()) - 1;
        }
    }

    clear();
    for (const Entry& entry : entries_) {
        addItem(shell::IconOf(entry.icon), entry.name);
        setItemData(count() - 1, entry.level, kLevelRole);
    }
    // With no match, -1 leaves nothing selected. The edit text is set after the index, because
    // choosing an index puts that item's name in the edit field; the field shows the path, or the
    // display name for a virtual item.
    setCurrentIndex(selected);
    shownText_ = shell::IsVirtual(folder) ? shell::DisplayNameOf(folder) : DisplayPath(folder);
    setEditText(shownText_);
}

void FolderAddressBox::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event)) {
        submitTypedText();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool FolderAddressBox::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps this Enter from reaching the line edit and the combo box.
    if (watched == lineEdit() && IsEnter(event)) {
        submitTypedText();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void FolderAddressBox::submitTypedText() {
    const QString text = currentText();
    // The shown folder's own text: its bytes need not survive a trip through text.
    if (text == shownText_ && !shown_.empty()) {
        emit navigateRequested(shown_);
        return;
    }
    // The text is read relative to the shown folder; text that gives no id is ignored.
    const std::optional<std::string> id = shell::ParseTypedText(text, shown_);
    if (!id) return;
    // Only the describe answer for this id is acted on; an answer for an earlier typed text is
    // dropped in onListed.
    typedId_ = *id;
    lister_.request({FolderListRequest::Kind::Describe, *id, {}});
}

}  // namespace pelora
