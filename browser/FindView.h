// CFindView: the search form, shown in the folder tree's place. A pattern
// box, a folder picker, Start and Stop, and an animation while the search
// runs. The search walks on a worker; what it finds, the folder it is in and
// its end come out as signals for the result list and the status bar.
#pragma once

#include <QScrollArea>
#include <string>
#include <vector>

#include "browser/FileSearch.h"
#include "browser/FileSearcher.h"

class QComboBox;
class QPushButton;

namespace pelora {

class FolderPickerCombo;
class SearchAnimation;

class CFindView : public QScrollArea {
    Q_OBJECT
  public:
    explicit CFindView(QWidget* parent = nullptr);
    ~CFindView() override;

    // "Start": searches the picked folders for the pattern box's text.
    void start();
    // "Stop": the walk ends at its next entry; what it found stays.
    void stop();
    // The place to search: selected in the picker.
    void setFolder(const std::string& id);

    // A search is running (Stop is enabled).
    [[nodiscard]] bool running() const { return *search_.running; }
    // The values of the last search started.
    [[nodiscard]] const FileSearch& search() const { return search_; }
    [[nodiscard]] QComboBox* patternBox() const { return pattern_; }
    [[nodiscard]] FolderPickerCombo* picker() const { return picker_; }
    [[nodiscard]] QPushButton* startButton() const { return start_; }
    [[nodiscard]] QPushButton* stopButton() const { return stop_; }
    [[nodiscard]] SearchAnimation* animation() const { return animation_; }

  signals:
    // A search begins: the result list starts empty.
    void searchStarted();
    void found(const std::vector<pelora::FoundEntry>& entries);
    // The walk is over (done or stopped).
    void searchEnded();
    void statusText(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void resetAsStopped();
    void onProgress(const std::string& folder, const std::vector<FoundEntry>& found);
    void onFinished();

    FileSearch search_;
    FileSearcher searcher_;
    SearchAnimation* animation_;
    QComboBox* pattern_;
    FolderPickerCombo* picker_;
    QPushButton* start_;
    QPushButton* stop_;
};

}  // namespace pelora
